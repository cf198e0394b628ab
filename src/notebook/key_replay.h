#pragma once

// The key interpreter that the notebook reader hands every character of expression text to,
// exactly as if the user typed it into the current selection.

#include <cstdint>

#include "framework/seam.h"

namespace qv {

class KeyReplay {
public:
    KeyReplay() = default;
    virtual ~KeyReplay() = default;
    KeyReplay(const KeyReplay&) = delete;
    KeyReplay& operator=(const KeyReplay&) = delete;
    KeyReplay(KeyReplay&&) = delete;
    KeyReplay& operator=(KeyReplay&&) = delete;

    // Types one character into the current selection.
    virtual void typeKey(int32_t ch) = 0;
};

template <>
struct SeamDefault<KeyReplay> {
    static KeyReplay& instance();
};

// The one place where the reader types a character.
void ReplayKey(int32_t ch);

} // namespace qv
