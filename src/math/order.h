#pragma once

// The canonical order of the terms of sums and the factors of products. Each comparison
// answers before, after or no order; the comparisons are not antisymmetric (x and sqrt(y)
// each come "before" the other), so the order a list ends in is the one the sort procedure
// below gives, and that procedure is part of the order.

#include <cstdint>

#include "math/forward.h"

namespace qv {

struct TermList;

// Comparison results. A sort exchanges two entries only on ORD_AFTER.
constexpr int32_t ORD_BEFORE = 1;
constexpr int32_t ORD_AFTER = 2;
constexpr int32_t ORD_EQUAL = 3;

using OrderFunction = int32_t (*)(MathObj a, MathObj b);

// Rank of the type, then differentials last among products, then the type's own rule.
[[nodiscard]] int32_t OrderCompare(MathObj a, MathObj b);
// The order of the factors of a product.
[[nodiscard]] int32_t FactorCompare(MathObj a, MathObj b);
[[nodiscard]] int32_t SumRankCompare(MathObj a, MathObj b);
[[nodiscard]] int32_t SumFactorCompare(MathObj a, MathObj b);
// The order of the terms of a sum.
[[nodiscard]] int32_t SumTermCompare(MathObj a, MathObj b);

// Sorts entries [from, to) in place by the list's quicksort procedure.
void SortTermList(TermList& list, int32_t from, int32_t to, OrderFunction compare);
// Constant factors to the front; factors that do not commute keep their places, and the
// runs between them are sorted.
void SortFactors(TermList& list);

} // namespace qv
