#pragma once

// What the user does while the program runs a dialog of its own: the program is inside the
// dialog's modal loop, so each step runs from a timer of that loop. A step waits until its
// dialog is shown, gives it a little time to draw, then acts on it (presses, clicks with
// xdotool, screenshots). X tests only.

#include <cstdint>
#include <functional>
#include <string>

#include "framework/zone.h"

struct _WidgetRec; // NOLINT(bugprone-reserved-identifier): an X type

namespace qv::test {

// The widget of a dialog or item of the interface file, once it was made; null before.
[[nodiscard]] _WidgetRec* ItemWidget(int32_t rid);
// Managed, realized and mapped.
[[nodiscard]] bool Showing(_WidgetRec* widget);
// The centre of a widget on the screen.
[[nodiscard]] oPoint WidgetCentre(_WidgetRec* widget);
// A click of the first button at a point of the screen, sent to the server.
void ClickAt(oPoint point);

// `act` runs once the dialog of `dialogRid` is shown and has had `drawMs` to draw. Steps are
// polled every 100 ms up to the bound of every wait.
void WhenShown(int32_t dialogRid, std::function<void(_WidgetRec* dialog)> act, int drawMs = 300);
// The same, once `ready` also holds: a dialog asked again at once may never be seen gone, so
// its next showing is told by what it shows.
void WhenShownWith(int32_t dialogRid, std::function<bool()> ready,
                   std::function<void(_WidgetRec* dialog)> act, int drawMs = 300);
// The same for a dialog the interface file does not hold (the Save Changes question), which
// `find` answers once it was made; null before.
void WhenFoundShown(std::function<_WidgetRec*()> find, std::function<void(_WidgetRec* dialog)> act,
                    int drawMs = 300);
// A step that presses `buttonRid` of a dialog still shown after `afterMs`: a test whose
// clicks were lost then fails instead of waiting for ever. It need not run.
void CloseIfStillShown(int32_t dialogRid, int32_t buttonRid, int afterMs = 8000);
// The same for a dialog that `find` answers, by the name of its button.
void CloseFoundIfStillShown(std::function<_WidgetRec*()> find, const char* buttonName,
                            int afterMs = 8000);
// Clicks `buttonRid` at every showing of the dialog, however often the program asks it,
// until the steps end. It need not run.
void AnswerEachShowing(int32_t dialogRid, int32_t buttonRid);
// A modal loop looks at a result set by a callback only after its next event: one is sent
// to the dialog's shell.
void WakeUp(_WidgetRec* dialog);
// Presses a button of the running dialog as its callback would be called.
void PressButton(int32_t buttonRid);
// Ends the steps' timers; false when a required step's dialog never came.
bool EndSteps();

} // namespace qv::test
