#pragma once

// The searched copy of the integral table, in which the symbol letters stand replaced by the
// notebook's built-in symbols, and the first-match search over it.

#include <array>
#include <cstdint>

#include "inttable/int_table.h"
#include "math/forward.h"

namespace qv {

// Slots 1 to 1354 copies of _intTable's with built-in symbols for the symbol letters; slot
// 1355 another variable of e. All null until made.
extern std::array<MathObj, INT_TABLE_MARKER + 1> _intTableSubst;

// The built-in symbol code a symbol letter stands for, or 0 for any other character.
[[nodiscard]] int32_t IntTableLetterCode(char letter) noexcept;

// Makes _intTableSubst from the built table: each letter's symbol is fetched once, in letter
// order (A to Z, then 1 to 5), which may ask the user to name it. The copy is made aside and
// installed only when complete; a failure leaves the previous copy as it was.
void FillIntTableSubst();
// Marks the copy to be made again before the next search (its symbols went away). The copy
// is marked whenever a declaration of a built-in symbol is freed, so that no search reads a
// freed declaration through it.
void MarkIntTableSubstStale() noexcept;
[[nodiscard]] bool IntTableSubstStale() noexcept;
// Before a search of the built table: makes the copy again when it is stale (this may ask
// for symbol names and throw as FillIntTableSubst does).
void PrepareIntTableSearch();
void FreeIntTableSubst() noexcept;

struct IntTableMatch {
    int32_t rule = 0;         // 0 when no rule matches
    MathObj result = nullptr; // owned by the caller
};

// The first rule, in number order, whose pattern matches the integral (borrowed) and whose
// instantiated result the search accepts (AcceptTableResult), with that result.
[[nodiscard]] IntTableMatch SearchIntTable(MathObj integral);

} // namespace qv
