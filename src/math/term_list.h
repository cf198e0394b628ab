#pragma once

// Term lists: a sum or product flattened into entries of (rational number, object) and one
// numeric coefficient, sorted into the canonical order, merged and rebuilt. For a sum an
// entry's number is the term's coefficient and the list's coefficient the constant term;
// for a product the number is the factor's exponent and the coefficient the numeric factor.

#include <cstdint>
#include <vector>

#include "math/forward.h"
#include "math/type_chars.h"

namespace qv {

struct TermEntry {
    int32_t num = 0; // 0 marks an entry merged away
    int32_t den = 1;
    MathObj obj = nullptr;
    // A sum term's coefficient that left the exact numbers: the term is real * num/den * obj.
    // Kept out of obj, so that the term sorts and merges by obj alone.
    double real = 1;
    bool inexact = false;
    int32_t cls = -1; // the value class of obj, looked up once; -1 until then
    int32_t key = -1; // the entry's sort key while a sum is sorted; -1 when it has none
};

struct TermList {
    int32_t num = 0;
    int32_t den = 1;
    double real = 0;   // the coefficient once `exact` is cleared
    bool exact = true; // cleared for good on the first overflow or real constant
    std::vector<TermEntry> entries;
    TermList() = default;
    ~TermList();
    TermList(const TermList&) = delete;
    TermList& operator=(const TermList&) = delete;
    TermList(TermList&&) = delete;
    TermList& operator=(TermList&&) = delete;
    [[nodiscard]] int32_t count() const { return static_cast<int32_t>(entries.size()); }
};

// Rational numbers beyond this size are not split off a power or product.
constexpr int32_t MAX_SPLIT_RATIONAL = 49'999'999;

// What a term list is made of: the list's own type, the type that inverts an entry, and the
// type that carries an entry's number (a sum's term coefficient, a product's exponent).
struct TermListKind {
    char list = OBJ_SUM;
    char inverse = OBJ_NEG;
    char power = OBJ_PRODUCT;
};
constexpr TermListKind SUM_TERMS{OBJ_SUM, OBJ_NEG, OBJ_PRODUCT};
constexpr TermListKind PRODUCT_TERMS{OBJ_PRODUCT, OBJ_QUOTIENT, OBJ_POWER};

// Consumes obj.
void MakeTermList(TermList& list, MathObj obj, const TermListKind& kind);
[[nodiscard]] int32_t CountLeaves(MathObj obj, const TermListKind& kind);
void CollectTerms(TermList& list, MathObj x, const TermListKind& kind, int32_t s);
void AppTerm(TermList& list, MathObj x, const TermListKind& kind, int32_t s);
void AppConstant(TermList& list, MathObj x, const TermListKind& kind, int32_t s);
void AppTermRaw(TermList& list, int32_t num, int32_t den, MathObj obj);
void CombineTerms(TermList& list, const TermListKind& kind);
// Rebuild the object; the list's entries are handed over.
[[nodiscard]] MathObj BuildSum(TermList& list);
[[nodiscard]] MathObj BuildProduct(TermList& list);

// Simplify table entries.
[[nodiscard]] MathObj SimpSum(MathObj obj);
[[nodiscard]] MathObj SimpProduct(MathObj obj);
[[nodiscard]] MathObj SimpQuotient(MathObj obj);
// Flattens nested products and folds numbers into one coefficient, keeping the order.
[[nodiscard]] MathObj SimpOrderOnlyWorker(MathObj obj);

} // namespace qv
