#pragma once

// The list of the server's font families that the font dialogs choose from.

#include <cstdint>
#include <string_view>

namespace qv {

class oListBox;

// Rows are the dialog font's line height and this much more.
constexpr int32_t FONT_ROW_PADDING = 6;
// Where a family's name starts in its row.
constexpr int32_t FONT_ROW_INSET = 3;

// The list box of list item `rid` with one row per font family and the family `family`
// selected (none when it is not one of them). Null (logged) when the item has no widget.
[[nodiscard]] oListBox* xGetFontListBox(int32_t rid, std::string_view family);
// Draws the display name of family `row`; a row without a family draws nothing.
void xDrawFontListRow(oListBox* list, int32_t row);

} // namespace qv
