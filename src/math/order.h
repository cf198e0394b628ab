#pragma once

// The canonical order of the terms of sums and the factors of products. Each comparison
// answers before, after or no order; the comparisons are not antisymmetric (x and sqrt(y)
// each come "before" the other), so the order a list ends in is the one the sort procedure
// below gives, and that procedure is part of the order.

#include <cstdint>

#include "math/forward.h"

namespace qv {

struct TermList;
struct TermEntry;

// Comparison results. A sort exchanges two entries only on ORD_AFTER.
constexpr int32_t ORD_BEFORE = 1;
constexpr int32_t ORD_AFTER = 2;
constexpr int32_t ORD_EQUAL = 3;

using OrderFunction = int32_t (*)(MathObj a, MathObj b);

// How a sort orders the entries of a term list: empty entries first, then by value class
// (looked up once per entry and kept in it) when `classes` says so, then by `within`.
enum class ClassRule : uint8_t { NONE, LOWER_FIRST, HIGHER_FIRST };
struct EntryOrder {
    OrderFunction within = nullptr;
    ClassRule classes = ClassRule::NONE;
};

// Rank of the type, then differentials last among products, then the type's own rule.
[[nodiscard]] int32_t OrderCompare(MathObj a, MathObj b);
// The order of the factors of a product.
[[nodiscard]] int32_t FactorCompare(MathObj a, MathObj b);
[[nodiscard]] int32_t SumRankCompare(MathObj a, MathObj b);
[[nodiscard]] int32_t SumFactorCompare(MathObj a, MathObj b);
// The order of the terms of a sum.
[[nodiscard]] int32_t SumTermCompare(MathObj a, MathObj b);

// FactorCompare and SumTermCompare once the classes of a and b are known to be equal.
[[nodiscard]] int32_t FactorCompareSameClass(MathObj a, MathObj b);
[[nodiscard]] int32_t SumTermCompareSameClass(MathObj a, MathObj b);

// FactorCompare and SumTermCompare over term-list entries.
constexpr EntryOrder FACTOR_ORDER{&FactorCompareSameClass, ClassRule::LOWER_FIRST};
constexpr EntryOrder SUM_TERM_ORDER{&SumTermCompareSameClass, ClassRule::HIGHER_FIRST};

// Sorts entries [from, to) in place by the list's quicksort procedure. A range whose entries
// all hold identical objects gives every comparison one answer, so its permutation is
// applied directly, with one comparison instead of a quadratic number.
void SortTermList(TermList& list, int32_t from, int32_t to, const EntryOrder& order);
void SortTermList(TermList& list, int32_t from, int32_t to, OrderFunction compare);
// The entry's value class, looked up on first use and kept in the entry.
[[nodiscard]] int32_t EntryClass(TermEntry& entry);
// a and b have the same type, payload and children, recursively (stricter than SameObj: no
// tolerance on reals, no parentheses skipped), so every comparison treats them alike.
[[nodiscard]] bool IdenticalObjs(MathObj a, MathObj b);
// Constant factors to the front; factors that do not commute keep their places, and the
// runs between them are sorted.
void SortFactors(TermList& list);

} // namespace qv
