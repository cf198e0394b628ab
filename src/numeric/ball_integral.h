#pragma once

// Certified integrals of an integrand's ball program over finite ranges: Gauss-Legendre rules
// with rigorous error bounds (complex ellipses around each piece), so that no feature between
// the points (a narrow peak, a jump, a pole with a small residue) can go unseen. The library's
// aborts never end the program: inputs are checked so that it has no cause to abort, and an
// abort that comes all the same unwinds to the guard as no ball.

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>

#include "numeric/ball_program.h"

namespace qv {

// The working precision of every ball, in bits.
constexpr slong BALL_PRECISION = 128;

// Ball evaluations of integrands so far (tests read it to pin the work an integral takes); each
// counts among the integrand evaluations too.
extern int64_t _ballEvaluations;

// Takes `count` ball evaluations from the budget and counts them; false, taking none, where
// the budget has fewer left.
[[nodiscard]] bool SpendBallEvaluations(int64_t& budget, int64_t count = 1);

// Whether definite integrals try the balls first (tests turn them off to judge the methods
// over samples alone).
extern bool _ballsAllowed;

// The widest value at a few points of [a, b] times its width: the rough size of the integral
// of |f|, 0 where no point has a finite value. Not guarded: the caller guards.
[[nodiscard]] double RoughSize(const BallProgram& program, double a, double b);

// Runs body with the library's abort turned into an exception this catches: false where the
// library aborted (what it held is left to leak), true otherwise.
[[nodiscard]] bool RunGuarded(const std::function<void()>& body);

// An enclosure: the value lies within radius (in modulus) of mid.
struct CertifiedBall {
    double midRe = 0;
    double midIm = 0;
    double radius = 0;
};

// The enclosure in doubles: the midpoint rounded, the radius grown by the rounding; nothing where
// it is not finite.
[[nodiscard]] std::optional<CertifiedBall> BallToDoubles(const acb_t r);

// The integral of the program's value (its modulus where absolute is set) over [a, b], a < b
// finite, to about the given relative goal, within the evaluations left in budget (spent ones
// taken off). Nothing where no finite enclosure came. An interruption polled during the
// evaluations goes on once the library has returned.
[[nodiscard]] std::optional<CertifiedBall> IntegrateBall(const BallProgram& program, double a,
                                                         double b, bool absolute, int64_t& budget);

} // namespace qv
