#pragma once

// Which notebook window is in front once the front one has closed. Without a window manager
// nobody else tells: the program had no front window and the keyboard focus was on no window,
// so keys were lost and a question that came next could not be answered from the keyboard.

#include <vector>

#include <X11/Xlib.h>

struct _WidgetRec; // NOLINT(bugprone-reserved-identifier): an X type

namespace qv {

class oWindow;

// The child of the root that holds `window`: the window itself, or the frame a window manager
// put around it; 0 when it is gone.
[[nodiscard]] Window xFrameOf(Display* display, Window window);

// Whether the shell's window is on the screen now (a round trip); false for a null shell or
// one not yet realized.
[[nodiscard]] bool xShellViewable(_WidgetRec* shell);

// The root's children, bottom first.
[[nodiscard]] std::vector<Window> xStackingOrder(Display* display);

// The highest shown window on the screen that is not a floating one; null when none.
[[nodiscard]] oWindow* xTopShownWindow();

// When no window is in front (the front one has just closed), the highest shown one becomes the
// front window and takes the focus; while a question runs, the question keeps the focus.
void xFrontAfterClose();

// Gives the keyboard focus back to the notebook window in front, once the last question has
// ended: the next key typed reaches it, not the screen's root (where nothing takes it without a
// window manager) nor the palette a window manager may hand it to. Nothing while a question
// runs, in the plug-in, or without a front window on the screen.
void xFocusFrontWindow();

} // namespace qv
