/*
 * Runs queued actions on dialogs from one-shot Xt timers, so they go on while the program sits in
 * a modal loop. WhenShown and its variants append a step to a shared list and start its timer.
 * StepTimerCB polls until the dialog shows and is ready, lets it draw, runs the action and wakes
 * the loop. EndSteps must close the test: it stops the timers, empties the list and tells whether
 * the required steps ran.
 */
#include "support/dialog_steps.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <string>
#include <utility>

#include <gtest/gtest.h>
// The X headers come after the test framework: their macros (None, Bool) are names to it.
#include <X11/Intrinsic.h>
#include <X11/Xlib.h>
#include <Xm/Xm.h>

#include "support/wait_bound.h"
#include "x11/app_context.h"
#include "x11/graphics.h"
#include "x11/resources.h"

namespace qv::test {
namespace {

struct DialogStep {
    int32_t dialogRid = 0;
    // Finds a dialog the interface file does not hold; empty for the dialog of `dialogRid`.
    std::function<Widget()> find;
    std::function<void(Widget)> act;
    // Looked for until then: a dialog a loaded machine shows late still gets its step.
    std::chrono::steady_clock::time_point giveUp = std::chrono::steady_clock::now() + WAIT_BOUND;
    int drawTurns = 3;
    bool required = true;
    // Also needed before the step acts; empty for none.
    std::function<bool()> ready;
    bool ran = false;
    XtIntervalId timer = 0;
};

// A deque, because timers hold pointers to its steps and a running action may append another:
// adding at the end moves none of them.
std::deque<DialogStep>& Steps() {
    static std::deque<DialogStep> steps;
    return steps;
}

constexpr unsigned long POLL_MS = 100;

void StepTimerCB(XtPointer client, XtIntervalId* /*id*/) {
    auto* step = static_cast<DialogStep*>(client);
    // An Xt timeout fires once, so its id is dead now; zero keeps EndSteps from removing it.
    // Further polls need a new timer.
    step->timer = 0;
    Widget dialog = step->find ? step->find() : ItemWidget(step->dialogRid);
    if (!Showing(dialog) || (step->ready && !step->ready())) {
        // Past the deadline no timer is set again and ran stays false, which EndSteps reports for
        // a required step. The deadline is not looked at while the dialog is ready, so a long draw
        // time may outlast it.
        if (std::chrono::steady_clock::now() < step->giveUp) {
            step->timer = XtAppAddTimeOut(xAppContext(), POLL_MS, &StepTimerCB, step);
        }
        return;
    }
    // Counts polls that find the dialog ready: with 3 turns the first two wait and the third acts.
    // XSync makes the server handle the pending drawing in between.
    if (--step->drawTurns > 0) {
        XSync(xgGraph.xoDisplay, False);
        step->timer = XtAppAddTimeOut(xAppContext(), POLL_MS, &StepTimerCB, step);
        return;
    }
    step->ran = true;
    step->act(dialog);
    // What the step did may have made the dialog again (asked under another window), so its
    // widget is looked up afresh.
    WakeUp(step->find ? step->find() : ItemWidget(step->dialogRid));
}

} // namespace

void WakeUp(Widget dialog) {
    Widget shell = dialog != nullptr ? XtParent(dialog) : nullptr;
    if (shell != nullptr && XtWindow(shell) != 0) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = XtWindow(shell);
        event.xclient.message_type = XInternAtom(xgGraph.xoDisplay, "QV_TEST_TURN", False);
        event.xclient.format = 32;
        // With an empty event mask the server delivers the event to the client that created the
        // window, whatever events it selected. The flush below sends it out of Xlib's buffer.
        XSendEvent(xgGraph.xoDisplay, XtWindow(shell), False, NoEventMask, &event);
    }
    XFlush(xgGraph.xoDisplay);
}

Widget ItemWidget(int32_t rid) {
    ResRecord* record = xResTableEntry(rid);
    return record != nullptr ? static_cast<Widget>(record->internal) : nullptr;
}

