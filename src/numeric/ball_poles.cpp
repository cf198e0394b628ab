#include "numeric/ball_poles.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "numeric/ball_integral.h"

namespace qv {

namespace {

// The neighbourhoods tried, each this part of the point's size (at least 1) on either side: a
// zero found where its expression changes sign is known to the last digits, one found at a
// dip to about the square root of the arithmetic's precision.
constexpr std::array<double, 3> POLE_REACHES = {1e-9, 1e-6, 1e-3};
constexpr std::array<double, 3> BOUNDED_REACHES = {1e-15, 1e-12, 1e-9};

constexpr slong BALL_PRECISION_OF_POLES = BALL_PRECISION;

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

    // One term grows as a pole, the others stay bounded: the sum does.
    Growth sumGrowth(const BallNode& n) {
        int32_t poles = 0;
        for (int32_t k = 0; k < n.count; ++k) {
            const Growth g = growth(kid(n, k));
            if (g == Growth::UNKNOWN) {
                return g;
            }
            poles += g == Growth::POLE ? 1 : 0;
        }
        return poles == 1 ? Growth::POLE : Growth::UNKNOWN;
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

    // The value and the slope of a node over the neighbourhood, for the forms whose slope is
    // written here; false for the others.
    bool slope(int32_t node, acb_t v, acb_t d);
    bool slopeOfChain(const BallNode& n, acb_t v, acb_t d);
    bool slopeOfProduct(const BallNode& n, acb_t v, acb_t d);

    const BallProgram& program_;
    double l_;
    double r_;
    AcbBall all_;
};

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
