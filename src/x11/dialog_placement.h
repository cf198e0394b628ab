#pragma once

// Where a dialog appears. A window manager may place dialogs itself; without one a dialog
// would stay where the toolkit made it, at the screen's corner, so each dialog is put at the
// centre of the window it belongs to, or of the screen when that window is not shown.

#include <cstdint>

struct _WidgetRec; // NOLINT(bugprone-reserved-identifier): an X type

namespace qv {

struct ScreenRect {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;

    bool operator==(const ScreenRect&) const = default;
};

// The rectangle of a width x height dialog centred on `parent`, moved onto `screen` so that
// its top left corner and as much of it as fits stay visible.
[[nodiscard]] ScreenRect xCentredPlacement(const ScreenRect& parent, int32_t width, int32_t height,
                                           const ScreenRect& screen);

// Makes `dialog` (a dialog's box, child of its dialog shell) come up centred each time it is
// shown: over the shell's parent when that is on the screen, else over the screen.
void xCentreWhenShown(_WidgetRec* dialog);

// The file dialog opens at least this large, so folder and file names are not cut.
constexpr int32_t FILE_DIALOG_MIN_WIDTH = 560;
constexpr int32_t FILE_DIALOG_MIN_HEIGHT = 420;

} // namespace qv
