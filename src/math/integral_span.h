#pragma once

// What the decision of a definite integral over the values of its other names shares with the
// decision at fixed values: the integral being decided (with the names at trial values), the
// numeric decision itself, and the few helpers both use. Internal to the two.

#include <complex>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "math/forward.h"
#include "math/improper_integral.h"
#include "math/singular_points.h"
#include "math/store.h"
#include "math/value_range.h"

namespace qv::improper {

using Value = std::complex<double>;

constexpr double INF = std::numeric_limits<double>::infinity();
// A change this small relative to the value counts as none.
constexpr double FLAT = 1e-9;

// The integral being decided: F, the integrand (or null), the variable, the trial values of
// the other names and the singular parts of both.
struct Span {
    MathObj f = nullptr;
    MathObj integrand = nullptr;
    MathObj var = nullptr;
    std::vector<std::pair<MathObj, double>> trials;
    std::vector<CriticalPart> allParts;
    // Names are about: an antiderivative without values at a trial value decides nothing.
    bool withNames = false;
    // A bar whose integrand is its expression's slope: a piece the numeric integral gives no
    // value for is still taken where F's values at both its ends were taken exactly.
    bool exactEndsSuffice = false;

    // expr with the trial values in place of the other names, as a new object.
    [[nodiscard]] MathObj WithTrials(MathObj expr) const;
    // expr at t, or nothing where it has no finite value.
    [[nodiscard]] std::optional<Value> valueOf(MathObj expr, double t) const;
    [[nodiscard]] static std::optional<Value> ValueOfConstant(MathObj obj);
    // Whether the part's inner expression vanishes at t (or has no value there): nearly 0
    // beside its size a little way off.
    [[nodiscard]] bool Vanishes(const CriticalPart& part, double t) const;
};

// The singular parts of f and of the integrand (when there is one) in var.
[[nodiscard]] std::vector<CriticalPart> AllParts(MathObj f, MathObj integrand, MathObj var);
// Whether obj is a name the trial values stand for: a variable or constant of the notebook,
// or a subscripted one (the constants of integration are c_100, c_101 ...).
[[nodiscard]] bool IsFreeName(MathObj obj);
// The free names of obj other than var, each once, added to names.
void CollectNames(MathObj obj, MathObj var, std::vector<MathObj>& names);
// The width below which a point t is not narrowed further.
[[nodiscard]] double Finest(double t);
// The exact form of a point found numerically (pi/2, 3/2), or null.
[[nodiscard]] MathObj ExactPoint(double c);
// The value of expr, free of the variable, when it has a finite one (no placeholder once
// simplified), with the trial values for the other names.
[[nodiscard]] bool ConstantValue(const Span& span, MathObj expr, Value& numeric);
// Whether a numeric integral q and F's difference d agree.
[[nodiscard]] bool Agree(Value q, Value d);
// F(upper) - F(lower), as a new object.
[[nodiscard]] MathObj PlainDifference(MathObj f, MathObj var, MathObj lower, MathObj upper);
// The integral left as it is.
[[nodiscard]] DefiniteValue Improper();
// The integral from a to b (lower and upper exactly) at the span's trial values.
[[nodiscard]] DefiniteValue DecideNumeric(const Span& span, double a, double b, MathObj lower,
                                          MathObj upper);
// How far a limit may range: its value, the bounds the knowledge gives a name, or every real.
[[nodiscard]] ValueInterval Range(MathObj limit);

// A definite integral whose integrand holds other names (`names`): decided over every value the
// knowledge gives them, stretch by stretch of the one name its singular points move with.
[[nodiscard]] DefiniteValue DecideOverNames(const Span& span, const std::vector<MathObj>& names,
                                            double a, double b, MathObj lower, MathObj upper);

} // namespace qv::improper
