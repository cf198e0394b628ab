// Factor and Collect keep the value of seeded random polynomials of degree up to 6, with
// integer and symbolic coefficients, when every formula question is answered "go ahead": a
// factor left unsolved passes, a factorization whose product differs does not.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/error_stack.h"
#include "math/algebra_fixture.h"
#include "math/collect.h"
#include "math/equiv.h"
#include "math/factor.h"
#include "math/numbers.h"
#include "math/store.h"
#include "math/type_chars.h"
#include "numeric/evaluate.h"
#include "support/repeated_answer.h"

namespace qv {
namespace {

constexpr uint32_t FACTOR_SEED = 28061;
constexpr int32_t POLYNOMIALS = 300;
constexpr int32_t MAX_DEGREE = 6;
constexpr double FACTOR_RELATIVE = 1e-9;
constexpr int32_t FACTOR_POINTS = 3;
// The names a point gives values to; a, b and y stand in coefficients.
constexpr const char* NAMES[] = {"x", "a", "b", "y"};

// Integer polynomials built from factors with rational, repeated and complex roots, and
// polynomials in x^2 and x^3, so that every exact step and the formulas are reached; some
// coefficients carry a symbol.
class FactorGenerator {
public:
    explicit FactorGenerator(uint32_t seed)
        : rng(seed) {}

    std::string polynomial() {
        std::vector<int64_t> c;
        switch (pick(0, 19)) {
        case 0:
        case 1:
        case 2:
        case 3:
        case 4:
            c = dense(pick(1, MAX_DEGREE));
            break;
        case 5:
        case 6:
        case 7:
        case 8:
        case 9:
        case 10:
        case 11:
            c = fromFactors();
            break;
        case 12:
        case 13:
        case 14:
        case 15:
        case 16:
            c = inPower(pick(2, 3));
            break;
        default:
            // Cubics and quartics, mostly without rational roots: the formulas.
            c = dense(pick(0, 3) == 0 ? 4 : 3);
            break;
        }
        // Symbolic coefficients up to degree 4: above it the repeated-factor search divides
        // rational functions of the symbols, which takes seconds per polynomial.
        const bool symbolic = c.size() <= 5 && pick(0, 2) == 0;
        return text(c, symbolic);
    }

private:
    int32_t pick(int32_t lo, int32_t hi) { return std::uniform_int_distribution(lo, hi)(rng); }

    int64_t nonzero(int32_t bound) {
        int64_t v = 0;
        while (v == 0) {
            v = pick(-bound, bound);
        }
        return v;
    }

    std::vector<int64_t> dense(int32_t degree) {
        std::vector<int64_t> c(static_cast<size_t>(degree) + 1);
        for (int64_t& k : c) {
            k = pick(0, 3) == 0 ? 0 : nonzero(9);
        }
        c.back() = nonzero(9);
        return c;
    }

    static std::vector<int64_t> times(const std::vector<int64_t>& p,
                                      const std::vector<int64_t>& q) {
        std::vector<int64_t> r(p.size() + q.size() - 1, 0);
        for (size_t i = 0; i < p.size(); ++i) {
            for (size_t j = 0; j < q.size(); ++j) {
                r[i + j] += p[i] * q[j];
            }
        }
        return r;
    }

    // Linear factors q x - p, quadratics x^2 + k, and small dense pieces.
    std::vector<int64_t> fromFactors() {
        std::vector<int64_t> c{1};
        while (static_cast<int32_t>(c.size()) - 1 < MAX_DEGREE - 1) {
            switch (pick(0, 2)) {
            case 0:
                c = times(c, {nonzero(7), pick(1, 3)});
                break;
            case 1:
                c = times(c, {nonzero(5), 0, 1});
                break;
            default:
                c = times(c, dense(pick(1, 2)));
                break;
            }
            if (pick(0, 2) == 0) {
                break;
            }
        }
        return c;
    }

    // A dense polynomial in x^k.
    std::vector<int64_t> inPower(int32_t k) {
        const std::vector<int64_t> t = dense(pick(1, MAX_DEGREE / k));
        std::vector<int64_t> c((t.size() - 1) * static_cast<size_t>(k) + 1, 0);
        for (size_t j = 0; j < t.size(); ++j) {
            c[j * static_cast<size_t>(k)] = t[j];
        }
        return c;
    }

    std::string text(const std::vector<int64_t>& c, bool symbolic) {
        std::string s;
        for (size_t k = c.size(); k-- > 0;) {
            if (c[k] == 0) {
                continue;
            }
            s += (c[k] < 0 ? "-" : (s.empty() ? "" : "+")) + std::to_string(std::llabs(c[k]));
            if (symbolic && pick(0, 2) == 0) {
                static constexpr const char* SYMBOLS[] = {"a", "b", "y", "a^2"};
                s += std::string("*") + SYMBOLS[pick(0, 3)];
            }
            if (k > 0) {
                s += k == 1 ? "*x" : "*x^" + std::to_string(k);
            }
        }
        return s.empty() ? "0" : s;
    }

