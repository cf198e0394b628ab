#pragma once

// The FFT and inverse FFT commands of the table menu: each selected value table gets a new
// table of its transform, inserted right after it and selected.

#include <cstdint>

#include "math/forward.h"

namespace qv {

// sign +1 transforms, -1 transforms back. Throws 66353 at the first selected entry that is
// not in a value table; the tables made before it stay.
void TableFFT(int32_t sign);
// Inserts `table` after `source`, one level deeper, and selects and reveals it.
void InsertDerivedTable(MathObj table, MathObj source);

} // namespace qv
