#pragma once

// The seam in front of the command dispatcher: everything a layer below runs as the user
// would. Menu items, keys, palette cells and scripts send their command codes and menu
// commands; a replayed derivation step sends its recorded codes; the notebook reader and a
// pasted text type their characters; the views start the selection commands and the paste.
// The dispatcher sits above and provides it (SeamDefault<CommandDispatcher>); tests install a
// recorder that notes what is sent without a notebook to run it on.

#include <cstdint>
#include <string>

#include "base/command_codes.h"
#include "base/seam.h"
#include "math/forward.h"

namespace qv {

class CommandDispatcher {
public:
    CommandDispatcher() = default;
    virtual ~CommandDispatcher() = default;
    CommandDispatcher(const CommandDispatcher&) = delete;
    CommandDispatcher& operator=(const CommandDispatcher&) = delete;
    CommandDispatcher(CommandDispatcher&&) = delete;
    CommandDispatcher& operator=(CommandDispatcher&&) = delete;

    // Runs the command of `code` as a key or menu would, once the rows waiting for layout are
    // laid out; answers the error it showed in an alert, 0 when it ran without one.
    virtual int32_t command(CommandCode code) = 0;
    // A menu command with a handler of its own and no command code, run as the dispatched ones
    // are: the highlight hidden meanwhile, an error shown in an alert, the selection revealed
    // afterwards. Needs a current notebook.
    virtual void engineCommand(void (*engine)()) = 0;
    // Types the character into the current selection, building the expression exactly as the
    // user's key would.
    virtual void replayKey(int32_t ch) = 0;
    // Reads text into the current selection as typed keys, as a file's body is read.
    virtual void replayText(const std::string& text) = 0;
    // The selection commands every object answers alike (in, first, out, row, everything);
    // false when `key` is none of them.
    virtual bool selectCommand(const SelRec& entry, int32_t key) = 0;
    // The notebook's Paste command.
    virtual void pasteClipboard() = 0;
};

template <>
struct SeamDefault<CommandDispatcher> {
    static CommandDispatcher& instance();
};

// The single entry point for commands.
void DoCommand(CommandCode code);
// CommandDispatcher::engineCommand.
void DoEngineCommand(void (*command)());

} // namespace qv
