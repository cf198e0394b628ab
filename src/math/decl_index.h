#pragma once

// Declarations found by name without reading every row: per theory, each declared name maps
// to the declaration rows that may hold it. An index is made from the theory's rows the first
// time a name is looked up there, then kept by the store: every declaration linked into an
// indexed theory, and every name linked into or written in a declaration, is noted. Entries
// that no longer hold (the row left, was renamed or freed) are dropped when they are met, so
// an entry is always checked against the row before it answers.

#include <cstdint>
#include <string_view>

#include "math/forward.h"

namespace qv {

// The first declaration of `text` among theory's own rows, in row order; null when none.
[[nodiscard]] MathObj IndexedDeclIn(MathObj theory, std::string_view text);

// Called by the store each time child is linked into parent's slot.
void NoteLinkForDeclIndex(MathObj parent, MathObj child);
// Called when a declared name is written in place (renamed, or a variable turned back).
void NoteNameWritten(MathObj name);
// Called when a theory is freed: its handle may hold another theory next.
void ForgetDeclIndex(MathObj theory) noexcept;

// What the lookups cost: lookups made, and rows read to answer them (rows read to make an
// index included).
struct DeclLookupCounts {
    uint64_t lookups = 0;
    uint64_t rowsVisited = 0;
};
[[nodiscard]] DeclLookupCounts DeclLookupCountsSoFar() noexcept;

} // namespace qv
