#pragma once

// A key replay for reader tests while the key interpreter is elsewhere: the characters typed
// into a placeholder of a row slot are collected and read as infix text (support/expr_text)
// into that slot; ":" moves on to the row's next slot, wrapping to the first. Line feeds and
// blanks are ignored. Installed for the object's lifetime.

#include <cstdint>
#include <string>

#include "framework/seam.h"
#include "math/forward.h"
#include "notebook/key_replay.h"

namespace qv::test {

class InfixKeyReplay final : public KeyReplay {
public:
    InfixKeyReplay();
    ~InfixKeyReplay() override = default;
    InfixKeyReplay(const InfixKeyReplay&) = delete;
    InfixKeyReplay& operator=(const InfixKeyReplay&) = delete;
    InfixKeyReplay(InfixKeyReplay&&) = delete;
    InfixKeyReplay& operator=(InfixKeyReplay&&) = delete;

    void typeKey(int32_t ch) override;

    // Characters typed since installation, for tests that look at what was replayed.
    std::string typed;

private:
    [[nodiscard]] bool continuing(MathObj selected) const;
    void nextSlot();

    MathObj slotParent = nullptr;
    int32_t slotIndex = -1;
    std::string text;
    int32_t depth = 0;
    ScopedSeam<KeyReplay> installed;
};

} // namespace qv::test
