#pragma once

// The keys of the input-math keyboard, the on-screen keyboard a reader without palettes
// enters mathematics with: what each of its 91 keys shows and does.

#include <array>
#include <cstdint>
#include <span>

namespace qv {

enum class InputMathKind : uint8_t {
    // One or two command codes, each sent as its own command.
    COMMANDS,
    // A built-in function applied to the selection.
    FUNCTION,
};

struct InputMathKey {
    // The dialog item number; the key's slot is item - 8.
    int32_t item = 0;
    // The key's picture.
    const char* picture = nullptr;
    InputMathKind kind = InputMathKind::COMMANDS;
    // Commands: the codes, a second 0 for none. Function: the symbol code in codes[0].
    std::array<int32_t, 2> codes{};
};

constexpr int32_t INPUT_MATH_FIRST_ITEM = 8;
constexpr int32_t INPUT_MATH_KEY_COUNT = 91;

// Every key, in slot order.
[[nodiscard]] std::span<const InputMathKey> InputMathKeys();
// The key of a dialog item; null for an item that is no key.
[[nodiscard]] const InputMathKey* InputMathKeyOf(int32_t item);

// A click on the key of `item`: its commands or its function on the selection. Without a
// current notebook or a selection it shows alert 66377 and does nothing.
void InputMathKeyAction(int32_t item);

} // namespace qv
