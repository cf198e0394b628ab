#include "numeric/ball_poles.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "numeric/ball_integral.h"

namespace qv {

namespace {

// The neighbourhoods tried, each this part of the point's size (at least 1) on either side: a
// zero found where its expression changes sign is known to the last digits, one found at a
// dip to about the square root of the arithmetic's precision.
constexpr std::array<double, 3> POLE_REACHES = {1e-9, 1e-6, 1e-3};
constexpr std::array<double, 3> BOUNDED_REACHES = {1e-15, 1e-12, 1e-9};

constexpr slong BALL_PRECISION_OF_POLES = BALL_PRECISION;

// A term that grows as a pole, as g / h^(num/den): the node h, the order, and a ball of g over
// the neighbourhood.
struct PoleParts {
    int32_t base = -1;
    int64_t num = 1;
    int64_t den = 1;
    std::unique_ptr<AcbBall> factor = std::make_unique<AcbBall>();
};

// A neighbourhood [l, r] of the point within the range, and the real ball over it.
class Site {
public:
    Site(const BallProgram& program, double l, double r)
        : program_(program)
        , l_(l)
        , r_(r) {
        arf_t a;
        arf_t b;
        arf_init(a);
        arf_init(b);
        arf_set_d(a, l);
        arf_set_d(b, r);
        arb_set_interval_arf(acb_realref(all_.get()), a, b, BALL_PRECISION_OF_POLES);
        arb_zero(acb_imagref(all_.get()));
        arf_clear(b);
        arf_clear(a);
    }

    enum class Growth { BOUNDED, POLE, UNKNOWN };

    Growth growth(int32_t node) {
        if (finiteOver(node)) {
            return Growth::BOUNDED;
        }
        const BallNode& n = at(node);
        switch (n.op) {
        case BallOp::NEGATE:
            return growth(kid(n, 0));
        case BallOp::ADD:
            return sumGrowth(n);
        case BallOp::MULTIPLY:
            return productGrowth(n);
        case BallOp::DIVIDE:
            if (awayFromZero(kid(n, 0)) && vanishes(kid(n, 1))) {
                return Growth::POLE;
            }
            return growth(kid(n, 0)) == Growth::POLE && awayFromZero(kid(n, 1)) ? Growth::POLE
                                                                                : Growth::UNKNOWN;
        case BallOp::POWER_INT:
            return n.num < 0 && simpleZero(kid(n, 0)) ? Growth::POLE : Growth::UNKNOWN;
        case BallOp::POWER_FRAC:
            return n.num <= -n.den && simpleZero(kid(n, 0)) ? Growth::POLE : Growth::UNKNOWN;
        case BallOp::TAN:
        case BallOp::SEC:
            return trigPole(n, true) ? Growth::POLE : Growth::UNKNOWN;
        case BallOp::COT:
        case BallOp::CSC:
            return trigPole(n, false) ? Growth::POLE : Growth::UNKNOWN;
        default:
            return Growth::UNKNOWN;
        }
    }

private:
    [[nodiscard]] const BallNode& at(int32_t i) const {
        return program_.nodes[static_cast<size_t>(i)];
    }
    [[nodiscard]] int32_t kid(const BallNode& n, int32_t k) const {
        return program_.kids[static_cast<size_t>(n.first + k)];
    }

    void over(int32_t node, acb_t out, acb_srcptr x) {
        EvaluateBallNode(program_, node, out, x, false, BALL_PRECISION_OF_POLES);
    }
    bool finiteOver(int32_t node) {
        AcbBall v;
        over(node, v.get(), all_.get());
        return acb_is_finite(v.get()) != 0;
    }
    // Finite over the neighbourhood and 0 nowhere in it.
    bool awayFromZero(int32_t node) {
        AcbBall v;
        over(node, v.get(), all_.get());
        return acb_is_finite(v.get()) != 0 && !acb_contains_zero(v.get());
    }

    // The terms that grow as poles, the others staying bounded; false where a term's growth is
    // unknown.
    bool poleTerms(const BallNode& n, std::vector<int32_t>& poles) {
        for (int32_t k = 0; k < n.count; ++k) {
            const Growth g = growth(kid(n, k));
            if (g == Growth::UNKNOWN) {
                return false;
            }
            if (g == Growth::POLE) {
                poles.push_back(kid(n, k));
            }
        }
        return true;
    }

