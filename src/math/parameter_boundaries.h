#pragma once

// Where a definite integral's value may change its form, or its convergence, as a name other
// than the variable of integration moves: the values of that name at which a singular point
// of the integrand or of its antiderivative reaches an end of the interval, two of them meet,
// one leaves for infinity, or an exponent, a divisor or the rate of an exponential passes
// through 0 (or an exponent through -1). Each is given as an expression in the names whose
// zeros are those values; between two neighbouring zeros the singular points inside the
// interval keep their count and their kind.

#include <optional>
#include <vector>

#include "math/forward.h"
#include "math/singular_points.h"
#include "math/store.h"

namespace qv {

// The expressions whose zeros bound the ranges of the names, for the integral from lower to
// upper (numbers or infinities, borrowed) of the integrand whose antiderivative is f, with
// critical parts `parts` (both borrowed). `isName` tells a name other than var. Nothing when
// a part that moves with a name has a form whose singular points cannot be followed (a
// polynomial beyond the second degree, a function of a non-linear argument).
[[nodiscard]] std::optional<std::vector<OwnedObj>>
ParameterBoundaries(const std::vector<MathObj>& exprs, const std::vector<CriticalPart>& parts,
                    MathObj var, MathObj lower, MathObj upper, bool (*isName)(MathObj));

// The degree of obj as a polynomial in var (0 when free of it), or -1 when it is not one.
[[nodiscard]] int32_t PolynomialDegreeIn(MathObj obj, MathObj var);

} // namespace qv
