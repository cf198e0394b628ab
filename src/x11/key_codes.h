#pragma once

// The program's key codes: a key and the modifiers held with it in one integer from 0 to
// 2047 (base code + Shift 64 + Option 512 + Control 1024), so that every code indexes the key
// command table. Characters are their Latin-1 key symbol; named keys, keypad digits and
// function keys have codes of their own.

#include <cstdint>

#include "base/modifier_keys.h" // IWYU pragma: export

// Xlib's own names, declared here so that Xlib stays out of headers.
union _XEvent; // NOLINT(bugprone-reserved-identifier)

namespace qv {

// Modifier bits of a key code.
constexpr int32_t KEY_SHIFT_BIT = 64;
constexpr int32_t KEY_OPTION_BIT = 512;
constexpr int32_t KEY_CONTROL_BIT = 1024;

// Base codes of the named keys.
constexpr int32_t KEY_CLEAR = 256;
constexpr int32_t KEY_HOME = 257;
// Keypad Enter, and Return held with Control.
constexpr int32_t KEY_ENTER = 259;
constexpr int32_t KEY_END = 260;
constexpr int32_t KEY_INSERT = 261;
// BackSpace and Delete.
constexpr int32_t KEY_BACKSPACE = 264;
constexpr int32_t KEY_TAB = 265;
constexpr int32_t KEY_PAGE_UP = 267;
constexpr int32_t KEY_PAGE_DOWN = 268;
constexpr int32_t KEY_RETURN = 269;
constexpr int32_t KEY_ESCAPE = 283;
constexpr int32_t KEY_LEFT = 284;
constexpr int32_t KEY_RIGHT = 285;
constexpr int32_t KEY_UP = 286;
constexpr int32_t KEY_DOWN = 287;
// Keypad 0 to 9.
constexpr int32_t KEY_KEYPAD_0 = 304;
// F1 to F35.
constexpr int32_t KEY_F1 = 384;
constexpr int32_t FUNCTION_KEY_COUNT = 35;
// Every key code is below this.
constexpr int32_t KEY_CODE_LIMIT = 2048;

// The key code of key symbol `keySym` pressed with the X modifier state `state`; 0 when the
// key is ignored. A modifier key sets its flag (base/modifier_keys.h) and gives 0.
[[nodiscard]] int32_t xKeyCodeForKeySym(uint32_t keySym, uint32_t state);
// Looks the key up and translates it; with bit 0 of the `special` resource it also prints the
// modifier flags on standard output.
[[nodiscard]] int32_t xTranslateKeyEvent(_XEvent* event);
// Sets the three flags from an X modifier state (Option is Mod1 or Mod4); returns the Option
// flag. A key release passes 0.
int32_t xSetModifierState(uint32_t state);

[[nodiscard]] constexpr bool xIsHighBitChar(uint8_t byte) noexcept {
    constexpr uint8_t HIGH_BIT = 0x80;
    return (byte & HIGH_BIT) != 0;
}

} // namespace qv
