#include "numeric/ball_cut_out.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <optional>
#include <vector>

#include "numeric/ball_integral.h"

namespace qv {

namespace {

// Taylor coefficients read at the point: an order beyond this is not looked for.
constexpr slong MOST_ORDER = 6;
// The bound's own rounding in doubles (powers and logarithms of bounds), many times over.
constexpr double ROUNDING_MARGIN = 1.01;

// Where a model's |t| is measured from: nowhere (order 0), the point itself, or a simple zero
// of a node proven to lie somewhere in the interval (its node's number).
constexpr int32_t NO_CENTRE = -1;
constexpr int32_t AT_POINT = -2;

// L |t|^order <= |f(x)| <= U |t|^order for every x of the interval but the centre, t = x - the
// centre.
struct PowerModel {
    double order = 0;
    double upper = 0;
    double lower = 0;
    int32_t centre = NO_CENTRE;
};

// The centre two models share, as one of their products or sums has it; false where both
// vanish at centres that may differ.
bool ShareCentre(int32_t& centre, const PowerModel& m) {
    if (m.order == 0 || m.centre == NO_CENTRE) {
        return true;
    }
    if (centre == NO_CENTRE) {
        centre = m.centre;
    }
    return centre == m.centre;
}

double UpperAbs(acb_srcptr v) {
    arf_t m;
    arf_init(m);
    acb_get_abs_ubound_arf(m, v, BALL_PRECISION);
    const double d = arf_get_d(m, ARF_RND_UP);
    arf_clear(m);
    return d;
}

double LowerAbs(acb_srcptr v) {
    arf_t m;
    arf_init(m);
    acb_get_abs_lbound_arf(m, v, BALL_PRECISION);
    const double d = arf_get_d(m, ARF_RND_DOWN);
    arf_clear(m);
    return std::isfinite(d) ? d : 0;
}

bool PolyFinite(const acb_poly_struct* p) {
    for (slong i = 0; i < p->length; ++i) {
        if (!acb_is_finite(p->coeffs + i)) {
            return false;
        }
    }
    return true;
}

bool RealPartPositive(const acb_poly_struct* p) {
    AcbBall c;
    acb_poly_get_coeff_acb(c.get(), p, 0);
    return arb_is_positive(acb_realref(c.get())) != 0;
}

// The integral over the interval of |t|^order (order > -1) and of |ln |t||: each side s <= 1.
double PowerIntegral(double order, double left, double right) {
    return (std::pow(left, 1 + order) + std::pow(right, 1 + order)) / (1 + order);
}
double LogIntegral(double side) {
    return side > 0 ? side * (1 - std::log(side)) : 0;
}

class CutSite {
public:
    CutSite(const BallProgram& program, double c, double a, double b)
        : program_(program)
        , a_(a)
        , b_(b)
        , left_(std::nextafter(c - a, std::numeric_limits<double>::infinity()))
        , right_(std::nextafter(b - c, std::numeric_limits<double>::infinity()))
        , width_(std::nextafter(b - a, std::numeric_limits<double>::infinity()))
        , models_(program.nodes.size()) {
        acb_set_d(point_.get(), c);
        arf_t lo;
        arf_t hi;
        arf_init(lo);
        arf_init(hi);
        arf_set_d(lo, a);
        arf_set_d(hi, b);
        arb_set_interval_arf(acb_realref(all_.get()), lo, hi, BALL_PRECISION);
        arf_clear(hi);
        arf_clear(lo);
    }

    // A bound of the integral of |node| over the interval.
    std::optional<double> absIntegral(int32_t node);

private:
    [[nodiscard]] const BallNode& at(int32_t i) const {
        return program_.nodes[static_cast<size_t>(i)];
    }
    [[nodiscard]] int32_t kid(const BallNode& n, int32_t k) const {
        return program_.kids[static_cast<size_t>(n.first + k)];
    }
    // How far the interval reaches on either side of a centre: a zero somewhere inside is at
    // most the width from either end.
    [[nodiscard]] double leftOf(int32_t centre) const { return centre >= 0 ? width_ : left_; }
    [[nodiscard]] double rightOf(int32_t centre) const { return centre >= 0 ? width_ : right_; }
    [[nodiscard]] double reachOf(int32_t centre) const {
        return std::max(leftOf(centre), rightOf(centre));
    }

