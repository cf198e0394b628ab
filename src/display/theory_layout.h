#pragma once

// Stacking the rows of a theory for the display, kept per theory so that an edit lays out only
// the rows it changed and moves the rows below them.

#include <cstdint>

#include "framework/zone.h"
#include "math/forward.h"

namespace qv {

// The box rows are laid out into: left and top on entry; right, bottom and baseline on exit.
struct RowsBox {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    int32_t baseline = 0;
};
// Lays the visible rows out one line under another, continuation rows beside the row they
// continue; rows under a collapsed row are hidden.
void LayoutTheoryRows(MathObj theory, RowsBox& box);
// The stacking is kept per theory, so that after an edit only the rows marked unlaid are
// laid out again and the rows below them moved. What marks them:
// A row's own layout was cleared (it or something in it changed).
void NoteRowUnlaid(MathObj row);
// The theory's rows must all be laid out again.
void NoteTheoryUnlaid(MathObj theory);
// A row slot of the theory now holds another row (or none).
void NoteRowSlotChanged(MathObj theory, int32_t index);
// The theory is freed; every theory must be laid out again (fonts or sizes changed).
void ForgetRowLayout(MathObj theory) noexcept;
void ForgetRowLayouts() noexcept;
// Rows the stacking has laid out (each call of SizeObj for a row); for tests.
[[nodiscard]] uint64_t TheoryRowsLaidOut() noexcept;
// Draws every row that is not hidden through the display, then puts the port's colours
// back as they were.
void DrawTheoryRows(MathObj theory);
// Marks for redrawing, in the current port when it is a pane, the boxes of the visible
// rows whose absolute boxes meet the zone.
void InvalidateTheoryRows(const oZone& zone, MathObj theory);

} // namespace qv
