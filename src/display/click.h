#pragma once

// Hit testing of presses and drags in a laid-out notebook: two points (where the button
// went down and where the pointer is now) become one selection entry, the smallest object
// whose box holds both with a position that covers both.

#include <cstdint>

#include "framework/zone.h"
#include "math/forward.h"
#include "notebook/selection.h"

namespace qv {

// Clears the current box and tests the root. True when something was hit; the result's
// object may still be null (hit, but nothing to select).
bool ClickObj(MathObj root, oPoint anchor, oPoint current, SelRec* result);
// The recursive step, with M[15..18] holding the parent's absolute box; leaves it so.
bool ClickTest(MathObj obj, oPoint anchor, oPoint current, SelRec* result);

// Offset of boundary i (between characters or terms) from the object's left edge.
using BoundaryFn = int32_t (*)(MathObj obj, int32_t i);
// The character or child run two points cover inside obj, whose left edge is `left`; with
// tryChildren a hit inside child i wins.
void ClickCharRange(int32_t left, int32_t count, MathObj obj, oPoint anchor, oPoint current,
                    SelRec* result, BoundaryFn boundary, bool tryChildren);
// The common end of row handlers: selects the row for a press in its left margin (or
// anywhere with `always`); a double click in the margin collapses or expands its group.
void RowClick(MathObj row, oPoint anchor, oPoint current, SelRec* result, bool always);

[[nodiscard]] int32_t TermBoundaryX(MathObj obj, int32_t i);
[[nodiscard]] int32_t VariableBoundaryX(MathObj obj, int32_t i);
[[nodiscard]] int32_t RealBoundaryX(MathObj obj, int32_t i);
[[nodiscard]] int32_t IntegerBoundaryX(MathObj obj, int32_t i);
[[nodiscard]] int32_t NumberBoundaryX(MathObj obj, int32_t i);
[[nodiscard]] int32_t NameBoundaryX(MathObj obj, int32_t i);

} // namespace qv
