#pragma once

// Pointer cursors, made once at start-up from the X cursor font.

#include <cstdint>

namespace qv {

// Cursor kinds a content pane may answer from adjustCursor; any other kind shows the normal
// cursor.
constexpr int32_t CURSOR_KIND_HAND = 5;
constexpr int32_t CURSOR_KIND_MOVE = 6;
constexpr int32_t CURSOR_KIND_PENCIL = 7;
constexpr int32_t CURSOR_KIND_PENCIL_2 = 8;

void xInitCursors();
[[nodiscard]] unsigned long xNormalCursor();
[[nodiscard]] unsigned long xContextHelpCursor();
// The cursor of a kind (the normal cursor outside 5..8).
[[nodiscard]] unsigned long xCursorForKind(int32_t kind);

} // namespace qv