    // One term grows as a pole, the others stay bounded: the sum does. Several poles do where
    // they share one h and the factors of the highest order add to a ball away from 0
    // (1e-8/(x - c) + 1e-8/(x - c)); where they may cancel (1/(x - c) - 1/(x - c)) nothing is
    // proven.
    Growth sumGrowth(const BallNode& n) {
        std::vector<int32_t> poles;
        if (!poleTerms(n, poles) || poles.empty()) {
            return Growth::UNKNOWN;
        }
        PoleParts top;
        return poles.size() == 1 || topPole(poles, top) ? Growth::POLE : Growth::UNKNOWN;
    }
    // One factor grows as a pole, the others stay away from 0: the product does.
    Growth productGrowth(const BallNode& n) {
        int32_t poles = 0;
        for (int32_t k = 0; k < n.count; ++k) {
            if (awayFromZero(kid(n, k))) {
                continue;
            }
            if (growth(kid(n, k)) != Growth::POLE) {
                return Growth::UNKNOWN;
            }
            ++poles;
        }
        return poles == 1 ? Growth::POLE : Growth::UNKNOWN;
    }

    // h^k, k >= 1, with h's one simple zero in the neighbourhood: |h^k| <= (K |x - z|)^k.
    bool vanishes(int32_t node) {
        const BallNode& n = at(node);
        if (n.op == BallOp::POWER_INT && n.num >= 1) {
            return simpleZero(kid(n, 0));
        }
        if (n.op == BallOp::POWER_FRAC && n.num >= n.den) {
            return simpleZero(kid(n, 0));
        }
        return simpleZero(node);
    }

    // The sign of a real node at an end: -1, 1, 0 where it is exactly 0 there, 2 where unknown.
    int signAt(int32_t node, double x) {
        AcbBall at;
        AcbBall v;
        acb_set_d(at.get(), x);
        over(node, v.get(), at.get());
        arb_srcptr re = acb_realref(v.get());
        if (!acb_is_finite(v.get()) || !arb_is_zero(acb_imagref(v.get()))) {
            return 2;
        }
        if (arb_is_zero(re)) {
            return 0;
        }
        return arb_is_positive(re) ? 1 : arb_is_negative(re) ? -1 : 2;
    }

    // A real node with exactly one zero in [l, r], a simple one: its slope over the whole
    // neighbourhood stays away from 0 (so it is monotone there), and it changes sign across it
    // or is exactly 0 at one end.
    bool simpleZero(int32_t node) {
        if (!at(node).real || !slopeAwayFromZero(node)) {
            return false;
        }
        const int sl = signAt(node, l_);
        const int sr = signAt(node, r_);
        return (sl != 2 && sr != 2 && sl * sr < 0) || (sl == 0 && sr != 2 && sr != 0) ||
               (sr == 0 && sl != 2 && sl != 0);
    }

    bool slopeAwayFromZero(int32_t node) {
        AcbBall v;
        AcbBall d;
        return slope(node, v.get(), d.get()) && acb_is_finite(d.get()) &&
               !acb_contains_zero(d.get());
    }

    // tan u and sec u (cot u and csc u) at a simple zero of cos u (sin u): u real and monotone
    // over the neighbourhood, the cosine (sine) of its ends of opposite signs or exactly 0 at
    // one, and the sine (cosine), the numerator and the slope's other factor, away from 0.
    bool trigPole(const BallNode& n, bool cosine);
    int trigSignAt(int32_t node, double x, bool cosine);

    // The value and the slope of a node over the neighbourhood, for the forms whose slope is
    // written here; false for the others.
    bool slope(int32_t node, acb_t v, acb_t d);
    bool slopeOfChain(const BallNode& n, acb_t v, acb_t d);
    bool slopeOfProduct(const BallNode& n, acb_t v, acb_t d);

    // The parts of a term whose growth is a pole, its g multiplied into parts.factor; false
    // for a form whose parts are not written here.
    bool poleParts(int32_t node, PoleParts& parts);
    bool quotientPoleParts(const BallNode& n, PoleParts& parts);
    bool productPoleParts(const BallNode& n, PoleParts& parts);
    bool sumPoleParts(const BallNode& n, PoleParts& parts);
    // The highest order of pole terms that share one h, their factors added: false where the h
    // differ, a term's parts are unknown, or the added factors may be 0.
    bool topPole(const std::vector<int32_t>& poles, PoleParts& top);
    void setBase(int32_t node, PoleParts& parts);
    void divideBySlope(PoleParts& parts);
    void multiplyBy(int32_t node, PoleParts& parts);
    [[nodiscard]] bool sameNode(int32_t a, int32_t b) const;

