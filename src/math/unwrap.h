#pragma once

// How each operator around a selected part of a relation is undone on the relation's other
// side, one level at a time, for isolating the part: the number of cases a level splits
// into and, for each case, the new frontier, the new other side and whether the relation's
// sense reverses. The sign and parity analysis the rules rely on lives here too.

#include <cstdint>

#include "math/forward.h"
#include "math/store.h"

namespace qv {

// Bits of the values an expression can take.
constexpr int32_t SIGN_POSITIVE = 1;
constexpr int32_t SIGN_ZERO = 2;
constexpr int32_t SIGN_NEGATIVE = 4;
constexpr int32_t SIGN_NON_REAL = 8;
constexpr int32_t SIGN_UNKNOWN = 0x3F;
// Classes of an exponent.
constexpr int32_t PARITY_OTHER_CONSTANT = 1;
constexpr int32_t PARITY_ODD = 16;
constexpr int32_t PARITY_EVEN = 64;
constexpr int32_t PARITY_VARIABLE = 256;

[[nodiscard]] int32_t SignSet(MathObj obj);
[[nodiscard]] int32_t ExponentParity(MathObj exponent);
// < and > swap, <= and >= swap; = stays.
[[nodiscard]] char FlipRelationChar(char relation);

// The number of cases peeling frontier f (whose child a holds the selection) splits into
// for the relation f R q; 0 when f cannot be peeled there.
[[nodiscard]] int32_t UnwrapCount(MathObj f, MathObj q, int32_t a, char relation);

// Whether f R q can hold for no value of f's part on the path a: an even root (square root,
// root of even index, power with an even root in its exponent), an even power of an odd root
// (x^(2/3)) or an absolute value equal to a negative other side (a negative number, or an
// expression the knowledge keeps below 0 such as -y^2 - 1), or such a side compared with an
// other side that may be negative.
// Squaring such a side would give roots the relation does not have. Likewise an equation
// f = q with q a number outside the values of f, where f is an inverse function (arcsin x = 2),
// a root or a power with an exponent between -1 and 1 (x^(2/3) = -4): undoing f would make up
// a root.
[[nodiscard]] bool UnwrapRuledOut(MathObj f, MathObj q, int32_t a, char relation);

struct UnwrapResult {
    OwnedObj frontier;    // the part still to peel
    OwnedObj other;       // the undone other side
    OwnedObj conjunction; // set instead when the relation became two relations
    bool reverse = false; // the relation's sense reverses
};
// Case k of peeling f R q. The inputs are borrowed; the result holds new objects.
[[nodiscard]] UnwrapResult UnwrapApply(MathObj f, MathObj q, int32_t a, char relation, int32_t k);

// The condition row of case k of a product or a quotient (the cofactor compared with 0),
// which the caller inserts as the case's first row; null for other types. The reverse flag
// says whether the relation's sense reverses in that case.
struct UnwrapCondition {
    OwnedObj condition;
    bool reverse = false;
};
[[nodiscard]] UnwrapCondition UnwrapCaseCondition(MathObj f, MathObj q, int32_t a, char relation,
                                                  int32_t k);

// Both x and x^2 selected in one sum (terms squareTerm and linearTerm) set equal to q: case
// k of the two roots of the quadratic. Null parts when the terms do not fit.
[[nodiscard]] UnwrapResult QuadraticUnwrap(MathObj sum, int32_t squareTerm, int32_t linearTerm,
                                           MathObj x, MathObj q, int32_t k);
// |u| as the target: u in case 0, -u in case 1; the other side stays.
[[nodiscard]] UnwrapResult AbsUnwrap(MathObj f, MathObj q, int32_t k);

} // namespace qv
