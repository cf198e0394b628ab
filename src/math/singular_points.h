#pragma once

// Where an expression in one variable may have no value, a pole or a jump: at the zeros of
// what it divides by, of what it takes the logarithm, a root or a non-integer power of, of
// cos under tan and sec and of sin under cot and csc. Those inner expressions are found from
// the expression's own form; their zeros on an interval by a scan for sign changes and for
// dips towards zero, each narrowed by bisection.

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "math/forward.h"
#include "math/store.h"

namespace qv {

enum class CriticalKind : uint8_t {
    // The expression grows without bound, or jumps, where the inner one is 0: a quotient, a
    // negative power, a logarithm, tan and its kin.
    POLE,
    // The expression stays finite where the inner one is 0 (a positive non-integer power, a
    // root, an absolute value), though it may have no real value beyond.
    EDGE,
};

struct CriticalPart {
    MathObj site = nullptr; // borrowed: the subexpression that misbehaves (tan(u), h^p, ln h)
    OwnedObj inner;         // the expression whose zeros are the points
    CriticalKind kind = CriticalKind::POLE;
};

// Whether var (or an object SameObj takes for it) occurs anywhere in obj (both borrowed).
[[nodiscard]] bool DependsOn(MathObj obj, MathObj var);

// The critical parts of obj (borrowed) that depend on var, innermost ones too.
[[nodiscard]] std::vector<CriticalPart> CriticalParts(MathObj obj, MathObj var);

// A real function of the variable: nothing where it has no real value.
using RealFunction = std::function<std::optional<double>(double)>;

// The zeros of h on [lo, hi] (either may be infinite), ascending; at most `most` of them
// (nothing when there are more: the caller cannot use them all).
[[nodiscard]] std::optional<std::vector<double>> ZerosOn(const RealFunction& h, double lo,
                                                         double hi, size_t most);

// The point s of the way along [lo, hi] (either may be infinite), for s in [0, 1]: an infinite
// end is reached as s tends to it, so every finite point of the interval has its s.
[[nodiscard]] double PointAlong(double lo, double hi, double s);

} // namespace qv
