#pragma once

// Input routing: the Xt callbacks and event handlers of window ports turn exposes into
// redraws, size changes into parentResized, focus into activation, key presses into key
// codes for the front window's content and button presses into clicks through the pane tree.
// They also keep the pointer cursor in step and implement context help.

#include <cstdint>

#include "framework/zone.h"
#include "x11/context_help.h"

struct _WidgetRec; // NOLINT(bugprone-reserved-identifier): an X type
union _XEvent;     // NOLINT(bugprone-reserved-identifier): an X type

namespace qv {

class oWindow;
class InternalWidgetPort;
class InternalWindowPort;

// Set when a window gets the focus; the next button press checks whether it raised it.
extern uint8_t _focusJustArrived;
// The last button press completed a double click / was with button 3.
extern uint8_t _doubleClick;
extern uint8_t _rightButtonClick;
// Help text id the content answered for a context-help click.
extern int32_t _helpTopicId;
// The cursor kind last set for the front window; -1 forces the next update to set one.
extern int32_t _lastCursorKind;

// The pixels a notch of the mouse wheel scrolls a notebook: three lines.
[[nodiscard]] int32_t WheelNotchPixels();

// The callbacks of a window: buttons, expose, resize, focus, keys and visibility.
void xRegisterWindowCallbacks(InternalWindowPort* port);
// The callbacks of a dialog item or list box drawn by the program: buttons and expose.
void xRegisterItemCallbacks(InternalWidgetPort* port);
// The window manager's close of a shell.
void xAddDeleteWindowCallback(_WidgetRec* shell, InternalWindowPort* port);

// The button press whose click is being handled, or null outside one: a popup menu posted
// from a click takes the press's time, so the click's release leaves it posted.
[[nodiscard]] const _XEvent* xPressBeingHandled();

// Draws again what the exposures waiting in the queue uncovered, and handles nothing else:
// a window uncovered while the program is busy with steps of its own (a lesson's
// demonstration) is drawn at once, and no key or click is taken early. Under a window manager
// a closed dialog's frame goes some moments later, so its exposures come during those steps.
void xDrawExposedWindows();

// Sets the front window's pointer cursor for what lies under the pointer; answers the
// content's help id. The server is asked where the pointer is only when it may have moved
// since the last look (xCursorMayHaveChanged), and the content is asked again only when the
// pointer moved or something may have changed under it (either call).
int32_t xUpdateCursor(oWindow* window);
// Input that may have moved the pointer (or anything unknown) came: the next look asks the
// server where it is, and the content what lies there.
void xCursorMayHaveChanged() noexcept;
// Drawing, idle work or a key may have changed what lies under the pointer, which has not
// moved: the next look asks the content again at the pointer's known place.
void xCursorShapeMayHaveChanged() noexcept;
// The pointer has not moved since the last look without an event saying so (a motion hint).
[[nodiscard]] bool xCursorLookIsCurrent() noexcept;
// The times xUpdateCursor asked the content (for tests).
[[nodiscard]] uint64_t xCursorTests() noexcept;
// A click while context help is on: shows the help text of what lies under the point.
void xContextHelpClick(oWindow* window, oPoint point);
// Puts the text of _helpTopicId into the context-help dialog's label.
void xShowContextHelpText();

} // namespace qv
