// Expand, Factor and Collect rewrite an expression without changing its value: seeded random
// polynomial and rational expressions are compared numerically at three points before and
// after each rewrite.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "base/error_stack.h"
#include "math/algebra_fixture.h"
#include "math/collect.h"
#include "math/equiv.h"
#include "math/expand.h"
#include "math/factor.h"
#include "math/numbers.h"
#include "math/store.h"
#include "numeric/evaluate.h"

namespace qv {
namespace {

constexpr uint32_t SEED = 20261212;
constexpr int32_t EXPRESSIONS = 1000;
constexpr double RELATIVE = 1e-9;
// Values this large are taken to be near a pole and that point is skipped.
constexpr double NEAR_POLE = 1e6;

struct Point {
    double x = 0;
    double y = 0;
};
constexpr Point POINTS[] = {{0.37, 0.71}, {1.29, -1.13}, {-0.83, 0.53}};

class Generator {
public:
    explicit Generator(uint32_t seed)
        : rng(seed) {}

    std::string expression() {
        switch (pick(0, 5)) {
        case 0:
            return poly();
        case 1:
            return "(" + poly() + ")*(" + poly() + ")";
        case 2:
            return "(" + poly() + ")^" + std::to_string(pick(2, 3));
        case 3:
            return "(" + poly() + ")/(" + poly() + ")";
        case 4:
            return "(" + poly() + ")/((" + linear() + ")*(" + linear() + "))";
        default:
            return std::to_string(pick(2, 9)) + "*(" + poly() + ")+x*(" + poly() + ")";
        }
    }

private:
    int32_t pick(int32_t lo, int32_t hi) { return std::uniform_int_distribution(lo, hi)(rng); }

    std::string coefficient() {
        int32_t c = 0;
        while (c == 0) {
            c = pick(-6, 6);
        }
        return std::to_string(c);
    }

    std::string term() {
        std::string t = coefficient();
        const int32_t k = pick(0, 3);
        if (k > 0) {
            t += k == 1 ? "*x" : "*x^" + std::to_string(k);
        }
        if (pick(0, 3) == 0) {
            t += "*y";
        }
        return t;
    }

    std::string poly() {
        std::string p = term();
        const int32_t n = pick(1, 3);
        for (int32_t i = 0; i < n; ++i) {
            p += "+" + term();
        }
        return p;
    }

    std::string linear() { return "x+" + coefficient(); }

    std::mt19937 rng;
};

class AlgebraProperty : public test::AlgebraFixture {
protected:
    // The value of obj at p, or none when it has none there.
    std::optional<NumericScalar> ValueAt(MathObj obj, const Point& p) {
        const OwnedObj x(test::ReadBound("x"));
        const OwnedObj y(test::ReadBound("y"));
        const OwnedObj xv(NewRealObj(p.x));
        const OwnedObj yv(NewRealObj(p.y));
        OwnedObj at(ReplaceAllObj(DupObj(obj), x.get(), xv.get()));
        at.reset(ReplaceAllObj(at.release(), y.get(), yv.get()));
        return TryNumericScalar(at.get());
    }

    // Checks fn(obj) against obj at every point away from a pole; answers a failure text or
    // an empty one.
    std::string Check(const char* name, MathObj (*fn)(MathObj), MathObj obj) {
        OwnedObj result;
        try {
            const ErrorFrame frame;
            result.reset(fn(DupObj(obj)));
        } catch (const QvError& e) {
            return std::string(name) + " raised " + std::to_string(e.code);
        }
        for (const Point& p : POINTS) {
            const std::optional<NumericScalar> before = ValueAt(obj, p);
            if (!before || std::fabs(before->re) > NEAR_POLE || std::isnan(before->re)) {
                continue;
            }
            const std::optional<NumericScalar> after = ValueAt(result.get(), p);
            if (!after) {
                return std::string(name) + " gave " + test::WriteExpr(result.get()) +
                       " without a value";
            }
            ++compared;
            const double scale = std::max(1.0, std::hypot(before->re, before->im));
            const double error = std::hypot(after->re - before->re, after->im - before->im);
            if (!(error <= RELATIVE * scale)) {
                return std::string(name) + " gave " + test::WriteExpr(result.get()) +
                       " with value " + std::to_string(after->re) + " instead of " +
                       std::to_string(before->re);
            }
        }
        return "";
    }

    // Points at which a value was compared.
    int32_t compared = 0;
};

TEST_F(AlgebraProperty, ExpandFactorAndCollectKeepTheValue) {
    Generator gen(SEED);
    int32_t failures = 0;
    for (int32_t i = 0; i < EXPRESSIONS && failures < 10; ++i) {
        const std::string text = gen.expression();
        const OwnedObj obj(test::ReadBound(text));
        const std::pair<const char*, MathObj (*)(MathObj)> rewrites[] = {
            {"Expand", ExpandOne}, {"Factor", FactorObj}, {"Collect", CollectObj}};
        for (const auto& [name, fn] : rewrites) {
            const std::string failure = Check(name, fn, obj.get());
            if (!failure.empty()) {
                ++failures;
                ADD_FAILURE() << "seed " << SEED << ", expression " << i << ": " << text << ": "
                              << failure;
            }
        }
    }
    // Nearly every expression has a value at every point: the check is not vacuous.
    EXPECT_GT(compared, EXPRESSIONS * 3 * 2);
}

} // namespace
} // namespace qv
