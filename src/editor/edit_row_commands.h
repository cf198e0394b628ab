#pragma once

// What the edited text sends to the notebook around it: a command of the notebook, the
// clipboard's paste, and joining or splitting the edited rows. The rows sit in a higher layer,
// which provides them (SeamDefault<EditRowCommands>) and runs the commands through the
// notebook's one dispatcher.

#include <cstdint>

#include "base/seam.h"

namespace qv {

class EditRowCommands {
public:
    EditRowCommands() = default;
    virtual ~EditRowCommands() = default;
    EditRowCommands(const EditRowCommands&) = delete;
    EditRowCommands& operator=(const EditRowCommands&) = delete;
    EditRowCommands(EditRowCommands&&) = delete;
    EditRowCommands& operator=(EditRowCommands&&) = delete;

    // Runs a command code of the notebook.
    virtual void command(int32_t code) = 0;
    // The clipboard's paste into the edited text.
    virtual void paste() = 0;
    // A Backspace at the very start of the edited text; false when the editor's own Backspace
    // should run.
    virtual bool joinPrevious() = 0;
    // The new-row command inside the edited text: the text is split at the caret.
    virtual void split() = 0;
};

template <>
struct SeamDefault<EditRowCommands> {
    static EditRowCommands& instance();
};

} // namespace qv
