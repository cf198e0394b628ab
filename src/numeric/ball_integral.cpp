#include "numeric/ball_integral.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>

#include "base/abort_poll.h"
#include "base/error_stack.h"
#include "numeric/calc_integral.h"

namespace qv {

int64_t _ballEvaluations = 0;
bool _ballsAllowed = true;

bool SpendBallEvaluations(int64_t& budget, int64_t count) {
    if (budget < count) {
        return false;
    }
    budget -= count;
    _ballEvaluations += count;
    _integrandEvaluations += count;
    return true;
}

namespace {

// The relative accuracy asked of each integral, in bits: a double's.
constexpr slong BALL_GOAL_BITS = 53;
// The absolute tolerance that ends the refinement is this part of the rough size of the
// integral of |f| (the widest of a few point values times the width): an integral of 0 stops
// there instead of chasing a relative goal it can never meet.
constexpr double BALL_ABSOLUTE_SHARE = 0x1p-60;
// Where every point value is 0, the absolute tolerance per unit of width: an integrand 0 as
// it is (sin x - sin x) ends there, not at the budget.
constexpr double BALL_BLIND_TOLERANCE = 0x1p-100;
// Point values read for that size.
constexpr int32_t BALL_SIZE_POINTS = 16;

// Thrown by the library's abort hook, caught by RunGuarded.
struct BallLibraryAbort {};

// The library's own spelling of a hook that never returns, which its declaration asks for.
FLINT_NORETURN void ThrowBallLibraryAbort() {
    throw BallLibraryAbort{};
}

struct BallCallbackState {
    const BallProgram* program = nullptr;
    bool absolute = false;
    bool realValued = true;
    int64_t evaluations = 0;
    int64_t most = 0;
    std::exception_ptr interruption;
};

// The integrand for the library: one evaluation of the program over the ball x, analytic where
// the library asks (order 1), counted and polled for an interruption. Nothing may leave it as
// an exception but the library's own abort.
int BallIntegrand(acb_ptr out, const acb_t x, void* param, slong order, slong prec) {
    auto* state = static_cast<BallCallbackState*>(param);
    if (state->interruption || ++state->evaluations > state->most) {
        acb_indeterminate(out);
        return 0;
    }
    ++_ballEvaluations;
    ++_integrandEvaluations;
    try {
        xCheckAbort();
    } catch (...) {
        state->interruption = std::current_exception();
        acb_indeterminate(out);
        return 0;
    }
    const bool analytic = order != 0;
    EvaluateBall(*state->program, out, x, analytic, prec);
    if (!state->absolute) {
        return 0;
    }
    if (state->realValued) {
        acb_real_abs(out, out, analytic ? 1 : 0, prec);
    } else if (analytic) {
        acb_indeterminate(out);
    } else {
        acb_abs(acb_realref(out), out, prec);
        arb_zero(acb_imagref(out));
    }
    return 0;
}

} // namespace

double RoughSize(const BallProgram& program, double a, double b) {
    double widest = 0;
    acb_t at;
    acb_t value;
    acb_init(at);
    acb_init(value);
    for (int32_t k = 0; k < BALL_SIZE_POINTS; ++k) {
        const double x = a + (b - a) * (k + 0.5) / BALL_SIZE_POINTS;
        acb_set_d(at, x);
        EvaluateBall(program, value, at, false, BALL_PRECISION);
        if (acb_is_finite(value)) {
            const double m = std::hypot(arf_get_d(arb_midref(acb_realref(value)), ARF_RND_NEAR),
                                        arf_get_d(arb_midref(acb_imagref(value)), ARF_RND_NEAR));
            widest = std::isfinite(m) ? std::max(widest, m) : widest;
        }
    }
    acb_clear(value);
    acb_clear(at);
    const double size = widest * (b - a);
    return std::isfinite(size) ? size : 0;
}

// The enclosure in doubles: the midpoint rounded, the radius grown by the rounding.
std::optional<CertifiedBall> BallToDoubles(const acb_t r) {
    if (!acb_is_finite(r)) {
        return std::nullopt;
    }
    CertifiedBall ball{arf_get_d(arb_midref(acb_realref(r)), ARF_RND_NEAR),
                       arf_get_d(arb_midref(acb_imagref(r)), ARF_RND_NEAR), 0};
    if (!std::isfinite(ball.midRe) || !std::isfinite(ball.midIm)) {
        return std::nullopt;
    }
    acb_t gap;
    acb_init(gap);
    acb_set_d_d(gap, ball.midRe, ball.midIm);
    acb_sub(gap, r, gap, BALL_PRECISION);
    mag_t m;
    mag_init(m);
    acb_get_mag(m, gap);
    ball.radius = mag_get_d(m);
    mag_clear(m);
    acb_clear(gap);
    if (!std::isfinite(ball.radius)) {
        return std::nullopt;
    }
    return ball;
}

bool RunGuarded(const std::function<void()>& body) {
    // The library calls the hook instead of abort(); it never returns to the library.
    flint_set_abort(ThrowBallLibraryAbort);
    try {
        body();
    } catch (const BallLibraryAbort&) {
        return false;
    }
    return true;
}

std::optional<CertifiedBall> IntegrateBall(const BallProgram& program, double a, double b,
                                           bool absolute, int64_t& budget) {
    // Finite ends in order and a budget: nothing the library could abort on.
    if (!(a < b) || !std::isfinite(a) || !std::isfinite(b) || budget <= 0 || program.root < 0) {
        return std::nullopt;
    }
    BallCallbackState state{
        &program, absolute, program.nodes[static_cast<size_t>(program.root)].real,
        0,        budget,   nullptr};
    std::optional<CertifiedBall> ball;
    const bool ran = RunGuarded([&] {
        acb_t result;
        acb_t lo;
        acb_t hi;
        mag_t tol;
        acb_calc_integrate_opt_t options;
        acb_init(result);
        acb_init(lo);
        acb_init(hi);
        mag_init(tol);
        acb_calc_integrate_opt_init(options);
        options->eval_limit = budget;
        acb_set_d(lo, a);
        acb_set_d(hi, b);
        const double rough = RoughSize(program, a, b);
        mag_set_d(tol, rough > 0 ? BALL_ABSOLUTE_SHARE * rough
                                 : BALL_BLIND_TOLERANCE * std::max(1.0, b - a));
        acb_calc_integrate(result, BallIntegrand, &state, lo, hi, BALL_GOAL_BITS, tol, options,
                           BALL_PRECISION);
        if (!state.interruption) {
            ball = BallToDoubles(result);
        }
        mag_clear(tol);
        acb_clear(hi);
        acb_clear(lo);
        acb_clear(result);
    });
    budget -= std::min(state.evaluations, budget);
    if (state.interruption) {
        std::rethrow_exception(state.interruption);
    }
    return ran ? ball : std::nullopt;
}

} // namespace qv
