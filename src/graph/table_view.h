#pragma once

// Value-table rows in the notebook: the title line (icon, "Table of" and the heading), the
// mini graph of the values and the button that opens the range header; with the header open,
// the export, import, copy and paste buttons, the domain, points and range lines and one line
// per value. The cell being edited shows the table's cell editor instead of its number.

#include <cstdint>

#include "framework/zone.h"
#include "math/forward.h"

namespace qv {

// Where everything of a table lies, relative to the table's top left, at the display's
// metrics. Drawing, clicking and the placing of the cell editor all read it.
struct TableLayout {
    int32_t lineHeight = 0;
    int32_t margin = 0;
    int32_t titleWidth = 0;
    int32_t headerHeight = 0;
    // The math axis of the title line.
    int32_t titleAxis = 0;
    oZone icon;
    oZone miniGraph;
    oZone toggle;
    int32_t width = 0;
    int32_t height = 0;
    // With the range header open.
    oZone buttons;
    int32_t headerTop = 0;
    int32_t fieldLeft = 0;
    int32_t throughWidth = 0;
    int32_t valueColumn = 0;
    int32_t argumentLeft = 0;
    int32_t valueLeft = 0;
    int32_t ruleY = 0;
    int32_t rowsTop = 0;
};

// Measures the table: its layout fields, the minimum and maximum of its finite values, the
// heading laid out and placed, the cell editor placed at the selected cell (hidden without
// one). Height, width and baseline of the row.
struct TableSize {
    int32_t height = 0;
    int32_t width = 0;
    int32_t baseline = 0;
};
TableSize SizeTable(MathObj table);
// The layout of a table SizeTable measured.
[[nodiscard]] TableLayout TableLayoutOf(MathObj table);
// Draws the table at the current absolute box: only the value lines that meet the area being
// drawn.
void DrawTable(MathObj table);
// The bars of the values in the mini graph's zone (absolute), framed.
void TableMiniGraph(MathObj table, const oZone& zone);
// The rectangle of a cell (a header field or a value slot), relative to the table.
[[nodiscard]] oZone TableCellRect(MathObj table, int32_t cell);
// Lays the cell editor out and puts it into its cell; hides it when no cell is selected.
void PlaceCellEditor(MathObj table);

} // namespace qv
