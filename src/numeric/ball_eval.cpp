#include <cmath>
#include <cstdint>
#include <optional>

#include "numeric/ball_integral.h"
#include "numeric/ball_program.h"

namespace qv {

namespace {

using AcbFunction = void (*)(acb_t, const acb_t, slong);

// The functions with neither branch cut nor real-analytic form: the library's own, or null.
AcbFunction PlainFunction(BallOp op) {
    switch (op) {
    case BallOp::EXP:
        return acb_exp;
    case BallOp::SIN:
        return acb_sin;
    case BallOp::COS:
        return acb_cos;
    case BallOp::TAN:
        return acb_tan;
    case BallOp::CSC:
        return acb_csc;
    case BallOp::SEC:
        return acb_sec;
    case BallOp::COT:
        return acb_cot;
    case BallOp::SINH:
        return acb_sinh;
    case BallOp::COSH:
        return acb_cosh;
    case BallOp::TANH:
        return acb_tanh;
    case BallOp::CSCH:
        return acb_csch;
    case BallOp::SECH:
        return acb_sech;
    case BallOp::COTH:
        return acb_coth;
    case BallOp::ARCTAN:
        return acb_atan;
    case BallOp::ARSINH:
        return acb_asinh;
    default:
        return nullptr;
    }
}

bool IsStep(BallOp op) {
    return op == BallOp::FLOOR || op == BallOp::CEILING || op == BallOp::ROUND ||
           op == BallOp::STEP;
}

struct BallEvaluation {
    const BallProgram& program;
    const acb_srcptr x;
    const int analytic;
    const slong prec;

