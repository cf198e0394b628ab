#pragma once

// A second estimate of a definite integral, independent of Calculate's own panels: the
// quadrature rules of a library made for them (double-exponential rules for finite ranges,
// half-lines and the line, adaptive Gauss-Kronrod, and Ooura's rules for an oscillating
// factor on a half-line), with the rules' own error estimates.

#include <functional>
#include <limits>
#include <optional>

namespace qv {

// A rule's estimate: its value, its error estimate and its estimate of the integral of |f|.
// Not ok where the rule failed, gave up, or gave something not finite.
struct LibraryEstimate {
    double value = std::numeric_limits<double>::quiet_NaN();
    double error = std::numeric_limits<double>::infinity();
    double l1 = 0;
    bool ok = false;
};

// A real integrand. It may throw LibraryBudgetSpent to end a rule that has taken all the
// evaluations it may; an error of the program's own (an interruption) goes through.
using LibraryFunction = std::function<double(double)>;

struct LibraryBudgetSpent {};

// The integrand as g(x) times sign trig(kx + phase), k > 0, trig sin or cos: the factor that
// oscillates read from the expression, so that Ooura's rules can follow it over a half-line.
struct OscillatingFactor {
    LibraryFunction g;
    bool sine = false;
    double k = 0;
    double phase = 0;
    double sign = 1;
};

// The two kinds of rule: each estimate is made by rules of one kind alone, so two estimates
// of different kinds are independent.
enum class RuleKind {
    DOUBLE_EXPONENTIAL, // tanh-sinh, exp-sinh, sinh-sinh, and Ooura's rules on the tails
    GAUSS_KRONROD,      // adaptive 61-point Gauss-Kronrod, and Ooura's rules on the tails
};

// The range [lo, hi] (lo < hi, an end may be infinite), and a point inside a finite range
// where the integrand is hardest to follow (a singular point, a kink; NaN for none), split
// there: the library's rules are made for singular ends, not singular points inside.
struct LibraryRange {
    double lo = 0;
    double hi = 0;
    double hardest = std::numeric_limits<double>::quiet_NaN();
    // The fastest angular frequency of a smooth integrand, read from the expression, 0 for
    // none: a finite range is given to Gauss-Kronrod in pieces of a few periods each, where
    // the evaluations allow. An integrand with kinks is left to the adaptive rule, which
    // halves its intervals toward them.
    double frequency = 0;
    // The evaluations the rules may still take.
    double evaluationsLeft = 0;
};

// The integral of f over the range by rules of the kind given, to a relative tolerance. An infinite
// end goes to Ooura's rules where the integrand's oscillating factor is known, else to the kind's
// rule for a half-line or the line. A rule that throws (a singular point met, a tail that does not
// fall, a budget spent) gives an estimate that is not ok.
[[nodiscard]] LibraryEstimate LibraryIntegral(const LibraryFunction& f,
                                              const std::optional<OscillatingFactor>& factor,
                                              const LibraryRange& range, double tolerance,
                                              RuleKind kind);

// Test hook: where set, each estimate is passed through it before it is used, so a test can
// spoil the library's value and see what Calculate makes of it.
extern std::function<void(LibraryEstimate&)> _libraryEstimateHook;

} // namespace qv
