/*
 * Checks the step from a key event to a key code against a real X keyboard. The fixture opens a
 * display, pressOf builds a key press in memory for the key that carries a symbol, and
 * xTranslateKeyEvent looks that key up again under the event's modifiers. No event is sent through
 * the server.
 */
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "base/app_resources.h"
#include "support/x_display.h"
#include "x11/key_codes.h"

// After googletest: Xlib defines None, a name googletest uses.
#include <X11/Xlib.h>
#include <X11/keysym.h>

#undef None

namespace qv {
namespace {

class KeyEventTest : public ::testing::Test {
protected:
    void SetUp() override {
        display = test::connectDisplay();
        ASSERT_NE(display, nullptr) << "no X display";
    }
    void TearDown() override {
        // TearDown also runs after the assertion in SetUp has failed, and then there is no display
        // to close.
        if (display != nullptr) {
            XCloseDisplay(display);
        }
        // Both the resource and the modifier flags are shared by the whole program, so they are
        // put back for the next test.
        xAppResources().special = 0;
        xSetModifierState(0);
    }

    // A key press of the key that carries `keySym` on the server's keyboard.
    [[nodiscard]] XEvent pressOf(KeySym keySym, unsigned state) const {
        XEvent event{};
        event.xkey.type = KeyPress;
        event.xkey.display = display;
        // Gives 0 when no key carries the symbol, so callers have to check it.
        event.xkey.keycode = XKeysymToKeycode(display, keySym);
        event.xkey.state = state;
        return event;
    }

    Display* display = nullptr;
};

struct EventCase {
    const char* name;
    KeySym keySym;
    unsigned state;
    int32_t code;
};

// The symbol only picks the key: XK_a with Shift is looked up as "A", hence 65.
constexpr EventCase EVENT_CASES[] = {
    {"shift_home", XK_Home, ShiftMask, 321},
    {"shift_a_looks_up_A", XK_a, ShiftMask, 65},
    {"control_a", XK_a, ControlMask, 1121},
    {"control_option_q", XK_q, ControlMask | Mod1Mask, 1649},
    {"control_return", XK_Return, ControlMask, 259},
    {"escape", XK_Escape, 0, 283},
};

TEST_F(KeyEventTest, LooksTheKeyUpAndTranslatesIt) {
    for (const EventCase& c : EVENT_CASES) {
        SCOPED_TRACE(c.name);
        XEvent event = pressOf(c.keySym, c.state);
        ASSERT_NE(event.xkey.keycode, 0U) << "key not on the keyboard";
        EXPECT_EQ(xTranslateKeyEvent(&event), c.code);
    }
}

TEST_F(KeyEventTest, PrintsTheModifierFlagsWhenAsked) {
    xSetModifierState(0);
    xAppResources().special = 1;
    XEvent event = pressOf(XK_Shift_L, 0);
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(xTranslateKeyEvent(&event), 0);
    // The event's state is 0, so S=1 comes from the Shift key being pressed.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "(S=1, C=0, A=0)\n\n");

    xAppResources().special = 0;
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(xTranslateKeyEvent(&event), 0);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
}

} // namespace
} // namespace qv
