#pragma once

// A key replay for reader tests while the key interpreter is elsewhere: the characters typed
// into the selected placeholders of row slots are collected and read as infix text
// (support/expr_text) into each of those slots; ":" moves every entry on to its row's next
// slot, wrapping to the first. Line feeds and blanks are ignored. Installed for the object's
// lifetime.

#include <cstdint>
#include <string>
#include <vector>

#include "framework/seam.h"
#include "math/forward.h"
#include "notebook/key_replay.h"

namespace qv::test {

class InfixKeyReplay final : public KeyReplay {
public:
    InfixKeyReplay();
    ~InfixKeyReplay() override;
    InfixKeyReplay(const InfixKeyReplay&) = delete;
    InfixKeyReplay& operator=(const InfixKeyReplay&) = delete;
    InfixKeyReplay(InfixKeyReplay&&) = delete;
    InfixKeyReplay& operator=(InfixKeyReplay&&) = delete;

    void typeKey(int32_t ch) override;
    // Forgets the slots being typed into; called before a new notebook is read, since its
    // objects may reuse the handles of a freed one.
    static void forgetSlots();

    // Characters typed since installation, for tests that look at what was replayed.
    std::string typed;

private:
    struct Slot {
        MathObj parent = nullptr;
        int32_t index = -1;
    };
    [[nodiscard]] bool continuing() const;
    void nextSlot();
    void reselect();

    std::vector<Slot> slots;
    std::string text;
    int32_t depth = 0;
    ScopedSeam<KeyReplay> installed;
};

} // namespace qv::test
