#pragma once

// Equality of math objects: one structural comparison core under three modes (strict,
// lenient, matching). It neither simplifies nor reorders: x+y and y+x differ.

#include <cstdint>
#include <optional>

#include "math/forward.h"

namespace qv {

// The comparison state, shared by every entry point and kept between calls.
extern bool _equivMatching; // a pattern letter in the second operand binds (matcher)
extern bool _equivLenient;  // placeholders equal; an integer equals a real of its value
extern bool _equivTrial;    // the matcher tests letters without binding them
extern int32_t _equivDepth; // -1 at each entry point, +1 around each per-type comparison

// Strict structural equality. Binds names and converts typed numbers of both operands in
// place; nothing else of them changes.
[[nodiscard]] bool SameObj(MathObj a, MathObj b);
// A key that any two objects SameObj calls equal share, at any time: a name and a variable
// key by the text of the name (a variable by that of its declaration's name), so binding a
// name or turning a variable back keeps its key; all reals share one key. Objects of
// different keys are never the same; objects of one key may still differ, so SameObj decides
// within a key. Empty when no key can be given (nested too deep, a declaration without a
// name): such an object is compared with every other. Converts typed numbers in place as
// SameObj does; binds nothing.
[[nodiscard]] std::optional<uint64_t> SameObjKey(MathObj obj);
// Lenient equality: placeholders are equal, 2 equals 2.0, and the integral rule is off.
[[nodiscard]] bool EquivObj(MathObj a, MathObj b);
// The core, under whatever mode the last entry point set.
[[nodiscard]] bool EquivCore(MathObj a, MathObj b);
// expr with every subexpression equal to `old` replaced by a copy of `replacement`. Takes
// ownership of expr and returns the object to use from then on.
[[nodiscard]] MathObj ReplaceAllObj(MathObj expr, MathObj old, MathObj replacement);
// Two sums of equal length where at every index one term is the negation of the other.
[[nodiscard]] bool SumsAreNegatives(MathObj a, MathObj b);

} // namespace qv
