#pragma once

// The factor of an integrand that makes it oscillate over a half-line, read from the
// expression: sin(kx + c) or cos(kx + c) multiplying all the rest, so that a rule made for
// Fourier integrals can follow it, and a copy of the integrand without it.

#include <optional>

#include "math/forward.h"
#include "math/store.h"

namespace qv {

struct OscillatingSplit {
    // The integrand with the factor replaced by 1.
    OwnedObj rest;
    bool sine = false;
    // The factor is sign trig(k x + phase), k > 0.
    double k = 0;
    double phase = 0;
    double sign = 1;
};

// The factor of the integrand whose argument is linear in the variable with slope +-frequency
// and that multiplies all the rest (through products, numerators, brackets and negation);
// none where there is no such factor. The variable is unbound afterwards.
[[nodiscard]] std::optional<OscillatingSplit>
SplitOscillatingFactor(MathObj integrand, MathObj variable, double frequency);

} // namespace qv