    // Each node's model, read once.
    std::optional<PowerModel> model(int32_t node);
    std::optional<PowerModel> modelOnce(int32_t node);
    std::optional<PowerModel> analyticModel(int32_t node);
    std::optional<PowerModel> simpleZeroModel(int32_t node);
    int signAt(int32_t node, double x);
    std::optional<PowerModel> structuralModel(int32_t node);
    std::optional<PowerModel> sumModel(const BallNode& n);
    std::optional<PowerModel> productModel(const BallNode& n);
    std::optional<PowerModel> powerModel(int32_t base, double exponent);
    std::optional<double> supremum(int32_t node);
    std::optional<double> sumIntegral(const BallNode& n);
    std::optional<double> productIntegral(const BallNode& n);
    std::optional<double> logIntegral(int32_t argument);

    // The node's Taylor coefficients up to len at the ball x (those over a ball enclose the
    // derivatives / k! at each of its points); false where a part has none written here or
    // is not analytic there.
    bool series(int32_t node, acb_poly_struct* out, acb_srcptr x, slong len);
    bool seriesOfChain(const BallNode& n, acb_poly_struct* out, acb_srcptr x, slong len);
    bool seriesOfTrig(const BallNode& n, acb_poly_struct* out, const acb_poly_struct* u, slong len);
    bool seriesOfRoot(const BallNode& n, acb_poly_struct* out, const acb_poly_struct* u, slong len);