bool Showing(Widget widget) {
    // XtWindow is of use only for a realized widget, so this comes before the server is asked.
    // IsViewable also needs the ancestors mapped, so a dialog in an unmapped shell does not count.
    if (widget == nullptr || !XtIsManaged(widget) || !XtIsRealized(widget)) {
        return false;
    }
    XWindowAttributes attributes{};
    return XGetWindowAttributes(xgGraph.xoDisplay, XtWindow(widget), &attributes) != 0 &&
           attributes.map_state == IsViewable;
}

oPoint WidgetCentre(Widget widget) {
    Dimension width = 0;
    Dimension height = 0;
    XtVaGetValues(widget, XmNwidth, &width, XmNheight, &height, nullptr);
    Position x = 0;
    Position y = 0;
    XtTranslateCoords(widget, static_cast<Position>(width / 2), static_cast<Position>(height / 2),
                      &x, &y);
    return oPoint{x, y};
}

// Blocks until xdotool ends, at most about 15 seconds. The program handles the click only when its
// event loop runs again.
void ClickAt(oPoint point) {
    const std::string command = "timeout 15 xdotool mousemove " + std::to_string(point.x) + " " +
                                std::to_string(point.y) + " click 1";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

void WhenShown(int32_t dialogRid, std::function<void(Widget)> act, int drawMs) {
    DialogStep& step = Steps().emplace_back();
    step.dialogRid = dialogRid;
    step.act = std::move(act);
    // 300 ms gives 3 turns and 8000 ms gives 80; less than 100 ms still gives one, so the step
    // acts at the first poll that finds the dialog.
    step.drawTurns = std::max(1, drawMs / static_cast<int>(POLL_MS));
    step.timer = XtAppAddTimeOut(xAppContext(), POLL_MS, &StepTimerCB, &step);
}

void WhenShownWith(int32_t dialogRid, std::function<bool()> ready, std::function<void(Widget)> act,
                   int drawMs) {
    WhenShown(dialogRid, std::move(act), drawMs);
    // Setting this after the timer was started is in time: the callback runs from the event loop,
    // not before this returns.
    Steps().back().ready = std::move(ready);
}

void WhenFoundShown(std::function<Widget()> find, std::function<void(Widget)> act, int drawMs) {
    WhenShown(0, std::move(act), drawMs);
    Steps().back().find = std::move(find);
}

void PressButton(int32_t buttonRid) {
    Widget button = ItemWidget(buttonRid);
    ASSERT_NE(button, nullptr);
    // Runs the callbacks directly, with null call data and no X event. Within a step StepTimerCB
    // wakes the modal loop afterwards; elsewhere the caller needs WakeUp.
    XtCallCallbacks(button, XmNactivateCallback, nullptr);
}

void CloseIfStillShown(int32_t dialogRid, int32_t buttonRid, int afterMs) {
    WhenShown(
        dialogRid, [buttonRid](Widget /*dialog*/) { PressButton(buttonRid); }, afterMs);
    Steps().back().required = false;
}

// The step keeps the buttonName pointer, not a copy, so the text must live until the step has run
// or EndSteps is called.
void CloseFoundIfStillShown(std::function<Widget()> find, const char* buttonName, int afterMs) {
    WhenFoundShown(
        std::move(find),
        [buttonName](Widget dialog) {
            Widget button = XtNameToWidget(dialog, buttonName);
            ASSERT_NE(button, nullptr) << buttonName;
            XtCallCallbacks(button, XmNactivateCallback, nullptr);
        },
        afterMs);
    Steps().back().required = false;
}

// Each run queues its successor, so one unrun step is normally left waiting at the end; that is
// why it is not required.
void AnswerEachShowing(int32_t dialogRid, int32_t buttonRid) {
    WhenShown(dialogRid, [dialogRid, buttonRid](Widget /*dialog*/) {
        ClickAt(WidgetCentre(ItemWidget(buttonRid)));
        // The next showing is another step: this one has run.
        AnswerEachShowing(dialogRid, buttonRid);
    });
    Steps().back().required = false;
}

bool EndSteps() {
    bool allRan = true;
    for (DialogStep& step : Steps()) {
        // A timer left running would call StepTimerCB with a pointer to a step that the clear
        // below destroys.
        if (step.timer != 0) {
            XtRemoveTimeOut(step.timer);
        }
        allRan = allRan && (step.ran || !step.required);
    }
    Steps().clear();
    return allRan;
}

} // namespace qv::test
