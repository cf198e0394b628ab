#pragma once

// List boxes: dialog lists whose rows the program draws, with a vertical scroll bar. Rows lie
// top to bottom, row i at y = i x rowHeight - scrollOffset in the view; the list box is made
// on first use and kept in the item widget's user data.

#include <cstdint>

#include "x11/pane.h"

namespace qv {

class oListBox;
class InternalListBoxPort;

// Draws row `row` of the list; the port is set up so that the row spans 0 .. rowHeight.
using ListRowDrawer = void (*)(oListBox* list, int32_t row);

// Text rows are the font's height and this much more.
constexpr int32_t LIST_ROW_PADDING = 6;

class oListBox : public oWidget {
public:
    oListBox() = default;
    ~oListBox() override;
    oListBox(const oListBox&) = delete;
    oListBox& operator=(const oListBox&) = delete;
    oListBox(oListBox&&) = delete;
    oListBox& operator=(oListBox&&) = delete;

    // Redraws the visible rows.
    void refresh();
    // A new row count clears the selection; nothing is redrawn.
    void setRowCount(int32_t count);
    // Selects the row and scrolls it into view.
    void select(int32_t row);
    [[nodiscard]] int32_t getSelection() const { return selectedRow; }
    [[nodiscard]] InternalListBoxPort* listPort() const;

    int32_t itemRid = 0;
    int32_t rowCount = 0;
    ListRowDrawer fillRow = nullptr;
    // -1 for none.
    int32_t selectedRow = -1;
};

// The list box of list item `rid`: kept when it has the same row count and drawer (only the
// selection moves), otherwise made anew. Null (logged) when the item has no widget.
[[nodiscard]] oListBox* xGetListBox(int32_t rid, int32_t count, int32_t selected, int32_t rowHeight,
                                    ListRowDrawer fill);

// The scroll arithmetic of a list box view.
struct ListView {
    int32_t rowCount = 0;
    int32_t rowHeight = 0;
    int32_t viewHeight = 0;
    int32_t scrollOffset = 0;
};
// The row under y of the view.
[[nodiscard]] int32_t xListRowAt(const ListView& view, int32_t y);
// The new scroll offset for a bar value: unchanged when it moves by less than a row, else by
// whole rows toward it.
[[nodiscard]] int32_t xListScrollOffsetFor(const ListView& view, int32_t value);
// The bar value that shows `row`, or -1 when the row is already fully visible.
[[nodiscard]] int32_t xListValueShowing(const ListView& view, int32_t row, int32_t slider);

} // namespace qv
