#pragma once

// Text colour, style and background of comments, from the Edit menu's comment items and the
// comment context menu.

#include <cstdint>

#include "framework/colour.h"

namespace qv {

// The editor's colour code for (red, green, blue): three bits of red, three of green and two
// of blue.
[[nodiscard]] int32_t CommentColorCode(int32_t red, int32_t green, int32_t blue);
// The colour of the comment text: the edited comment's selection, or else every comment
// among the selected rows.
void SetCommentColor(int32_t red, int32_t green, int32_t blue);
// Stored style n for the edited comment's selection or the selected comments.
void SetCommentStyle(int32_t n);
// The background of the first selected comment row, or of the edited one.
void SetCommentBackground(int32_t red, int32_t green, int32_t blue);

// Item 19 of the text-colour menu: while a comment is edited and has a selection, the colour
// picker starts from the insertion colour and a confirmed choice colours the selection.
void ChooseCommentColor();
// Item 19 of the background menu: the picker starts from the insertion colour and a
// confirmed choice becomes the comment's background.
void ChooseCommentBackground();
// The 24-bit colour of an editor colour code (three bits of red and green, two of blue).
[[nodiscard]] oColor CommentCodeColour(uint8_t code);

struct MenuColour {
    int32_t red;
    int32_t green;
    int32_t blue;
};
// The colour of text- and background-colour menu item `item` (1..17); null for an item
// that names no colour.
[[nodiscard]] const MenuColour* CommentMenuColour(int32_t item);

} // namespace qv
