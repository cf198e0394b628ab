#pragma once

// A definite integral is the difference F(b) - F(a) of an antiderivative F only when F is
// continuous on [a, b] and the integrand has no pole there. So the points where the integrand
// or F may be singular are found from their own forms (the zeros of denominators, of the
// arguments of ln and of roots, the poles of tan and its kin), and F is taken piecewise
// between them: at each end of a piece its one-sided limit, written exactly, a jump of F
// where the integrand is continuous summed in, a limit that does not exist making the
// integral divergent. Each piece is checked against the program's own numeric integration of
// the integrand. Infinite limits take F's limit there; a limit that is a name is answered
// only where no value it may take meets a singular point (an open end of its range is never
// reached).

#include "math/forward.h"
#include "math/store.h"

namespace qv {

// What a definite integral comes to.
struct DefiniteValue {
    // The integral diverges or could not be decided: it is left as it is.
    bool improper = false;
    // F(b) - F(a) as it stands is the value (a bar between the limits may stay a bar).
    bool plain = false;
    // Otherwise the value, new and unsimplified.
    OwnedObj value;
};

// The integral of `integrand` (borrowed, written with its differential, as an integral's
// first child; null when there is none to check against) whose antiderivative is f, in var,
// from lower to upper (values, borrowed). Where the integrand holds other names it is decided
// over every value the knowledge admits for them: one value where it converges for all, a
// Conditional on the stretches of the one name its singular points move with where they
// differ, or improper.
[[nodiscard]] DefiniteValue DecideDefinite(MathObj integrand, MathObj f, MathObj var, MathObj lower,
                                           MathObj upper);

// A bar of f between lower and upper that stands for an integral: its value as a new,
// unsimplified object, or null when the integral it stands for diverges.
[[nodiscard]] MathObj CheckedDifference(MathObj f, MathObj var, MathObj lower, MathObj upper);

// The definite integral from lower to upper (borrowed) of the slope of f in var: what a bar
// of f between the limits stands for, left where the bar diverges; null when f is constant.
[[nodiscard]] MathObj ImproperIntegralOfBar(MathObj f, MathObj var, MathObj lower, MathObj upper);

// Whether the program's numeric integration gives the integral from lower to upper (borrowed)
// of f's slope a finite value: a bar of f whose difference could not be decided then stands
// for an integral that converges.
[[nodiscard]] bool BarIntegralHasValue(MathObj f, MathObj var, MathObj lower, MathObj upper);

// Says that the definite integral obj (borrowed) is left as it is because it is improper;
// once for a run of equivalent ones within one command.
void ReportImproperIntegral(MathObj obj);

} // namespace qv