    std::mt19937 rng;
};

class FactorProperty : public test::AlgebraFixture {
protected:
    FactorProperty() {
        std::mt19937 rng(FACTOR_SEED + 1);
        std::uniform_real_distribution<double> value(0.3, 1.9);
        for (auto& point : points) {
            for (double& v : point) {
                v = value(rng) * (rng() % 2 == 0 ? 1 : -1);
            }
        }
    }

    // obj with the names of a point replaced by its values.
    MathObj AtPoint(MathObj obj, int32_t p) const {
        OwnedObj at(DupObj(obj));
        for (size_t n = 0; n < std::size(NAMES); ++n) {
            const OwnedObj name(test::ReadBound(NAMES[n]));
            const OwnedObj value(NewRealObj(points[static_cast<size_t>(p)][n]));
            at.reset(ReplaceAllObj(at.release(), name.get(), value.get()));
        }
        return at.release();
    }

    // The value of the polynomial at point p and the sum of the magnitudes of its terms.
    std::optional<std::pair<NumericScalar, double>> Reference(MathObj poly, int32_t p) const {
        const OwnedObj at(AtPoint(poly, p));
        const std::optional<NumericScalar> v = TryNumericScalar(at.get());
        if (!v) {
            return std::nullopt;
        }
        double scale = 0;
        for (int32_t i = 0; i < (ObjType(at.get()) == OBJ_SUM ? SubObjCount(at.get()) : 1); ++i) {
            MathObj term = ObjType(at.get()) == OBJ_SUM ? GetSubObj(at.get(), i) : at.get();
            const std::optional<NumericScalar> t = TryNumericScalar(term);
            scale += t ? std::hypot(t->re, t->im) : 0;
        }
        return std::make_pair(*v, std::max(1.0, scale));
    }

    // An empty text when result has the value of poly at every point.
    std::string Compare(MathObj poly, MathObj result) {
        for (int32_t p = 0; p < FACTOR_POINTS; ++p) {
            const auto reference = Reference(poly, p);
            if (!reference) {
                return "the polynomial has no value";
            }
            const OwnedObj at(AtPoint(result, p));
            const std::optional<NumericScalar> v = TryNumericScalar(at.get());
            if (!v) {
                return "no value at point " + std::to_string(p);
            }
            const NumericScalar& r = reference->first;
            const double error = std::hypot(v->re - r.re, v->im - r.im);
            if (!(error <= FACTOR_RELATIVE * reference->second)) {
                return "value " + std::to_string(v->re) + "+" + std::to_string(v->im) +
                       "i instead of " + std::to_string(r.re) + " at point " + std::to_string(p);
            }
            ++compared;
        }
        return "";
    }

    double points[FACTOR_POINTS][std::size(NAMES)] = {};
    int32_t compared = 0;
};

// The rewrite of the text, or the error it raised.
struct Rewritten {
    OwnedObj result;
    std::string error;
};

Rewritten Rewrite(MathObj (*fn)(MathObj), MathObj obj, bool autoReSimplify) {
    Rewritten r;
    const bool saved = _autoReSimplify;
    _autoReSimplify = autoReSimplify;
    try {
        const ErrorFrame frame;
        r.result.reset(fn(DupObj(obj)));
    } catch (const QvError& e) {
        r.error = "raised " + std::to_string(e.code);
    }
    _autoReSimplify = saved;
    return r;
}

TEST_F(FactorProperty, FactorAndCollectKeepTheValue) {
    FactorGenerator gen(FACTOR_SEED);
    const test::RepeatedAnswer answers("RunBigExpandDialog", 1);
    int32_t failures = 0;
    int32_t products = 0;
    for (int32_t i = 0; i < POLYNOMIALS && failures < 10; ++i) {
        const std::string text = gen.polynomial();
        const OwnedObj poly(test::ReadBound(text));
        _cubicAnswer = 0;
        _quarticAnswer = 0;
        // Factor runs with automatic re-simplification off, as the command does.
        Rewritten factored = Rewrite(FactorObj, poly.get(), false);
        Rewritten collected = Rewrite(CollectObj, poly.get(), true);
        Rewritten both = factored.result != nullptr
                             ? Rewrite(CollectObj, factored.result.get(), true)
                             : Rewritten{nullptr, factored.error};
        const std::pair<const char*, Rewritten*> rewrites[] = {
            {"Factor", &factored}, {"Collect", &collected}, {"Collect of Factor", &both}};
        for (const auto& [name, r] : rewrites) {
            const std::string failure =
                r->result != nullptr ? Compare(poly.get(), r->result.get()) : r->error;
            if (!failure.empty()) {
                ++failures;
                ADD_FAILURE() << "polynomial " << i << ": " << text << ": " << name << " gave "
                              << (r->result ? test::WriteExpr(r->result.get()) : "nothing") << ": "
                              << failure;
            }
        }
        if (factored.result != nullptr && ObjType(factored.result.get()) == OBJ_PRODUCT) {
            ++products;
        }
    }
    // The check is not vacuous: most polynomials were compared at every point, many came
    // out as products, and the formula questions were reached.
    EXPECT_GT(compared, POLYNOMIALS * FACTOR_POINTS * 2);
    EXPECT_GT(products, POLYNOMIALS / 2);
    EXPECT_GT(answers.count(), 10);
}

} // namespace
} // namespace qv
