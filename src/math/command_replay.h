#pragma once

// Commands run again as the user typed them: a replayed derivation step types its recorded
// command codes, and the notebook reader types the characters of an expression, into the
// current selection. The key-level dispatcher sits in a higher layer, which provides them
// (SeamDefault<CommandReplay>).

#include <cstdint>

#include "base/seam.h"

namespace qv {

class CommandReplay {
public:
    CommandReplay() = default;
    virtual ~CommandReplay() = default;
    CommandReplay(const CommandReplay&) = delete;
    CommandReplay& operator=(const CommandReplay&) = delete;
    CommandReplay(CommandReplay&&) = delete;
    CommandReplay& operator=(CommandReplay&&) = delete;

    // Runs the command of `code` as a key or menu would; answers the error it showed in an
    // alert, 0 when it ran without one.
    [[nodiscard]] virtual int32_t runCommand(int32_t code) = 0;
    // Types the character into the current selection, building the expression exactly as the
    // user's key would.
    virtual void replayKey(int32_t ch) = 0;
};

template <>
struct SeamDefault<CommandReplay> {
    static CommandReplay& instance();
};

} // namespace qv