    const BallProgram& program_;
    double a_;
    double b_;
    double left_;
    double right_;
    double width_;
    AcbBall point_;
    AcbBall all_;
    std::vector<std::optional<std::optional<PowerModel>>> models_;
};

bool CutSite::series(int32_t node, acb_poly_struct* out, acb_srcptr x, slong len) {
    const BallNode& n = at(node);
    const slong prec = BALL_PRECISION;
    if (!n.usesVariable) {
        AcbBall v;
        EvaluateBallNode(program_, node, v.get(), x, false, prec);
        acb_poly_set_acb(out, v.get());
        return acb_is_finite(v.get()) != 0;
    }
    AcbPoly u;
    switch (n.op) {
    case BallOp::VARIABLE:
        acb_poly_zero(out);
        acb_poly_set_coeff_acb(out, 0, x);
        acb_poly_set_coeff_si(out, 1, 1);
        acb_poly_truncate(out, len);
        return true;
    case BallOp::ADD:
    case BallOp::MULTIPLY:
        if (!series(kid(n, 0), out, x, len)) {
            return false;
        }
        for (int32_t k = 1; k < n.count; ++k) {
            if (!series(kid(n, k), u.get(), x, len)) {
                return false;
            }
            if (n.op == BallOp::ADD) {
                acb_poly_add_series(out, out, u.get(), len, prec);
            } else {
                acb_poly_mullow(out, out, u.get(), len, prec);
            }
        }
        return PolyFinite(out);
    case BallOp::DIVIDE: {
        AcbPoly d;
        if (!series(kid(n, 0), u.get(), x, len) || !series(kid(n, 1), d.get(), x, len) ||
            d.get()->length == 0) {
            return false;
        }
        AcbBall d0;
        acb_poly_get_coeff_acb(d0.get(), d.get(), 0);
        if (acb_contains_zero(d0.get())) {
            return false;
        }
        acb_poly_div_series(out, u.get(), d.get(), len, prec);
        return PolyFinite(out);
    }
    default:
        return n.count == 1 && seriesOfChain(n, out, x, len);
    }
}

bool CutSite::seriesOfChain(const BallNode& n, acb_poly_struct* out, acb_srcptr x, slong len) {
    AcbPoly u;
    if (!series(kid(n, 0), u.get(), x, len)) {
        return false;
    }
    const slong prec = BALL_PRECISION;
    switch (n.op) {
    case BallOp::NEGATE:
        acb_poly_neg(out, u.get());
        return true;
    case BallOp::ABS: {
        // |u| is u or -u where u is real and of one sign over the ball.
        AcbBall c;
        acb_poly_get_coeff_acb(c.get(), u.get(), 0);
        if (!n.real || !arb_is_zero(acb_imagref(c.get()))) {
            return false;
        }
        if (arb_is_negative(acb_realref(c.get()))) {
            acb_poly_neg(out, u.get());
            return true;
        }
        acb_poly_set(out, u.get());
        return arb_is_positive(acb_realref(c.get())) != 0;
    }
    case BallOp::POWER_INT:
        if (n.num < 0) {
            AcbBall c;
            acb_poly_get_coeff_acb(c.get(), u.get(), 0);
            if (acb_contains_zero(c.get())) {
                return false;
            }
            acb_poly_inv_series(u.get(), u.get(), len, prec);
        }
        acb_poly_pow_ui_trunc_binexp(out, u.get(), static_cast<ulong>(std::abs(n.num)), len, prec);
        return PolyFinite(out);
    case BallOp::EXP:
        acb_poly_exp_series(out, u.get(), len, prec);
        return PolyFinite(out);
    case BallOp::ARCTAN:
        acb_poly_atan_series(out, u.get(), len, prec);
        return PolyFinite(out);
    default:
        return seriesOfTrig(n, out, u.get(), len) || seriesOfRoot(n, out, u.get(), len);
    }
}

bool CutSite::seriesOfTrig(const BallNode& n, acb_poly_struct* out, const acb_poly_struct* u,
                           slong len) {
    const slong prec = BALL_PRECISION;
    AcbPoly s;
    AcbPoly c;
    switch (n.op) {
    case BallOp::SIN:
    case BallOp::COS:
    case BallOp::CSC:
    case BallOp::SEC:
    case BallOp::COT:
        acb_poly_sin_cos_series(s.get(), c.get(), u, len, prec);
        break;
    case BallOp::SINH:
    case BallOp::COSH:
    case BallOp::CSCH:
    case BallOp::SECH:
    case BallOp::TANH:
    case BallOp::COTH:
        acb_poly_sinh_cosh_series(s.get(), c.get(), u, len, prec);
        break;
    case BallOp::TAN:
        acb_poly_sin_cos_series(s.get(), c.get(), u, len, prec);
        break;
    default:
        return false;
    }
    // Every form is sine, cosine, or a quotient of 1, sine and cosine.
    switch (n.op) {
    case BallOp::SIN:
    case BallOp::SINH:
        acb_poly_swap(out, s.get());
        return PolyFinite(out);
    case BallOp::COS:
    case BallOp::COSH:
        acb_poly_swap(out, c.get());
        return PolyFinite(out);
    case BallOp::CSC:
    case BallOp::CSCH:
        acb_poly_swap(c.get(), s.get());
        acb_poly_one(s.get());
        break;
    case BallOp::SEC:
    case BallOp::SECH:
        acb_poly_one(s.get());
        break;
    case BallOp::COT:
    case BallOp::COTH:
        acb_poly_swap(s.get(), c.get());
        break;
    default: // the tangents: sine over cosine
        break;
    }
    AcbBall d0;
    acb_poly_get_coeff_acb(d0.get(), c.get(), 0);
    if (c.get()->length == 0 || acb_contains_zero(d0.get())) {
        return false;
    }
    acb_poly_div_series(out, s.get(), c.get(), len, prec);
    return PolyFinite(out);
}

// Roots, powers and logarithms of a base whose real part is positive over the ball: away from
// the branch cut, where they are analytic.
bool CutSite::seriesOfRoot(const BallNode& n, acb_poly_struct* out, const acb_poly_struct* u,
                           slong len) {
    const slong prec = BALL_PRECISION;
    if (!RealPartPositive(u)) {
        return false;
    }
    AcbBall e;
    switch (n.op) {
    case BallOp::SQRT:
        acb_poly_sqrt_series(out, u, len, prec);
        return PolyFinite(out);
    case BallOp::LN:
    case BallOp::LOG10:
        acb_poly_log_series(out, u, len, prec);
        if (n.op == BallOp::LOG10) {
            AcbBall ten;
            acb_set_si(ten.get(), 10);
            acb_log(ten.get(), ten.get(), prec);
            acb_inv(ten.get(), ten.get(), prec);
            acb_poly_scalar_mul(out, out, ten.get(), prec);
        }
        return PolyFinite(out);
    case BallOp::POWER_FRAC:
        acb_set_si(e.get(), n.num);
        acb_div_si(e.get(), e.get(), n.den, prec);
        break;
    case BallOp::POWER_REAL:
        acb_set_d(e.get(), n.value);
        break;
    default:
        return false;
    }
    acb_poly_pow_acb_series(out, u, e.get(), len, prec);
    return PolyFinite(out);
}

// An analytic node's order at the point: its first Taylor coefficient there that is not
// exactly 0, and that coefficient's ball over the whole interval (Taylor's remainder in the
// integral form lies in the convex hull of the k-th derivative's values / k!).
std::optional<PowerModel> CutSite::analyticModel(int32_t node) {
    AcbPoly here;
    if (!series(node, here.get(), point_.get(), MOST_ORDER)) {
        return std::nullopt;
    }
    slong order = 0;
    AcbBall coefficient;
    for (; order < MOST_ORDER; ++order) {
        acb_poly_get_coeff_acb(coefficient.get(), here.get(), order);
        if (!acb_is_zero(coefficient.get())) {
            break;
        }
    }
    if (order == MOST_ORDER) {
        return std::nullopt;
    }
    AcbPoly over;
    if (!series(node, over.get(), all_.get(), order + 1)) {
        return std::nullopt;
    }
    acb_poly_get_coeff_acb(coefficient.get(), over.get(), order);
    if (!acb_is_finite(coefficient.get())) {
        return std::nullopt;
    }
    if (order == 0 && acb_contains_zero(coefficient.get())) {
        // No exact zero at the point, but perhaps one beside it (sin 5x near pi/5).
        if (std::optional<PowerModel> z = simpleZeroModel(node)) {
            return z;
        }
    }
    return PowerModel{static_cast<double>(order), UpperAbs(coefficient.get()),
                      LowerAbs(coefficient.get()), order == 0 ? NO_CENTRE : AT_POINT};
}

// The sign of a real node at x: -1 or 1, 0 where unknown or not real.
int CutSite::signAt(int32_t node, double x) {
    AcbBall at;
    AcbPoly v;
    acb_set_d(at.get(), x);
    if (!series(node, v.get(), at.get(), 1)) {
        return 0;
    }
    AcbBall value;
    acb_poly_get_coeff_acb(value.get(), v.get(), 0);
    if (!arb_is_zero(acb_imagref(value.get()))) {
        return 0;
    }
    return arb_is_positive(acb_realref(value.get()))   ? 1
           : arb_is_negative(acb_realref(value.get())) ? -1
                                                       : 0;
}

// A real node of opposite signs at the ends whose slope stays away from 0 over the interval has
// one zero z inside, a simple one: |u(x)| = |u'(s)| |x - z| for some s of the interval.
std::optional<PowerModel> CutSite::simpleZeroModel(int32_t node) {
    if (!at(node).real || signAt(node, a_) * signAt(node, b_) != -1) {
        return std::nullopt;
    }
    AcbPoly over;
    if (!series(node, over.get(), all_.get(), 2)) {
        return std::nullopt;
    }
    AcbBall slope;
    acb_poly_get_coeff_acb(slope.get(), over.get(), 1);
    if (!acb_is_finite(slope.get()) || !arb_is_zero(acb_imagref(slope.get())) ||
        arb_contains_zero(acb_realref(slope.get()))) {
        return std::nullopt;
    }
    return PowerModel{1, UpperAbs(slope.get()), LowerAbs(slope.get()), node};
}

std::optional<PowerModel> CutSite::model(int32_t node) {
    std::optional<std::optional<PowerModel>>& known = models_[static_cast<size_t>(node)];
    if (!known) {
        known = modelOnce(node);
    }
    return *known;
}

std::optional<PowerModel> CutSite::modelOnce(int32_t node) {
    if (std::optional<PowerModel> m = analyticModel(node)) {
        return m;
    }
    if (std::optional<PowerModel> m = structuralModel(node)) {
        return m;
    }
    AcbBall v;
    EvaluateBallNode(program_, node, v.get(), all_.get(), false, BALL_PRECISION);
    if (!acb_is_finite(v.get())) {
        return std::nullopt;
    }
    return PowerModel{0, UpperAbs(v.get()), LowerAbs(v.get()), NO_CENTRE};
}

std::optional<PowerModel> CutSite::structuralModel(int32_t node) {
    const BallNode& n = at(node);
    switch (n.op) {
    case BallOp::NEGATE:
    case BallOp::ABS:
        return model(kid(n, 0));
    case BallOp::ADD:
        return sumModel(n);
    case BallOp::MULTIPLY:
    case BallOp::DIVIDE:
        return productModel(n);
    case BallOp::POWER_INT:
        return powerModel(kid(n, 0), static_cast<double>(n.num));
    case BallOp::POWER_FRAC:
        // |u^(p/q)| = |u|^(p/q), a real odd root of a negative base too.
        return powerModel(kid(n, 0), static_cast<double>(n.num) / static_cast<double>(n.den));
    case BallOp::POWER_REAL:
        return powerModel(kid(n, 0), n.value);
    case BallOp::SQRT:
        return powerModel(kid(n, 0), 0.5);
    default:
        return std::nullopt;
    }
}

// The lowest order leads: each other term's |t|^(g - lowest) is at most its value at the reach.
std::optional<PowerModel> CutSite::sumModel(const BallNode& n) {
    std::vector<PowerModel> terms;
    PowerModel sum{std::numeric_limits<double>::infinity(), 0, 0, NO_CENTRE};
    for (int32_t k = 0; k < n.count; ++k) {
        const std::optional<PowerModel> m = model(kid(n, k));
        if (!m || !ShareCentre(sum.centre, *m)) {
            return std::nullopt;
        }
        sum.order = std::min(sum.order, m->order);
        terms.push_back(*m);
    }
    for (const PowerModel& m : terms) {
        sum.upper += m.upper * std::pow(reachOf(sum.centre), m.order - sum.order);
    }
    if (sum.order == 0) {
        sum.centre = NO_CENTRE;
    }
    return sum;
}

std::optional<PowerModel> CutSite::productModel(const BallNode& n) {
    PowerModel product{0, 1, 1, NO_CENTRE};
    for (int32_t k = 0; k < n.count; ++k) {
        const std::optional<PowerModel> m = model(kid(n, k));
        if (!m || !ShareCentre(product.centre, *m)) {
            return std::nullopt;
        }
        if (n.op == BallOp::DIVIDE && k == 1) {
            if (!(m->lower > 0)) {
                return std::nullopt;
            }
            product = {product.order - m->order, product.upper / m->lower, product.lower / m->upper,
                       product.centre};
        } else {
            product = {product.order + m->order, product.upper * m->upper, product.lower * m->lower,
                       product.centre};
        }
    }
    if (product.order == 0) {
        product.centre = NO_CENTRE;
    }
    return product;
}

std::optional<PowerModel> CutSite::powerModel(int32_t base, double exponent) {
    const std::optional<PowerModel> m = model(base);
    if (!m || (exponent < 0 && !(m->lower > 0))) {
        return std::nullopt;
    }
    const double up = exponent >= 0 ? m->upper : m->lower;
    const double low = exponent >= 0 ? m->lower : m->upper;
    return PowerModel{m->order * exponent, std::pow(up, exponent), std::pow(low, exponent),
                      exponent == 0 ? NO_CENTRE : m->centre};
}

std::optional<double> CutSite::supremum(int32_t node) {
    const std::optional<PowerModel> m = model(node);
    if (!m || m->order < 0) {
        return std::nullopt;
    }
    return m->upper * std::pow(reachOf(m->centre), m->order);
}

// One factor unbounded, the others bounded: the integral of the one times their bounds.
std::optional<double> CutSite::productIntegral(const BallNode& n) {
    std::optional<double> integral;
    double bound = 1;
    for (int32_t k = 0; k < n.count; ++k) {
        const int32_t child = kid(n, k);
        if (n.op == BallOp::DIVIDE && k == 1) {
            const std::optional<PowerModel> m = model(child);
            if (!m || m->order != 0 || !(m->lower > 0)) {
                return std::nullopt;
            }
            bound /= m->lower;
            continue;
        }
        if (const std::optional<double> s = supremum(child)) {
            bound *= *s;
            continue;
        }
        if (integral) {
            return std::nullopt;
        }
        integral = absIntegral(child);
        if (!integral) {
            return std::nullopt;
        }
    }
    return integral ? *integral * bound : bound * width_;
}

// |ln u| <= g |ln |t|| + max |ln(|u| / |t|^g)| + pi (the principal logarithm's imaginary part).
std::optional<double> CutSite::logIntegral(int32_t argument) {
    const std::optional<PowerModel> m = model(argument);
    if (!m || m->order < 0 || !(m->lower > 0) || !std::isfinite(m->upper) ||
        reachOf(m->centre) > 1) {
        return std::nullopt;
    }
    const double beside = std::max(std::fabs(std::log(m->lower)), std::fabs(std::log(m->upper)));
    return m->order * (LogIntegral(leftOf(m->centre)) + LogIntegral(rightOf(m->centre))) +
           (beside + std::numbers::pi) * width_;
}

std::optional<double> CutSite::sumIntegral(const BallNode& n) {
    double sum = 0;
    for (int32_t k = 0; k < n.count; ++k) {
        const std::optional<double> term = absIntegral(kid(n, k));
        if (!term) {
            return std::nullopt;
        }
        sum += *term;
    }
    return sum;
}

std::optional<double> CutSite::absIntegral(int32_t node) {
    const std::optional<PowerModel> m = model(node);
    if (m && m->order > -1 && std::isfinite(m->upper)) {
        return m->upper * PowerIntegral(m->order, leftOf(m->centre), rightOf(m->centre));
    }
    const BallNode& n = at(node);
    switch (n.op) {
    case BallOp::NEGATE:
    case BallOp::ABS:
        return absIntegral(kid(n, 0));
    case BallOp::ADD:
        return sumIntegral(n);
    case BallOp::MULTIPLY:
    case BallOp::DIVIDE:
        return productIntegral(n);
    case BallOp::LN:
        return logIntegral(kid(n, 0));
    case BallOp::LOG10: {
        const std::optional<double> ln = logIntegral(kid(n, 0));
        return ln ? std::optional<double>(*ln / std::numbers::ln10) : std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

} // namespace

std::optional<double> CutOutAbsBound(const BallProgram& program, double c, double a, double b) {
    if (program.root < 0 || !std::isfinite(a) || !std::isfinite(b) || !(a <= c && c <= b) ||
        !(a < b)) {
        return std::nullopt;
    }
    std::optional<double> bound;
    const bool ran = RunGuarded([&] {
        CutSite site(program, c, a, b);
        bound = site.absIntegral(program.root);
    });
    if (!ran || !bound || !std::isfinite(*bound) || *bound < 0) {
        return std::nullopt;
    }
    return *bound * ROUNDING_MARGIN;
}

} // namespace qv
