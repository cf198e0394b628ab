/*
 * Checks how X key symbols and modifier masks become key codes, with no display needed because
 * both are passed in as plain numbers. A table of cases goes through xKeyCodeForKeySym and
 * compares the returned code. Two further tests watch the global modifier flags, which
 * xKeyCodeForKeySym and xSetModifierState both write and which outlive a test unless it clears
 * them.
 */
#include "x11/key_codes.h"

#include <cstdint>

#include <gtest/gtest.h>

// After googletest: Xlib defines None, a name googletest uses.
#include <X11/X.h>
#include <X11/keysym.h>

#undef None

namespace qv {
namespace {

struct KeyCase {
    const char* name;
    uint32_t keySym;
    uint32_t state;
    // 0 stands for a key that gives no code.
    int32_t code;
};

constexpr uint32_t CONTROL_OPTION = ControlMask | Mod1Mask;

// Shift adds 64, Option 512 and Control 1024 to the key's own code: Control+Option+q is 113 + 512
// + 1024 = 1649, and F35 with all three is 418 + 64 + 512 + 1024 = 2018. Control+Return becomes
// 259 and uses up its Control bit, while Shift stays: 259 + 64 = 323.
constexpr KeyCase KEY_CASES[] = {
    {"shift_home", XK_Home, ShiftMask, 321},
    {"control_option_q", 'q', CONTROL_OPTION, 1649},
    // The keyboard already turned Shift+a into "A": no Shift bit on characters.
    {"shift_a_arrives_as_A", 'A', ShiftMask, 65},
    {"control_a", 'a', ControlMask, 1121},
    {"return", XK_Return, 0, 269},
    {"control_return_is_enter", XK_Return, ControlMask, 259},
    {"control_shift_return_keeps_shift", XK_Return, ControlMask | ShiftMask, 323},
    {"shift_return", XK_Return, ShiftMask, 333},
    {"keypad_enter", XK_KP_Enter, 0, 259},
    {"keypad_enter_with_control_keeps_it", XK_KP_Enter, ControlMask, 1283},
    // Keypad digits are 304 + the digit, so 7 is 311 (not 310: that would leave 9 at 312).
    {"keypad_7", XK_KP_7, 0, 311},
    {"keypad_9", XK_KP_9, 0, 313},
    {"shift_keypad_0", XK_KP_0, ShiftMask, 368},
    {"keypad_home_is_home", XK_KP_Home, 0, 257},
    {"keypad_delete_is_delete", XK_KP_Delete, 0, 264},
    {"keypad_f2_is_f2", XK_KP_F2, 0, 385},
    {"keypad_multiply_is_star", XK_KP_Multiply, 0, '*'},
    {"keypad_divide_is_slash", XK_KP_Divide, ControlMask, '/' + 1024},
    {"keypad_space_is_blank", XK_KP_Space, 0, ' '},
    {"keypad_begin_ignored", XK_KP_Begin, 0, 0},
    {"keypad_equal_ignored", XK_KP_Equal, 0, 0},
    {"keypad_unnamed_ignored", 0xFF85, 0, 0},
    {"backspace", XK_BackSpace, 0, 264},
    {"delete_same_as_backspace", XK_Delete, ShiftMask, 328},
    {"f1", XK_F1, 0, 384},
    {"largest_code", XK_F35, ShiftMask | CONTROL_OPTION, 2018},
    {"escape", XK_Escape, 0, 283},
    {"latin1_e_acute", XK_eacute, Mod1Mask, 233 + 512},
    {"mod4_adds_no_bit", 'a', Mod4Mask, 'a'},
    {"caps_lock_ignored", XK_Caps_Lock, 0, 0},
    {"begin_not_named", XK_Begin, 0, 0},
    {"other_symbol_ignored", XK_EuroSign, 0, 0},
    {"no_symbol", 0, ShiftMask, 0},
};

TEST(KeyCodes, TranslatesKeySymbolsWithModifiers) {
    for (const KeyCase& c : KEY_CASES) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(xKeyCodeForKeySym(c.keySym, c.state), c.code);
    }
}

struct ModifierKeyCase {
    const char* name;
    uint32_t keySym;
    // Left and right keys share one flag.
    int32_t* flag;
};

TEST(KeyCodes, ModifierKeysSetTheirFlagAndGiveNoCode) {
    const ModifierKeyCase cases[] = {
        {"shift_l", XK_Shift_L, &_shiftKeyDown},
        {"shift_r", XK_Shift_R, &_shiftKeyDown},
        {"control_l", XK_Control_L, &_controlKeyDown},
        {"control_r", XK_Control_R, &_controlKeyDown},
        {"meta_l", XK_Meta_L, &_optionKeyDown},
        {"alt_r", XK_Alt_R, &_optionKeyDown},
    };
    for (const ModifierKeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The flags are global, so one set by the row before could still count in the sum below.
        xSetModifierState(0);
        EXPECT_EQ(xKeyCodeForKeySym(c.keySym, 0), 0);
        EXPECT_EQ(*c.flag, 1);
        EXPECT_EQ(_shiftKeyDown + _controlKeyDown + _optionKeyDown, 1);
    }
    xSetModifierState(0);
}

TEST(KeyCodes, ModifierStateFollowsTheEventMask) {
    // Mod4 raises the Option flag here, although in the table above it adds no bit to a code.
    EXPECT_EQ(xSetModifierState(ShiftMask | Mod4Mask), 1);
    EXPECT_EQ(_shiftKeyDown, 1);
    EXPECT_EQ(_controlKeyDown, 0);
    EXPECT_EQ(_optionKeyDown, 1);
    // Each call replaces the whole state, so Shift and Option drop out; Caps Lock does not count
    // as Shift.
    EXPECT_EQ(xSetModifierState(ControlMask | LockMask), 0);
    EXPECT_EQ(_shiftKeyDown, 0);
    EXPECT_EQ(_controlKeyDown, 1);
    EXPECT_EQ(xSetModifierState(0), 0);
    EXPECT_EQ(_controlKeyDown, 0);
}

TEST(KeyCodes, HighBitCharacters) {
    // 0x7F and 0x80 are the two sides of the limit.
    EXPECT_FALSE(xIsHighBitChar(0x7F));
    EXPECT_TRUE(xIsHighBitChar(0x80));
    EXPECT_TRUE(xIsHighBitChar(0xFF));
}

} // namespace
} // namespace qv
