#pragma once

// Which notebook window is in front once the front one has closed. Without a window manager
// nobody else tells: the program had no front window and the keyboard focus was on no window,
// so keys were lost and a question that came next could not be answered from the keyboard.

namespace qv {

class oWindow;

// The highest shown window on the screen that is not a floating one; null when none.
[[nodiscard]] oWindow* xTopShownWindow();

// When no window is in front (the front one has just closed), the highest shown one becomes the
// front window and takes the focus; while a question runs, the question keeps the focus.
void xFrontAfterClose();

} // namespace qv
