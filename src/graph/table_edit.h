#pragma once

// Editing a value table in the notebook: a click picks a header field or a value cell and
// puts the table's cell editor there; keys typed into the editor move between cells, append
// and delete value lines; the range header opens and closes with its button.

#include <cstdint>

#include "framework/zone.h"
#include "math/forward.h"
#include "notebook/selection.h"

namespace qv {

class Notebook;
class oWidget;

// Writes back any pending edit, then selects a cell for editing, or with TABLE_NO_CELL ends
// editing. The editor shows the cell's number with the displayed digits.
void TableSelectCell(MathObj table, int32_t cell);
// Writes the pending edit back and redraws the table when it changed.
void TableSync(MathObj table);
// Opens or closes the range header; ends any editing.
void TableToggleHeader(MathObj table, oWidget& pane);
// A press or drag on a table with its absolute box current: the header button, the four
// buttons of the open header and the cells. True when the table took it; `result` then names
// the editor (placed caret) or nothing.
bool TableClick(MathObj table, oPoint anchor, oPoint current, SelRec* result);
// Keys that are not part of a number typed into the cell editor (the key word is _curKey).
void TableCellText(const SelRec& entry);
// Delete and BackSpace on the cell editor's whole text.
void TableCellKey(const SelRec& entry);

// Kept over a click: when the click takes the selection out of a value cell whose text the
// user emptied, the cell is left holding the undefined value and shows "?", as moving to
// another cell leaves it. Until then its old value stays, for BackSpace to delete the line
// and Undo to bring it back whole.
class EmptiedCellLeave {
public:
    EmptiedCellLeave();
    ~EmptiedCellLeave();
    EmptiedCellLeave(const EmptiedCellLeave&) = delete;
    EmptiedCellLeave& operator=(const EmptiedCellLeave&) = delete;
    EmptiedCellLeave(EmptiedCellLeave&&) = delete;
    EmptiedCellLeave& operator=(EmptiedCellLeave&&) = delete;

private:
    Notebook* notebook = nullptr;
    MathObj table = nullptr;
};

} // namespace qv
