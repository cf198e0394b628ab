#pragma once

// Building structure for a key or palette command at one selection entry: templates,
// matrices, names, digits, pattern letters, declared names, random numbers and statements
// derived from the selection.

#include <cstdint>

#include "notebook/selection.h"

namespace qv {

// Builds and places the structure for _curKey at the entry.
void InsertForKey(const SelRec& entry);

// The random pool: 16 values in 0..1 and the slot the next draw takes.
void MixRandomPool(uint8_t byte);
// Mixes 16 readings of the clock into the pool.
void SeedFromClock16();
// The next random value in 0..1; the slot it came from is stirred for the next draw.
[[nodiscard]] double NextRandomReal();

} // namespace qv
