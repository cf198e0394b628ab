/*
 * Carries a value ball and a derivative ball together up an expression tree, so that one recursive
 * pass yields both. Each node has its children fill the pair, then combines the pairs by its own
 * differentiation rule, overwriting the first child's pair with the result. An operation with no
 * rule here makes the whole evaluation fail. The entry point at the end checks the node index
 * first and the finiteness of both balls last.
 */
#include "numeric/ball_slope.h"

#include <cstdint>

#include "numeric/arb_api.h"
#include "numeric/ball_program.h"

namespace qv {

namespace {

// Holds the program by reference and x by pointer, so both must outlive it. The ball x must be
// distinct from the output balls: a later variable node reads x again after the outputs have been
// written.
class SlopeEvaluation {
public:
    SlopeEvaluation(const BallProgram& program, const acb_t x, slong prec)
        : p_(program)
        , x_(x)
        , prec_(prec) {}

    // Returning false can leave v and s partly written, so they mean something only after true.
    // Nothing is cached: a node with two parents is evaluated twice.
    bool eval(int32_t i, acb_t v, acb_t s) const {
        const BallNode& n = p_.nodes[static_cast<size_t>(i)];
        switch (n.op) {
        case BallOp::CONSTANT:
        case BallOp::PI:
        case BallOp::E:
        case BallOp::DEGREE:
            EvaluateBallNode(p_, i, v, x_, false, prec_);
            acb_zero(s);
            return true;
        case BallOp::VARIABLE:
            acb_set(v, x_);
            acb_one(s);
            return true;
        case BallOp::ADD:
        case BallOp::MULTIPLY:
            return fold(n, v, s);
        case BallOp::NEGATE:
            if (!eval(kid(n, 0), v, s)) {
                return false;
            }
            acb_neg(v, v);
            acb_neg(s, s);
            return true;
        case BallOp::DIVIDE:
            return quotient(n, v, s);
        case BallOp::POWER_INT:
            return power(n, v, s);
        default:
            // Floor, abs, min and the like also land here and are refused, which fails every node
            // above them.
            return elementary(n, v, s);
        }
    }

private:
    int32_t kid(const BallNode& n, int32_t k) const {
        return p_.kids[static_cast<size_t>(n.first + k)];
    }

    // Sums and products, left to right: (u v)' = u' v + u v'.
    bool fold(const BallNode& n, acb_t v, acb_t s) const {
        if (n.count < 1 || !eval(kid(n, 0), v, s)) {
            return false;
        }
        AcbBall w;
        AcbBall t;
        AcbBall u;
        // A single child passes through unchanged, which is the form a resolved abs, min or max
        // takes.
        for (int32_t k = 1; k < n.count; ++k) {
            if (!eval(kid(n, k), w.get(), t.get())) {
                return false;
            }
            if (n.op == BallOp::ADD) {
                acb_add(v, v, w.get(), prec_);
                acb_add(s, s, t.get(), prec_);
                continue;
            }
            // The slope must be updated while v is still the product so far. For x*x*x at 2, (v,
            // s) goes from (2, 1) to (4, 4) to (8, 12).
            acb_mul(s, s, w.get(), prec_);
            acb_mul(u.get(), v, t.get(), prec_);
            acb_add(s, s, u.get(), prec_);
            acb_mul(v, v, w.get(), prec_);
        }
        return true;
    }

    // (u / w)' = (u' w - u w') / w^2.
    bool quotient(const BallNode& n, acb_t v, acb_t s) const {
        AcbBall w;
        AcbBall t;
        if (!eval(kid(n, 0), v, s) || !eval(kid(n, 1), w.get(), t.get())) {
            return false;
        }
        // Both numerator terms need the undivided u and w, so v and w are overwritten only
        // afterwards. For 1/x at 2: s = (0*2 - 1*1) / 4 = -0.25.
        acb_mul(s, s, w.get(), prec_);
        acb_mul(t.get(), t.get(), v, prec_);
        acb_sub(s, s, t.get(), prec_);
        acb_div(v, v, w.get(), prec_);
        acb_sqr(w.get(), w.get(), prec_);
        acb_div(s, s, w.get(), prec_);
        return true;
    }

    // (u^n)' = n u^(n-1) u'.
    bool power(const BallNode& n, acb_t v, acb_t s) const {
        if (!eval(kid(n, 0), v, s)) {
            return false;
        }
        // Handled apart because the general path would form u^(-1), which is not finite where u's
        // ball holds 0.
        if (n.num == 0) {
            acb_one(v);
            acb_zero(s);
            return true;
        }
        AcbBall d;
        acb_pow_si(d.get(), v, n.num - 1, prec_);
        acb_mul_si(d.get(), d.get(), n.num, prec_);
        acb_mul(s, s, d.get(), prec_);
        acb_pow_si(v, v, n.num, prec_);
        return true;
    }

    // f(u)' = f'(u) u' for the functions with no branch cut and no corner.
    bool elementary(const BallNode& n, acb_t v, acb_t s) const {
        AcbBall d;
        const BallOp op = n.op;
        const bool known = op == BallOp::EXP || op == BallOp::SIN || op == BallOp::COS ||
                           op == BallOp::SINH || op == BallOp::COSH || op == BallOp::ARCTAN;
        // Testing the operation first refuses an unsupported one before its child is evaluated.
        if (!known || !eval(kid(n, 0), v, s)) {
            return false;
        }
        switch (op) {
        case BallOp::EXP:
            acb_exp(v, v, prec_);
            acb_set(d.get(), v);
            break;
        case BallOp::SIN:
            // The derivative is taken before v is overwritten, since both need the argument.
            acb_cos(d.get(), v, prec_);
            acb_sin(v, v, prec_);
            break;
        case BallOp::COS:
            acb_sin(d.get(), v, prec_);
            acb_neg(d.get(), d.get());
            acb_cos(v, v, prec_);
            break;
        case BallOp::SINH:
            acb_cosh(d.get(), v, prec_);
            acb_sinh(v, v, prec_);
            break;
        case BallOp::COSH:
            acb_sinh(d.get(), v, prec_);
            acb_cosh(v, v, prec_);
            break;
        // Only arctan gets here; an operation added to the test above without its own case would
        // silently get arctan's rule.
        default:
            // arctan' u = 1 / (1 + u^2).
            acb_sqr(d.get(), v, prec_);
            acb_add_ui(d.get(), d.get(), 1, prec_);
            acb_inv(d.get(), d.get(), prec_);
            acb_atan(v, v, prec_);
            break;
        }
        acb_mul(s, s, d.get(), prec_);
        return true;
    }

    const BallProgram& p_;
    const acb_srcptr x_;
    const slong prec_;
};

} // namespace

bool BallSlope(const BallProgram& program, int32_t node, const acb_t x, acb_t value, acb_t slope,
               slong prec) {
    if (node < 0 || static_cast<size_t>(node) >= program.nodes.size()) {
        return false;
    }
    const bool formed = SlopeEvaluation(program, x, prec).eval(node, value, slope);
    // A pole shows up here: 1/x over a ball holding 0 is formed, but its balls are not finite.
    return formed && acb_is_finite(value) && acb_is_finite(slope);
}

} // namespace qv
