#include "numeric/ball_identity.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "numeric/ball_integral.h"
#include "numeric/ball_resolve.h"

namespace qv {

namespace {

// Pieces tried before the proof is given up.
constexpr int32_t MOST_IDENTITY_PIECES = 1'024;
// Terms a product of sums may spread into before it is given up.
constexpr size_t MOST_TERMS = 64;
// Powers multiplied out; higher ones stay whole.
constexpr int64_t MOST_EXPANDED_POWER = 8;

// A product of factors, each the canonical text of a part no sum or product reaches into.
using Factors = std::vector<std::string>;
// A sum of products with their coefficients; the empty product is the constant term.
using Terms = std::map<Factors, double>;

std::string Exact(double v) {
    char text[64];
    std::snprintf(text, sizeof text, "%a", v);
    return text;
}

// Exact sums and products of doubles, or the proof is lost.
class Canonical {
public:
    explicit Canonical(const BallProgram& program)
        : p_(program) {}

    bool exact() const { return exact_; }

    Terms terms(int32_t i) {
        const BallNode& n = p_.nodes[static_cast<size_t>(i)];
        switch (n.op) {
        case BallOp::CONSTANT:
            return n.value == 0 ? Terms{} : Terms{{Factors{}, n.value}};
        case BallOp::ADD: {
            Terms sum;
            for (int32_t k = 0; k < n.count; ++k) {
                add(sum, terms(kid(n, k)), 1);
            }
            return sum;
        }
        case BallOp::NEGATE: {
            Terms sum;
            add(sum, terms(kid(n, 0)), -1);
            return sum;
        }
        case BallOp::MULTIPLY: {
            Terms product{{Factors{}, 1}};
            for (int32_t k = 0; k < n.count && exact_; ++k) {
                product = multiply(product, terms(kid(n, k)));
            }
            return product;
        }
        case BallOp::DIVIDE: {
            // The caller has the program's ball finite: no denominator is 0 on the piece.
            const Terms top = terms(kid(n, 0));
            if (top.empty()) {
                return top;
            }
            if (top == terms(kid(n, 1))) {
                return Terms{{Factors{}, 1}};
            }
            return atom(i);
        }
        case BallOp::POWER_INT:
            if (n.num >= 0 && n.num <= MOST_EXPANDED_POWER) {
                Terms product{{Factors{}, 1}};
                const Terms base = terms(kid(n, 0));
                for (int64_t k = 0; k < n.num && exact_; ++k) {
                    product = multiply(product, base);
                }
                return product;
            }
            return atom(i);
        default:
            return atom(i);
        }
    }

    static std::string text(const Terms& t) {
        std::string s = "[";
        for (const auto& [factors, c] : t) {
            s += Exact(c);
            for (const std::string& f : factors) {
                s += "*" + f;
            }
            s += ";";
        }
        return s + "]";
    }

private:
    int32_t kid(const BallNode& n, int32_t k) const {
        return p_.kids[static_cast<size_t>(n.first + k)];
    }

    // A part no sum or product reaches into, named by its operation, its parameters and its
    // children's canonical sums.
    Terms atom(int32_t i) {
        const BallNode& n = p_.nodes[static_cast<size_t>(i)];
        std::string name = std::to_string(static_cast<int>(n.op));
        name += "{" + Exact(n.value) + "," + std::to_string(n.num) + "," + std::to_string(n.den);
        for (int32_t k = 0; k < n.count; ++k) {
            name += "," + text(terms(kid(n, k)));
        }
        name += "}";
        return Terms{{Factors{name}, 1}};
    }

    double sum(double a, double b) {
        const double s = a + b;
        const double bb = s - a;
        if ((a - (s - bb)) + (b - bb) != 0 || !std::isfinite(s)) {
            exact_ = false;
        }
        return s;
    }

    double times(double a, double b) {
        const double t = a * b;
        if (std::fma(a, b, -t) != 0 || !std::isfinite(t)) {
            exact_ = false;
        }
        return t;
    }

    void add(Terms& into, const Terms& more, double sign) {
        for (const auto& [factors, c] : more) {
            double& slot = into[factors];
            slot = sum(slot, sign * c);
            if (slot == 0) {
                into.erase(factors);
            }
        }
    }