    const BallProgram& program_;
    double l_;
    double r_;
    AcbBall all_;
};

bool Site::sameNode(int32_t a, int32_t b) const {
    if (a == b) {
        return true;
    }
    const BallNode& x = at(a);
    const BallNode& y = at(b);
    if (x.op != y.op || x.count != y.count || x.num != y.num || x.den != y.den ||
        x.real != y.real || std::memcmp(&x.value, &y.value, sizeof x.value) != 0) {
        return false;
    }
    for (int32_t k = 0; k < x.count; ++k) {
        if (!sameNode(kid(x, k), kid(y, k))) {
            return false;
        }
    }
    return true;
}

// The h and order of a denominator that vanishes: h^k, h^(p/q) or h itself. A whole order k
// divides the factor by the slope of h to the k: h(x) = h'(t) (x - z) for a t between x and
// the zero z, so the factor then encloses the term times (x - z)^k over the neighbourhood, and
// terms with different h that vanish at one z compare there.
void Site::setBase(int32_t node, PoleParts& parts) {
    const BallNode& n = at(node);
    const bool power =
        (n.op == BallOp::POWER_INT && n.num >= 1) || (n.op == BallOp::POWER_FRAC && n.num >= n.den);
    parts.base = power ? kid(n, 0) : node;
    parts.num = power ? n.num : 1;
    parts.den = power && n.op == BallOp::POWER_FRAC ? n.den : 1;
    divideBySlope(parts);
}

void Site::divideBySlope(PoleParts& parts) {
    if (parts.den != 1) {
        return;
    }
    AcbBall v;
    AcbBall d;
    if (!slope(parts.base, v.get(), d.get())) {
        acb_indeterminate(parts.factor->get());
        return;
    }
    acb_pow_si(d.get(), d.get(), parts.num, BALL_PRECISION_OF_POLES);
    acb_div(parts.factor->get(), parts.factor->get(), d.get(), BALL_PRECISION_OF_POLES);
}

void Site::multiplyBy(int32_t node, PoleParts& parts) {
    AcbBall v;
    over(node, v.get(), all_.get());
    acb_mul(parts.factor->get(), parts.factor->get(), v.get(), BALL_PRECISION_OF_POLES);
}

bool Site::quotientPoleParts(const BallNode& n, PoleParts& parts) {
    if (awayFromZero(kid(n, 0)) && vanishes(kid(n, 1))) {
        multiplyBy(kid(n, 0), parts);
        setBase(kid(n, 1), parts);
        return true;
    }
    if (growth(kid(n, 0)) == Growth::POLE && awayFromZero(kid(n, 1))) {
        AcbBall v;
        over(kid(n, 1), v.get(), all_.get());
        acb_div(parts.factor->get(), parts.factor->get(), v.get(), BALL_PRECISION_OF_POLES);
        return poleParts(kid(n, 0), parts);
    }
    return false;
}

bool Site::productPoleParts(const BallNode& n, PoleParts& parts) {
    int32_t pole = -1;
    for (int32_t k = 0; k < n.count; ++k) {
        if (awayFromZero(kid(n, k))) {
            multiplyBy(kid(n, k), parts);
        } else if (pole >= 0) {
            return false;
        } else {
            pole = kid(n, k);
        }
    }
    return pole >= 0 && poleParts(pole, parts);
}

bool Site::sumPoleParts(const BallNode& n, PoleParts& parts) {
    std::vector<int32_t> poles;
    if (!poleTerms(n, poles) || poles.empty()) {
        return false;
    }
    if (poles.size() == 1) {
        return poleParts(poles.front(), parts);
    }
    PoleParts top;
    if (!topPole(poles, top)) {
        return false;
    }
    acb_mul(parts.factor->get(), parts.factor->get(), top.factor->get(), BALL_PRECISION_OF_POLES);
    parts.base = top.base;
    parts.num = top.num;
    parts.den = top.den;
    return true;
}

bool Site::poleParts(int32_t node, PoleParts& parts) {
    const BallNode& n = at(node);
    switch (n.op) {
    case BallOp::NEGATE:
        acb_neg(parts.factor->get(), parts.factor->get());
        return poleParts(kid(n, 0), parts);
    case BallOp::DIVIDE:
        return quotientPoleParts(n, parts);
    case BallOp::POWER_INT:
    case BallOp::POWER_FRAC:
        if (n.num < 0 && -n.num >= n.den && simpleZero(kid(n, 0))) {
            parts.base = kid(n, 0);
            parts.num = -n.num;
            parts.den = n.op == BallOp::POWER_FRAC ? n.den : 1;
            divideBySlope(parts);
            return true;
        }
        return false;
    case BallOp::MULTIPLY:
        return productPoleParts(n, parts);
    case BallOp::ADD:
        return sumPoleParts(n, parts);
    default:
        return false;
    }
}

// Near a zero z, terms of a lower order are o(|x - z|^-o) beside those of the highest order o.
// Whole orders: each factor encloses g(z) / h'(z)^o at its own h's zero, so where they add to
// a ball away from 0, the terms of some zero do not cancel there, and the sum grows as a pole
// of order o at it (the terms of other zeros stay bounded there). A fractional order is added
// only over terms of one h, whose factors are g itself.
bool Site::topPole(const std::vector<int32_t>& poles, PoleParts& top) {
    std::vector<PoleParts> parts(poles.size());
    for (size_t i = 0; i < poles.size(); ++i) {
        acb_one(parts[i].factor->get());
        if (!poleParts(poles[i], parts[i])) {
            return false;
        }
        if (i == 0 || parts[i].num * top.den > top.num * parts[i].den) {
            top.num = parts[i].num;
            top.den = parts[i].den;
            top.base = parts[i].base;
        }
    }
    acb_zero(top.factor->get());
    for (const PoleParts& p : parts) {
        if (p.num * top.den != top.num * p.den) {
            continue;
        }
        if ((p.den != 1 || top.den != 1) && (p.den != top.den || !sameNode(p.base, top.base))) {
            return false;
        }
        acb_add(top.factor->get(), top.factor->get(), p.factor->get(), BALL_PRECISION_OF_POLES);
    }
    return acb_is_finite(top.factor->get()) != 0 && !acb_contains_zero(top.factor->get());
}

bool Site::slopeOfProduct(const BallNode& n, acb_t v, acb_t d) {
    if (!slope(kid(n, 0), v, d)) {
        return false;
    }
    AcbBall u;
    AcbBall du;
    AcbBall t;
    for (int32_t k = 1; k < n.count; ++k) {
        if (!slope(kid(n, k), u.get(), du.get())) {
            return false;
        }
        if (n.op == BallOp::ADD) {
            acb_add(v, v, u.get(), BALL_PRECISION_OF_POLES);
            acb_add(d, d, du.get(), BALL_PRECISION_OF_POLES);
            continue;
        }
        // (v u)' = v' u + v u'
        acb_mul(t.get(), v, du.get(), BALL_PRECISION_OF_POLES);
        acb_mul(d, d, u.get(), BALL_PRECISION_OF_POLES);
        acb_add(d, d, t.get(), BALL_PRECISION_OF_POLES);
        acb_mul(v, v, u.get(), BALL_PRECISION_OF_POLES);
    }
    return true;
}

// f(u)' = f'(u) u' for the elementary functions whose slope is a ball of the same kind.
bool Site::slopeOfChain(const BallNode& n, acb_t v, acb_t d) {
    AcbBall u;
    AcbBall du;
    AcbBall f;
    if (!slope(kid(n, 0), u.get(), du.get())) {
        return false;
    }
    const slong prec = BALL_PRECISION_OF_POLES;
    switch (n.op) {
    case BallOp::NEGATE:
        acb_neg(v, u.get());
        acb_neg(d, du.get());
        return true;
    case BallOp::POWER_INT:
        acb_pow_si(v, u.get(), n.num, prec);
        acb_pow_si(f.get(), u.get(), n.num - 1, prec);
        acb_mul_si(f.get(), f.get(), n.num, prec);
        break;
    case BallOp::EXP:
        acb_exp(v, u.get(), prec);
        acb_set(f.get(), v);
        break;
    case BallOp::SIN:
        acb_sin_cos(v, f.get(), u.get(), prec);
        break;
    case BallOp::COS:
        acb_sin_cos(f.get(), v, u.get(), prec);
        acb_neg(f.get(), f.get());
        break;
    case BallOp::SINH:
        acb_sinh_cosh(v, f.get(), u.get(), prec);
        break;
    case BallOp::COSH:
        acb_sinh_cosh(f.get(), v, u.get(), prec);
        break;
    case BallOp::LN:
        acb_log(v, u.get(), prec);
        acb_inv(f.get(), u.get(), prec);
        break;
    default:
        return false;
    }
    acb_mul(d, f.get(), du.get(), prec);
    return true;
}

bool Site::slope(int32_t node, acb_t v, acb_t d) {
    const BallNode& n = at(node);
    switch (n.op) {
    case BallOp::VARIABLE:
        acb_set(v, all_.get());
        acb_one(d);
        return true;
    case BallOp::CONSTANT:
    case BallOp::PI:
    case BallOp::E:
    case BallOp::DEGREE:
        over(node, v, all_.get());
        acb_zero(d);
        return true;
    case BallOp::ADD:
    case BallOp::MULTIPLY:
        return slopeOfProduct(n, v, d);
    case BallOp::DIVIDE: {
        // (a / b)' = (a' b - a b') / b^2
        AcbBall b;
        AcbBall db;
        AcbBall t;
        if (!slope(kid(n, 0), v, d) || !slope(kid(n, 1), b.get(), db.get())) {
            return false;
        }
        acb_mul(t.get(), v, db.get(), BALL_PRECISION_OF_POLES);
        acb_mul(d, d, b.get(), BALL_PRECISION_OF_POLES);
        acb_sub(d, d, t.get(), BALL_PRECISION_OF_POLES);
        acb_sqr(t.get(), b.get(), BALL_PRECISION_OF_POLES);
        acb_div(d, d, t.get(), BALL_PRECISION_OF_POLES);
        acb_div(v, v, b.get(), BALL_PRECISION_OF_POLES);
        return true;
    }
    default:
        return n.count == 1 && slopeOfChain(n, v, d);
    }
}

int Site::trigSignAt(int32_t node, double x, bool cosine) {
    AcbBall at;
    AcbBall v;
    acb_set_d(at.get(), x);
    over(node, v.get(), at.get());
    if (!acb_is_finite(v.get()) || !arb_is_zero(acb_imagref(v.get()))) {
        return 2;
    }
    ArbBall z;
    if (cosine) {
        arb_cos(z.get(), acb_realref(v.get()), BALL_PRECISION_OF_POLES);
    } else {
        arb_sin(z.get(), acb_realref(v.get()), BALL_PRECISION_OF_POLES);
    }
    if (arb_is_zero(z.get())) {
        return 0;
    }
    return arb_is_positive(z.get()) ? 1 : arb_is_negative(z.get()) ? -1 : 2;
}

bool Site::trigPole(const BallNode& n, bool cosine) {
    const int32_t u = kid(n, 0);
    AcbBall v;
    AcbBall d;
    if (!at(u).real || !slope(u, v.get(), d.get()) || !acb_is_finite(d.get()) ||
        acb_contains_zero(d.get())) {
        return false;
    }
    AcbBall other;
    if (cosine) {
        acb_sin(other.get(), v.get(), BALL_PRECISION_OF_POLES);
    } else {
        acb_cos(other.get(), v.get(), BALL_PRECISION_OF_POLES);
    }
    if (!acb_is_finite(other.get()) || acb_contains_zero(other.get())) {
        return false;
    }
    const int sl = trigSignAt(u, l_, cosine);
    const int sr = trigSignAt(u, r_, cosine);
    return (sl != 2 && sr != 2 && sl * sr < 0) || (sl == 0 && sr != 2 && sr != 0) ||
           (sr == 0 && sl != 2 && sl != 0);
}

double Reach(double c, double share) {
    return share * std::max(1.0, std::fabs(c));
}

} // namespace

bool ProvenPole(const BallProgram& program, double c, double lo, double hi) {
    if (program.root < 0 || !std::isfinite(c) || !(c >= lo && c <= hi)) {
        return false;
    }
    for (const double share : POLE_REACHES) {
        const double l = std::max(lo, c - Reach(c, share));
        const double r = std::min(hi, c + Reach(c, share));
        if (!(l < r)) {
            continue;
        }
        Site site(program, l, r);
        if (site.growth(program.root) == Site::Growth::POLE) {
            return true;
        }
    }
    return false;
}

bool BoundedAround(const BallProgram& program, double c) {
    if (program.root < 0 || !std::isfinite(c)) {
        return false;
    }
    for (const double share : BOUNDED_REACHES) {
        acb_t x;
        acb_t v;
        acb_init(x);
        acb_init(v);
        acb_set_d(x, c);
        mag_set_d(arb_radref(acb_realref(x)), Reach(c, share));
        EvaluateBall(program, v, x, false, BALL_PRECISION);
        const bool finite = acb_is_finite(v) != 0;
        acb_clear(v);
        acb_clear(x);
        if (finite) {
            return true;
        }
    }
    return false;
}

} // namespace qv
