/*
 * Exercises the X11 dialog helpers on a real display: pop-up fields, the colour picker, the splash
 * window and context help. The fixture opens the application's display before each test.
 * xPickColor returns only once its picker is answered, so that test first arms a timer with
 * later(), and the timer works the widgets from inside the picker's loop. The context help test
 * scripts the answer of the help dialog instead, and clicks through the window's port.
 */
#include <functional>
#include <string>

#include <gtest/gtest.h>
// The X headers come after the test framework: their macros (None, Bool) are names to it.
#include <X11/Intrinsic.h>
#include <X11/Xlib.h>
#include <Xm/Scale.h>
#include <Xm/Xm.h>

#include "app/start_up.h"
#include "framework/colour.h"
#include "framework/owned.h"
#include "gen/rids.h"
#include "support/app_display.h"
#include "support/scripted_answers.h"
#include "x11/app_context.h"
#include "x11/colour_picker.h"
#include "x11/dialog.h"
#include "x11/graphics.h"
#include "x11/input.h"
#include "x11/pane.h"
#include "x11/popup_field.h"
#include "x11/resources.h"
#include "x11/splash.h"
#include "x11/window.h"
#include "x11/window_port.h"

namespace qv {
namespace {

class DialogSupport : public ::testing::Test {
protected:
    // A fatal failure in SetUp makes the framework skip the test body, so no test touches X
    // without a display.
    void SetUp() override { ASSERT_TRUE(test::openAppDisplay()) << "no X display"; }
};

TEST_F(DialogSupport, PopupFieldsMapValuesAndEntries) {
    PopupField field;
    field.zone = {5, 5, 50, 20, 3, 4};
    ASSERT_NE(xPopupFieldInit(field, rid_LinestyleMenu, 2), nullptr);
    EXPECT_EQ(field.entryRid, rid_LinestyleHeavy);
    // Initialising clears the first five members of the zone and keeps the last one, 4.
    EXPECT_EQ(field.zone, (oZone{0, 0, 0, 0, 0, 4}));
    (void)xPopupFieldInitItem(field, rid_LinestyleMenu, rid_LinestyleDotted);
    EXPECT_EQ(field.value, 3);
    // Values and entries outside the table.
    EXPECT_EQ(xPopupItemForValue(rid_LinestyleMenu, 999), 0);
    EXPECT_EQ(xPopupValueOfItem(rid_LinestyleMenu, rid_LinestyleMenu + 1000), 0);
    const char* text = xPopupItemText(rid_LinestyleDotted);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "Dotted");
    // The text is kept: the same pointer comes back.
    EXPECT_EQ(xPopupItemText(rid_LinestyleDotted), text);
}

TEST_F(DialogSupport, PopupEntryCallbackReadsItsIntegerTag) {
    int entry = rid_LinestyleHeavy;
    xPopupClickedCB(nullptr, &entry, nullptr);
    EXPECT_EQ(_popupChoice, rid_LinestyleHeavy);
    _popupChoice = 0;
}

// Runs `act` once after `ms` milliseconds, inside whatever loop is running then.
void later(unsigned long ms, std::function<void()> act) {
    // There is one slot: a second call before the first timer fires would replace the waiting
    // action. The slot is static because the timer callback captures nothing and so can be passed
    // as a plain function pointer.
    static std::function<void()> pending;
    pending = std::move(act);
    XtAppAddTimeOut(
        xAppContext(), ms,
        [](XtPointer, XtIntervalId*) {
            // The action is moved out before it runs, so it may itself call later() and fill the
            // slot again.
            std::function<void()> run = std::move(pending);
            run();
        },
        nullptr);
}

Widget childNamed(const char* name) {
    return XtNameToWidget(xDialogParentShell(), name);
}

TEST_F(DialogSupport, ColourPickerConfirmsOrKeepsTheColour) {
    struct Case {
        const char* name = nullptr;
        const char* button = nullptr;
        bool confirmed = false;
        oColor expected;
    };
    // Only red is moved, from 10 to 200. The fourth member, 77, must survive both answers, as the
    // picker has no part in it here.
    const Case cases[] = {
        {"OK takes the scales", "*ColorSelectionOK", true, {200, 20, 30, 77}},
        {"Cancel keeps the colour", "*ColorSelectionCancel", false, {10, 20, 30, 77}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        oColor colour{10, 20, 30, 77};
        later(300, [&c] {
            Widget red = childNamed("*ColorSelectionRed");
            Widget button = childNamed(c.button);
            // Without its widgets the picker could not be answered and xPickColor would keep
            // waiting, so the cancel callback is called directly to end the loop after the failure
            // is noted.
            if (red == nullptr || button == nullptr) {
                ADD_FAILURE() << "picker widgets not found";
                int cancel = 2;
                xColorSelectionCB(nullptr, &cancel, nullptr);
                return;
            }
            int value = 0;
            XmScaleGetValue(red, &value);
            EXPECT_EQ(value, 10);
            XmScaleSetValue(red, 200);
            // XmScaleSetValue moves the slider without running the value-changed callbacks, so
            // they are called by hand.
            XtCallCallbacks(red, XmNvalueChangedCallback, nullptr);
            XtCallCallbacks(button, XmNactivateCallback, nullptr);
        });
        EXPECT_EQ(xPickColor("colour", colour), c.confirmed);
        EXPECT_EQ(colour, c.expected);
    }
}

TEST_F(DialogSupport, SplashIsCentredAndClosesOnce) {
    xShowSplash(0x150001);
    xRealizeSplash();
    Widget shell = xSplashShell();
    ASSERT_NE(shell, nullptr);
    XSync(xgGraph.xoDisplay, False);
    XWindowAttributes attributes{};
    ASSERT_NE(XGetWindowAttributes(xgGraph.xoDisplay, XtWindow(shell), &attributes), 0);
    EXPECT_EQ(attributes.width, 501);
    EXPECT_EQ(attributes.height, 259);
    // The window measures 501 by 259, yet its place is worked out from 500 by 258: x is 390 and y
    // is 383.
    EXPECT_EQ(attributes.x, (1280 - 500) / 2);
    EXPECT_EQ(attributes.y, (1024 - 258) / 2);
    EXPECT_EQ(attributes.map_state, IsViewable);
    EXPECT_TRUE(xCloseSplash());
    EXPECT_FALSE(xCloseSplash());
    EXPECT_EQ(xSplashShell(), nullptr);
}

// A content pane that answers a help id for every point.
class HelpfulPane : public oPane {
public:
    CursorAnswer adjustCursor(oPoint point) override {
        asked = point;
        return {0, 65913, bounds};
    }
    void click(oPoint /*point*/) override { ++clicks; }
    oPoint asked{-1, -1};
    int clicks = 0;
};

TEST_F(DialogSupport, ContextHelpClickShowsHelpInsteadOfActing) {
    auto* content = oMake<HelpfulPane>().release();
    oWindow* window = oPane::newWindow(content, "help", nullptr, 0);
    content->windowReady();
    window->activate();
    test::ScriptedAnswers answers;
    // The help dialog is answered by the script with 1, so the click returns without a user to
    // close it.
    answers.expect("RunxoContextHelpDialog", 1);
    xSetContextHelp(true);
    EXPECT_EQ(_lastCursorKind, -1);
    window->port()->click(30, 40);
    EXPECT_EQ(content->clicks, 0);
    EXPECT_EQ(_helpTopicId, 65913);
    EXPECT_EQ(content->asked, (oPoint{30, 40}));
    EXPECT_EQ(answers.calls().size(), 1U);
    // With help switched off the same click reaches the pane, which shows that the earlier one was
    // withheld by the mode and not by its position.
    xSetContextHelp(false);
    window->port()->click(30, 40);
    EXPECT_EQ(content->clicks, 1);
    oDestroy(window);
}

} // namespace
} // namespace qv
