#include "x11/key_codes.h"

#include <array>
#include <cstdio>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include "base/app_resources.h"

namespace qv {

namespace {

struct KeySymPair {
    uint32_t from = 0;
    uint32_t to = 0;
};

// Keypad keys other than the digits stand for the same key of the main block.
constexpr std::array<KeySymPair, 24> KEYPAD_MAP = {{
    {XK_KP_Space, ' '},      {XK_KP_Tab, XK_Tab},       {XK_KP_Enter, XK_KP_Enter},
    {XK_KP_F1, XK_F1},       {XK_KP_F2, XK_F2},         {XK_KP_F3, XK_F3},
    {XK_KP_F4, XK_F4},       {XK_KP_Home, XK_Home},     {XK_KP_Left, XK_Left},
    {XK_KP_Up, XK_Up},       {XK_KP_Right, XK_Right},   {XK_KP_Down, XK_Down},
    {XK_KP_Prior, XK_Prior}, {XK_KP_Next, XK_Next},     {XK_KP_End, XK_End},
    {XK_KP_Begin, XK_Begin}, {XK_KP_Insert, XK_Insert}, {XK_KP_Delete, XK_Delete},
    {XK_KP_Multiply, '*'},   {XK_KP_Add, '+'},          {XK_KP_Separator, ','},
    {XK_KP_Subtract, '-'},   {XK_KP_Decimal, '.'},      {XK_KP_Divide, '/'},
}};

struct NamedKey {
    uint32_t keySym = 0;
    int32_t code = 0;
};

constexpr std::array<NamedKey, 16> NAMED_KEYS = {{
    {XK_Clear, KEY_CLEAR},
    {XK_Home, KEY_HOME},
    {XK_KP_Enter, KEY_ENTER},
    {XK_End, KEY_END},
    {XK_Insert, KEY_INSERT},
    {XK_BackSpace, KEY_BACKSPACE},
    {XK_Delete, KEY_BACKSPACE},
    {XK_Tab, KEY_TAB},
    {XK_Prior, KEY_PAGE_UP},
    {XK_Next, KEY_PAGE_DOWN},
    {XK_Return, KEY_RETURN},
    {XK_Escape, KEY_ESCAPE},
    {XK_Left, KEY_LEFT},
    {XK_Right, KEY_RIGHT},
    {XK_Up, KEY_UP},
    {XK_Down, KEY_DOWN},
}};

// The keypad's block of key symbols; those the map above does not name are ignored.
constexpr uint32_t KEYPAD_FIRST = 0xFF80;
constexpr uint32_t KEYPAD_LAST = XK_KP_9;
constexpr uint32_t LATIN1_LAST = 0xFF;
// XLookupString's buffer for the text of a key; only the key symbol is used.
constexpr int LOOKUP_BUFFER = 32;
constexpr int32_t PRINT_MODIFIERS_BIT = 1;

// Sets the flag of a modifier key; false for every other key.
bool noteModifierKey(uint32_t keySym) noexcept {
    switch (keySym) {
    case XK_Shift_L:
    case XK_Shift_R:
        _shiftKeyDown = 1;
        return true;
    case XK_Control_L:
    case XK_Control_R:
        _controlKeyDown = 1;
        return true;
    case XK_Meta_L:
    case XK_Meta_R:
    case XK_Alt_L:
    case XK_Alt_R:
        _optionKeyDown = 1;
        return true;
    default:
        return false;
    }
}

// The main-block key a keypad key stands for; 0 for the keypad keys that are ignored.
uint32_t mapKeypad(uint32_t keySym) noexcept {
    if (keySym < KEYPAD_FIRST || keySym > KEYPAD_LAST || (keySym >= XK_KP_0 && keySym <= XK_KP_9)) {
        return keySym;
    }
    for (const KeySymPair& pair : KEYPAD_MAP) {
        if (pair.from == keySym) {
            return pair.to;
        }
    }
    return 0;
}

} // namespace

int32_t xKeyCodeForKeySym(uint32_t keySym, uint32_t state) {
    const int32_t shift = (state & ShiftMask) != 0 ? KEY_SHIFT_BIT : 0;
    const int32_t control = (state & ControlMask) != 0 ? KEY_CONTROL_BIT : 0;
    const int32_t option = (state & Mod1Mask) != 0 ? KEY_OPTION_BIT : 0;
    if (noteModifierKey(keySym)) {
        return 0;
    }
    keySym = mapKeypad(keySym);
    if (keySym == 0) {
        return 0;
    }
    if (keySym >= XK_KP_0 && keySym <= XK_KP_9) {
        return KEY_KEYPAD_0 + static_cast<int32_t>(keySym - XK_KP_0) + shift + control + option;
    }
    if (keySym >= XK_F1 && keySym <= XK_F35) {
        return KEY_F1 + static_cast<int32_t>(keySym - XK_F1) + shift + control + option;
    }
    // Return with Control is Enter: the Control bit becomes part of the key.
    if (keySym == XK_Return && control != 0) {
        return KEY_ENTER + shift + option;
    }
    for (const NamedKey& named : NAMED_KEYS) {
        if (named.keySym == keySym) {
            return named.code + shift + control + option;
        }
    }
    // A shifted character is already another character, so it carries no Shift bit.
    if (keySym <= LATIN1_LAST) {
        return static_cast<int32_t>(keySym) + control + option;
    }
    return 0;
}

int32_t xTranslateKeyEvent(_XEvent* event) {
    std::array<char, LOOKUP_BUFFER> text{};
    KeySym keySym = NoSymbol;
    XLookupString(&event->xkey, text.data(), LOOKUP_BUFFER, &keySym, nullptr);
    const int32_t code = xKeyCodeForKeySym(static_cast<uint32_t>(keySym), event->xkey.state);
    if ((xAppResources().special & PRINT_MODIFIERS_BIT) != 0) {
        std::printf("(S=%d, C=%d, A=%d)\n\n", _shiftKeyDown, _controlKeyDown, _optionKeyDown);
        std::fflush(stdout);
    }
    return code;
}

int32_t xSetModifierState(uint32_t state) {
    _shiftKeyDown = (state & ShiftMask) != 0 ? 1 : 0;
    _controlKeyDown = (state & ControlMask) != 0 ? 1 : 0;
    _optionKeyDown = (state & (Mod1Mask | Mod4Mask)) != 0 ? 1 : 0;
    return _optionKeyDown;
}

} // namespace qv
