// Every press and key the program dispatches passes the input gate, installed with the
// graphics at start-up; with no question running the gate hands each one on untouched.

#include <vector>

#include <gtest/gtest.h>
// The X headers come after the test framework: their macros (None, Bool) are names to it.
#include <X11/Intrinsic.h>
#include <X11/Shell.h>
#include <X11/StringDefs.h>
#include <X11/keysym.h>

#include "support/app_display.h"
#include "x11/app_context.h"
#include "x11/graphics.h"
#include "x11/input_gate.h"
#include "x11/question_hold.h"
#include "x11/window_port.h"

namespace qv {
namespace {

std::vector<XKeyEvent> received;

void KeyEH(Widget /*w*/, XtPointer /*client*/, XEvent* event, Boolean* /*go*/) {
    received.push_back(event->xkey);
}

TEST(InputGate, WithNoQuestionEveryKeyIsHandedOnUntouched) {
    ASSERT_TRUE(test::openAppDisplay()) << "no X display";
    ASSERT_EQ(QuestionHold::innermost, nullptr);
    Widget shell = XtVaAppCreateShell("gateTest", "GateTest", topLevelShellWidgetClass, xDisplay(),
                                      XtNwidth, 50, XtNheight, 50, nullptr);
    XtRealizeWidget(shell);
    XtAddEventHandler(shell, KeyPressMask | KeyReleaseMask, False, KeyEH, nullptr);
    received.clear();
    const unsigned long before = xInputGatePassed();
    std::vector<XKeyEvent> sent;
    const KeySym symbols[] = {XK_a, XK_Escape, XK_Return, XK_z};
    const unsigned states[] = {0, ShiftMask, ControlMask};
    for (KeySym symbol : symbols) {
        for (unsigned state : states) {
            for (int type : {KeyPress, KeyRelease}) {
                XEvent event{};
                event.xkey.type = type;
                event.xkey.display = XtDisplay(shell);
                event.xkey.window = XtWindow(shell);
                event.xkey.root = DefaultRootWindow(XtDisplay(shell));
                event.xkey.time = static_cast<Time>(sent.size() + 1);
                event.xkey.state = state;
                event.xkey.keycode = XKeysymToKeycode(XtDisplay(shell), symbol);
                event.xkey.same_screen = True;
                sent.push_back(event.xkey);
                XtDispatchEvent(&event);
            }
        }
    }
    EXPECT_EQ(xInputGatePassed() - before, sent.size()) << "a key went round the gate";
    ASSERT_EQ(received.size(), sent.size());
    for (size_t i = 0; i < sent.size(); ++i) {
        EXPECT_EQ(received[i].type, sent[i].type) << i;
        EXPECT_EQ(received[i].keycode, sent[i].keycode) << i;
        EXPECT_EQ(received[i].state, sent[i].state) << i;
        EXPECT_EQ(received[i].time, sent[i].time) << i;
        EXPECT_EQ(received[i].window, sent[i].window) << i;
    }
    XtDestroyWidget(shell);
}

} // namespace
} // namespace qv
