#pragma once

// Expansion multiplies out: products over sums, integer powers of sums and products,
// quotients with sums on top, roots and absolute values of products, vector and matrix
// products element by element, and sums and products over an index term by term. Every
// operation takes ownership of the object passed in (also when it throws) and answers the
// object to use from then on.

#include <cstdint>

#include "math/forward.h"

namespace qv {

// Descent into children stops once this many expansions ran in one deep expansion.
constexpr int32_t EXPAND_DEPTH_LIMIT = 100;
// A power of a sum is expanded without asking while the exponent times the squared number of
// terms stays below this.
constexpr int32_t BIG_EXPAND_ESTIMATE = 76;

// NOLINTBEGIN(readability-identifier-naming,bugprone-reserved-identifier): established names
// Set while the children of every object are expanded as well.
extern bool _expandDeep;
// ExpandObj calls since the last deep expansion began.
extern int32_t _expandCount;
// A go-ahead given with "don't ask again", kept for the rest of the run.
extern uint8_t _bigExpandAnswer;
// NOLINTEND(readability-identifier-naming,bugprone-reserved-identifier)

// Every level, then simplified repeatedly.
[[nodiscard]] MathObj ExpandOne(MathObj obj);
// Only the object's own operation, between two repeated simplifications.
[[nodiscard]] MathObj MiniExpandOne(MathObj obj);
// One expansion of one object: the user's expand rules, then the type's entry.
[[nodiscard]] MathObj ExpandObj(MathObj obj);
// expr written out over the index of `iteration` (a summation for op '+', an index product
// for op '*'); null (expr still owned by the caller) when it cannot be.
[[nodiscard]] MathObj ExpandIteration(MathObj expr, MathObj iteration, char op);
// log or ln of a product: the sum of the function of each factor, provided every factor but
// the last is scalar and at most one factor may be negative (the others stay together under
// one logarithm); otherwise call unchanged.
[[nodiscard]] MathObj SplitLogOfProduct(MathObj call);

// The Expand and Mini-expand commands on every selection.
void ManipExpand();
void ManipMiniExpand();

} // namespace qv
