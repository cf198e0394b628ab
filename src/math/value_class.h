#pragma once

// Value classes and the predicates over them: what kind of value an expression has, whether
// it is constant with respect to a variable or linear in it, and whether two factors
// commute. Class constants are those of declarations (CLASS_CONSTANT .. CLASS_FUNCTION).

#include <cstdint>

#include "math/forward.h"

namespace qv {

// Class 1..5; 0 for null and for types without a class (after an assertion).
[[nodiscard]] int32_t GetClass(MathObj obj);
// Whether objects of the type have a class at all (GetClass asserts on the others).
[[nodiscard]] bool TypeHasClass(char type) noexcept;
// The class of a construct that binds v over e with bounds lo and hi (hi may be null).
[[nodiscard]] int32_t BoundVarClass(MathObj e, MathObj v, MathObj lo, MathObj hi);
// expr does not change when var does (null var: in no variable).
[[nodiscard]] bool IsConstantWrt(MathObj expr, MathObj var);
// expr = a var + b with a, b constant with respect to var. Throws 66194 on an unbound name.
[[nodiscard]] bool IsLinearIn(MathObj expr, MathObj var);
// a b = b a.
[[nodiscard]] bool ObjsCommute(MathObj a, MathObj b);
[[nodiscard]] bool AllCommute(MathObj x, MathObj obj);
[[nodiscard]] bool CommutesElementwise(MathObj x, MathObj obj);

} // namespace qv
