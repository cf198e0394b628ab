#pragma once

// Where a function of the integration variable crosses a set of values (the integers for floor,
// 0 for abs): the jumps and corners an integrand's expression shows, solved to full precision on
// the pieces where the function is monotone.

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "math/forward.h"

namespace qv {

// The values crossed: offset + n * spacing for every integer n, or offset alone where the
// spacing is 0.
struct CrossedValues {
    double offset = 0;
    double spacing = 0;
};

// The built-in function a call applies (an OBJ_APPLY with its argument), else -1.
[[nodiscard]] int32_t AppliedCode(MathObj obj);

// A real function of the variable; nullopt where it has no real value.
using ArgumentFunction = std::function<std::optional<double>(double)>;

// The expression's real value at x, the variable bound to x (left bound); nullopt where it has
// none or raises an error (an interruption goes on).
[[nodiscard]] std::optional<double> RealValueAt(MathObj expr, MathObj variable, double x);

// The integrand's real value at x, its differential factor given the value the integral divides
// by: proportional to what the rules integrate.
[[nodiscard]] std::optional<double> IntegrandValueAt(MathObj integrand, MathObj variable, double x);

// The two components of the expression's value at x where it is a pair (mod's argument).
[[nodiscard]] std::optional<std::pair<double, double>> PairValueAt(MathObj expr, MathObj variable,
                                                                   double x);

// The finite part of [lo, hi] beyond which (toward an infinite end) what the integrand holds is
// below what the doubles keep of the rest; nullopt where it never falls that far.
[[nodiscard]] std::optional<std::pair<double, double>>
NegligibleOutside(MathObj integrand, MathObj variable, double lo, double hi);

// The points of the finite range [a, b] where g crosses the values, sorted: nullopt where g
// has no value somewhere on the grid it is read on, where more than `most` points are found,
// or where its fastest oscillation (angular frequency k) needs too fine a grid. The known points
// (corners of g found before) join the grid, so that an extremum at one is not stepped over.
[[nodiscard]] std::optional<std::vector<double>> Crossings(const ArgumentFunction& g, double a,
                                                           double b, double k, CrossedValues values,
                                                           size_t most,
                                                           const std::vector<double>& known = {});

} // namespace qv