    void eval(int32_t i, acb_t out) const;

private:
    [[nodiscard]] const BallNode& node(int32_t i) const {
        return program.nodes[static_cast<size_t>(i)];
    }
    [[nodiscard]] int32_t kid(const BallNode& n, int32_t k) const {
        return program.kids[static_cast<size_t>(n.first + k)];
    }
    void fold(const BallNode& n, acb_t out) const;
    void constant(const BallNode& n, acb_t out) const;
    void power(const BallNode& n, acb_t out) const;
    void absolute(const BallNode& n, acb_t out) const;
    // Whether a child's value over the real line is real, as the steps and ramps need: a child
    // that may turn complex must have no imaginary part where the ball is a real one (off the
    // line, asked to be analytic, it continues a real value or the nodes' values say none).
    [[nodiscard]] bool realWhereNeeded(int32_t child, const acb_t value) const {
        return node(child).real || analytic != 0 || arb_is_zero(acb_imagref(value));
    }
    void powerFraction(const BallNode& n, acb_t out) const;
    void powerReal(const BallNode& n, acb_t out) const;
    void elementary(BallOp op, acb_t out) const;
    void step(acb_t out) const;
    void round(acb_t out) const;
    void mod(const BallNode& n, acb_t out) const;
};

// out = |z|^p over a real ball z that holds 0, p > 0: between 0 and the largest |z|^p; the sign
// of a real odd root turns it into -M .. M. Not finite where z is not real.
void BallPowerAcrossZero(acb_t out, const acb_t z, const arb_t p, bool symmetric, slong prec) {
    if (!arb_is_zero(acb_imagref(z)) || !arb_is_positive(p)) {
        acb_indeterminate(out);
        return;
    }
    arf_t m;
    arf_init(m);
    arb_get_abs_ubound_arf(m, acb_realref(z), prec);
    ArbBall top;
    arb_set_arf(top.get(), m);
    arb_pow(top.get(), top.get(), p, prec);
    arb_get_ubound_arf(m, top.get(), prec);
    arf_t low;
    arf_init(low);
    if (symmetric) {
        arf_neg(low, m);
    }
    arb_set_interval_arf(acb_realref(out), low, m, prec);
    arb_zero(acb_imagref(out));
    arf_clear(low);
    arf_clear(m);
}

// (-b)^(num/den) as the calculator gives it for a real base: a positive base's principal power;
// a negative base's |b|^(num/den) with the sign of (-1)^num where den is odd, times
// e^(i pi num/den) where den is even. Continued off the real line analytically on each side.
void BallEvaluation::powerFraction(const BallNode& n, acb_t out) const {
    AcbBall base;
    eval(kid(n, 0), base.get());
    ArbBall p;
    arb_set_si(p.get(), n.num);
    arb_div_si(p.get(), p.get(), n.den, prec);
    arb_srcptr re = acb_realref(base.get());
    if (arb_is_positive(re)) {
        acb_pow_arb(out, base.get(), p.get(), prec);
        return;
    }
    const bool odd = n.num % 2 != 0;
    if (arb_is_negative(re)) {
        acb_neg(base.get(), base.get());
        acb_pow_arb(out, base.get(), p.get(), prec);
        if (odd && n.den % 2 != 0) {
            acb_neg(out, out);
        } else if (odd) {
            AcbBall turn;
            acb_set_arb(turn.get(), p.get());
            acb_exp_pi_i(turn.get(), turn.get(), prec);
            acb_mul(out, out, turn.get(), prec);
        }
        return;
    }
    if (analytic != 0) {
        acb_indeterminate(out);
        return;
    }
    if (odd && n.den % 2 == 0 && !arb_is_nonnegative(re)) {
        // A complex value for a negative base, a real one for a positive: |value| <= M.
        BallPowerAcrossZero(out, base.get(), p.get(), true, prec);
        arb_set(acb_imagref(out), acb_realref(out));
        return;
    }
    BallPowerAcrossZero(out, base.get(), p.get(), odd && n.den % 2 != 0, prec);
}

// b^p, p not a fraction a negative base may take: no value for a negative base.
void BallEvaluation::powerReal(const BallNode& n, acb_t out) const {
    AcbBall base;
    eval(kid(n, 0), base.get());
    ArbBall p;
    arb_set_d(p.get(), n.value);
    if (arb_is_positive(acb_realref(base.get()))) {
        acb_pow_arb(out, base.get(), p.get(), prec);
    } else if (analytic == 0 && arb_is_nonnegative(acb_realref(base.get()))) {
        BallPowerAcrossZero(out, base.get(), p.get(), false, prec);
    } else {
        acb_indeterminate(out);
    }
}

// step(z): 0 below 0, 1 from 0 on.
void BallEvaluation::step(acb_t out) const {
    arb_srcptr re = acb_realref(out);
    if (arb_is_positive(re) || (analytic == 0 && arb_is_nonnegative(re))) {
        acb_one(out);
    } else if (arb_is_negative(re)) {
        acb_zero(out);
    } else if (analytic != 0) {
        acb_indeterminate(out);
    } else {
        arb_zero_pm_one(acb_realref(out));
        arb_mul_2exp_si(acb_realref(out), acb_realref(out), -1);
        arb_add_ui(acb_realref(out), acb_realref(out), 1, prec);
        arb_mul_2exp_si(acb_realref(out), acb_realref(out), -1);
        arb_zero(acb_imagref(out));
    }
}

// round(z), ties to even: floor(z + 1/2) away from the ties, either that or ceiling(z - 1/2)
// at one; the union holds both.
void BallEvaluation::round(acb_t out) const {
    AcbBall up;
    AcbBall down;
    acb_set_d(up.get(), 0.5);
    acb_add(up.get(), out, up.get(), prec);
    acb_real_floor(up.get(), up.get(), analytic, prec);
    acb_set_d(down.get(), 0.5);
    acb_sub(down.get(), out, down.get(), prec);
    acb_real_ceil(down.get(), down.get(), analytic, prec);
    acb_union(out, up.get(), down.get(), prec);
}

// mod(a, b) = a - b floor(a / b): the sign of b, as the calculator gives it.
void BallEvaluation::mod(const BallNode& n, acb_t out) const {
    AcbBall a;
    AcbBall b;
    AcbBall q;
    eval(kid(n, 0), a.get());
    eval(kid(n, 1), b.get());
    if (!realWhereNeeded(kid(n, 0), a.get()) || !realWhereNeeded(kid(n, 1), b.get())) {
        acb_indeterminate(out);
        return;
    }
    acb_div(q.get(), a.get(), b.get(), prec);
    acb_real_floor(q.get(), q.get(), analytic, prec);
    acb_mul(q.get(), q.get(), b.get(), prec);
    acb_sub(out, a.get(), q.get(), prec);
}

// The functions of one argument, out holding the argument's value.
void BallEvaluation::elementary(BallOp op, acb_t out) const {
    if (const AcbFunction f = PlainFunction(op)) {
        f(out, out, prec);
        return;
    }
    switch (op) {
    case BallOp::SQRT:
        if (analytic == 0 && arb_is_zero(acb_imagref(out)) &&
            arb_is_nonnegative(acb_realref(out))) {
            // A real argument not below 0: the real root, as the calculator's (the complex root
            // of a ball that touches 0 spreads into the imaginary part).
            arb_sqrt(acb_realref(out), acb_realref(out), prec);
            return;
        }
        acb_sqrt_analytic(out, out, analytic, prec);
        return;
    case BallOp::LN:
        acb_log_analytic(out, out, analytic, prec);
        return;
    case BallOp::LOG10: {
        AcbBall ten;
        acb_log_analytic(out, out, analytic, prec);
        acb_set_ui(ten.get(), 10);
        acb_log(ten.get(), ten.get(), prec);
        acb_div(out, out, ten.get(), prec);
        return;
    }
    case BallOp::FLOOR:
        acb_real_floor(out, out, analytic, prec);
        return;
    case BallOp::CEILING:
        acb_real_ceil(out, out, analytic, prec);
        return;
    case BallOp::ROUND:
        round(out);
        return;
    case BallOp::STEP:
        step(out);
        return;
    default:
        acb_indeterminate(out);
        return;
    }
}

void BallEvaluation::constant(const BallNode& n, acb_t out) const {
    switch (n.op) {
    case BallOp::PI:
        acb_const_pi(out, prec);
        return;
    case BallOp::E:
        acb_one(out);
        acb_exp(out, out, prec);
        return;
    case BallOp::DEGREE:
        acb_const_pi(out, prec);
        acb_div_ui(out, out, 180, prec);
        return;
    case BallOp::IMAGINARY:
        acb_onei(out);
        return;
    default:
        acb_set_d(out, n.value);
        return;
    }
}

// b^e, e depending on the variable: the principal power where b's real part stays positive.
void BallEvaluation::power(const BallNode& n, acb_t out) const {
    AcbBall e;
    eval(kid(n, 0), out);
    eval(kid(n, 1), e.get());
    if (arb_is_positive(acb_realref(out))) {
        acb_pow(out, out, e.get(), prec);
    } else {
        acb_indeterminate(out);
    }
}

// |z|: the real-analytic form of a real value; a complex value's modulus, analytic nowhere.
void BallEvaluation::absolute(const BallNode& n, acb_t out) const {
    eval(kid(n, 0), out);
    if (node(kid(n, 0)).real) {
        acb_real_abs(out, out, analytic, prec);
    } else if (analytic != 0) {
        acb_indeterminate(out);
    } else {
        acb_abs(acb_realref(out), out, prec);
        arb_zero(acb_imagref(out));
    }
}

// Sums, products, min and max of the children, left to right.
void BallEvaluation::fold(const BallNode& n, acb_t out) const {
    eval(kid(n, 0), out);
    const bool ramp = n.op == BallOp::MIN || n.op == BallOp::MAX;
    if (ramp && !realWhereNeeded(kid(n, 0), out)) {
        acb_indeterminate(out);
        return;
    }
    AcbBall next;
    for (int32_t k = 1; k < n.count; ++k) {
        eval(kid(n, k), next.get());
        if (ramp && !realWhereNeeded(kid(n, k), next.get())) {
            acb_indeterminate(out);
            return;
        }
        switch (n.op) {
        case BallOp::ADD:
            acb_add(out, out, next.get(), prec);
            break;
        case BallOp::MULTIPLY:
            acb_mul(out, out, next.get(), prec);
            break;
        case BallOp::MIN:
            acb_real_min(out, out, next.get(), analytic, prec);
            break;
        default:
            acb_real_max(out, out, next.get(), analytic, prec);
            break;
        }
    }
}

void BallEvaluation::eval(int32_t i, acb_t out) const {
    const BallNode& n = node(i);
    switch (n.op) {
    case BallOp::CONSTANT:
    case BallOp::PI:
    case BallOp::E:
    case BallOp::DEGREE:
    case BallOp::IMAGINARY:
        constant(n, out);
        return;
    case BallOp::VARIABLE:
        acb_set(out, x);
        return;
    case BallOp::ADD:
    case BallOp::MULTIPLY:
    case BallOp::MIN:
    case BallOp::MAX:
        fold(n, out);
        return;
    case BallOp::NEGATE:
        eval(kid(n, 0), out);
        acb_neg(out, out);
        return;
    case BallOp::DIVIDE: {
        AcbBall d;
        eval(kid(n, 0), out);
        eval(kid(n, 1), d.get());
        acb_div(out, out, d.get(), prec);
        return;
    }
    case BallOp::POWER_INT:
        eval(kid(n, 0), out);
        acb_pow_si(out, out, n.num, prec);
        return;
    case BallOp::POWER_FRAC:
        powerFraction(n, out);
        return;
    case BallOp::POWER_REAL:
        powerReal(n, out);
        return;
    case BallOp::POWER:
        power(n, out);
        return;
    case BallOp::ABS:
        absolute(n, out);
        return;
    case BallOp::MOD:
        mod(n, out);
        return;
    default:
        eval(kid(n, 0), out);
        if (IsStep(n.op) && !realWhereNeeded(kid(n, 0), out)) {
            acb_indeterminate(out);
            return;
        }
        elementary(n.op, out);
        return;
    }
}

} // namespace

void EvaluateBall(const BallProgram& program, acb_t out, const acb_t x, bool analytic, slong prec) {
    EvaluateBallNode(program, program.root, out, x, analytic, prec);
}

void EvaluateBallNode(const BallProgram& program, int32_t node, acb_t out, const acb_t x,
                      bool analytic, slong prec) {
    if (node < 0 || static_cast<size_t>(node) >= program.nodes.size()) {
        acb_indeterminate(out);
        return;
    }
    const BallEvaluation e{program, x, analytic ? 1 : 0, prec};
    e.eval(node, out);
}

std::optional<BallBox> BallAtPoint(const BallProgram& program, double x) {
    if (!std::isfinite(x)) {
        return std::nullopt;
    }
    std::optional<BallBox> box;
    const bool ran = RunGuarded([&] {
        AcbBall at;
        AcbBall value;
        acb_set_d(at.get(), x);
        EvaluateBall(program, value.get(), at.get(), false, BALL_PRECISION);
        if (!acb_is_finite(value.get())) {
            return;
        }
        ArbBall low;
        ArbBall high;
        BallBox b;
        arb_srcptr re = acb_realref(value.get());
        arb_srcptr im = acb_imagref(value.get());
        const auto lower = [](arb_srcptr r) {
            arf_t t;
            arf_init(t);
            arb_get_lbound_arf(t, r, 2 * BALL_PRECISION);
            const double d = arf_get_d(t, ARF_RND_FLOOR);
            arf_clear(t);
            return d;
        };
        const auto upper = [](arb_srcptr r) {
            arf_t t;
            arf_init(t);
            arb_get_ubound_arf(t, r, 2 * BALL_PRECISION);
            const double d = arf_get_d(t, ARF_RND_CEIL);
            arf_clear(t);
            return d;
        };
        b.reLow = lower(re);
        b.reHigh = upper(re);
        b.imLow = lower(im);
        b.imHigh = upper(im);
        box = b;
    });
    return ran ? box : std::nullopt;
}

} // namespace qv
