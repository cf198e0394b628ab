#pragma once

// The built-in table of indefinite integrals: slot n holds rule n, the integer 0 where n has
// no rule, and slot 1355 a variable of the built-in symbol e, the table's marker.

#include <array>
#include <cstdint>

#include "math/forward.h"

namespace qv {

constexpr int32_t INT_TABLE_LAST_RULE = 1354;
constexpr int32_t INT_TABLE_MARKER = 1355;

// Slots 1 to 1355 (slot 0 unused); owned by the table once built.
extern std::array<MathObj, INT_TABLE_MARKER + 1> _intTable;
extern bool _intTableBuilt;

// Fills _intTable from the block builders, each rule's pattern stored as an integral over one
// flat product of its factors. A failure while building (out of memory, the naming of e
// cancelled at the marker) frees what was built and leaves the table unbuilt. Does nothing
// once the table is built.
void BuildIntTable();
// Frees the table and its searched copy and marks it unbuilt (at program end, and between
// tests).
void FreeIntTable() noexcept;

// The integral over one flat product of the factors of a chain (f1·(f2·(… ·(E·x)))): the
// factors that are no products, left to right, moved out of `integrand`, which is consumed.
// An integrand that is no product is returned as it is.
[[nodiscard]] MathObj FlattenChain(MathObj integrand);

} // namespace qv
