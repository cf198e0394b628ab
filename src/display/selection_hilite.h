#pragma once

// The rectangles that show selection entries, the caret lines of insertion points and the
// hit test on the shown highlight. ShowSelection (highlight.h) draws through these.

#include <vector>

#include "framework/zone.h"
#include "math/forward.h"
#include "notebook/selection.h"
#include "x11/region.h"

namespace qv {

// The caret lines of the shown selection, toggled in one after another: a line listed twice
// is not there. Inverting each listed line shows the caret.
extern std::vector<oZone> _caretLines;
// The caret lines are drawn inverted now.
extern bool _caretOn;

// Makes _curPort the drawing port and shows or hides every entry of the current selection.
void HiliteSelection();
// Inverts the entry's rectangle, or toggles its caret line.
void HiliteSelEntry(const SelRec& entry);
// The rectangle of (obj, position), absolute; false when the position has none.
bool ObjHiliteRect(MathObj obj, SelPos position, oZone* rect);
// The first entry, in list order, whose rectangle holds the point.
bool HitSelection(oPoint point, oZone* rect, MathObj* obj);
// The rectangles of every entry, toggled into a new region one after another.
[[nodiscard]] RegionPtr SelectionRegion();
// Inverts the caret lines and flips _caretOn (with a port and caret lines only).
void ToggleCaret();
// Toggles the line in the caret lines, with the caret shown again afterwards.
void ShowCaretLine(const oZone& line);
// The caret operation of the blink timer.
void BlinkCaret();

} // namespace qv