    Terms multiply(const Terms& x, const Terms& y) {
        if (x.size() * y.size() > MOST_TERMS) {
            exact_ = false;
            return {};
        }
        Terms product;
        for (const auto& [fx, cx] : x) {
            for (const auto& [fy, cy] : y) {
                Factors f = fx;
                f.insert(f.end(), fy.begin(), fy.end());
                std::sort(f.begin(), f.end());
                add(product, Terms{{f, times(cx, cy)}}, 1);
            }
        }
        return product;
    }

    const BallProgram& p_;
    bool exact_ = true;
};

// Whether the program's ball over [a, b] is finite: every part of it is defined there.
bool FiniteOver(const BallProgram& program, double a, double b, int64_t& budget) {
    if (!SpendBallEvaluations(budget)) {
        return false;
    }
    acb_t x;
    acb_t v;
    acb_init(x);
    acb_init(v);
    SetBallInterval(x, a, b);
    EvaluateBall(program, v, x, false, BALL_PRECISION);
    const bool finite = acb_is_finite(v) != 0;
    acb_clear(v);
    acb_clear(x);
    return finite;
}

// Whether every part of the resolved program is defined all over [a, b]: each node's ball is
// finite and no divisor or base of a negative power holds 0. A product with a factor that cancels
// to 0 proves nothing where another factor has no value, and a quotient of like terms is 1 only
// where they are not 0; a ball that is finite as a whole may hide either (0 times a ball with no
// bound, a step of one).
bool DefinedOver(const BallProgram& program, double a, double b, int64_t& budget) {
    std::vector<int32_t> reached = {program.root};
    std::vector<bool> seen(program.nodes.size(), false);
    seen[static_cast<size_t>(program.root)] = true;
    for (size_t k = 0; k < reached.size(); ++k) {
        const BallNode& n = program.nodes[static_cast<size_t>(reached[k])];
        for (int32_t c = 0; c < n.count; ++c) {
            const int32_t kid = program.kids[static_cast<size_t>(n.first + c)];
            if (!seen[static_cast<size_t>(kid)]) {
                seen[static_cast<size_t>(kid)] = true;
                reached.push_back(kid);
            }
        }
    }
    const auto cost = static_cast<int64_t>(reached.size());
    if (!SpendBallEvaluations(budget, cost)) {
        return false;
    }
    acb_t x;
    acb_t v;
    acb_init(x);
    acb_init(v);
    SetBallInterval(x, a, b);
    bool defined = true;
    for (size_t k = 0; k < reached.size() && defined; ++k) {
        const BallNode& n = program.nodes[static_cast<size_t>(reached[k])];
        EvaluateBallNode(program, reached[k], v, x, false, BALL_PRECISION);
        defined = acb_is_finite(v) != 0;
        const bool divides = n.op == BallOp::DIVIDE || (n.op == BallOp::POWER_INT && n.num < 0);
        if (defined && divides) {
            // The divisor is the last child: its ball was taken too, or is taken here.
            const int32_t divisor = program.kids[static_cast<size_t>(n.first + n.count - 1)];
            EvaluateBallNode(program, divisor, v, x, false, BALL_PRECISION);
            defined = acb_is_finite(v) != 0 && acb_contains_zero(v) == 0;
        }
    }
    acb_clear(v);
    acb_clear(x);
    return defined;
}

} // namespace

bool ResolvedToZero(const BallProgram& program, double lo, double hi, int64_t& budget) {
    if (!(lo < hi) || !std::isfinite(lo) || !std::isfinite(hi) || program.root < 0 ||
        !HasSteps(program)) {
        return false;
    }
    std::vector<std::pair<double, double>> pieces = {{lo, hi}};
    int32_t tried = 0;
    while (!pieces.empty()) {
        const auto [a, b] = pieces.back();
        pieces.pop_back();
        if (++tried > MOST_IDENTITY_PIECES || !FiniteOver(program, a, b, budget)) {
            return false;
        }
        const BallProgram resolved = ResolveSteps(program, a, b, budget);
        if (!HasSteps(resolved)) {
            if (!DefinedOver(resolved, a, b, budget)) {
                return false;
            }
            Canonical canonical(resolved);
            const Terms t = canonical.terms(resolved.root);
            if (!canonical.exact() || !t.empty()) {
                return false;
            }
            continue;
        }
        const double m = a + (b - a) / 2;
        if (!(m > a && m < b)) {
            return false;
        }
        pieces.emplace_back(a, m);
        pieces.emplace_back(m, b);
    }
    return true;
}

} // namespace qv
