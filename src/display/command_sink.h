#pragma once

// Where the views and the commands send what they run: a command code or an engine command
// through the dispatcher (by way of the CommandProvider seam, which tests record), and the
// few commands the views start themselves. The dispatcher sits above and provides them
// (SeamDefault<CommandSink>).

#include <cstdint>
#include <string>

#include "base/command_codes.h"
#include "base/seam.h"
#include "notebook/forward.h"

namespace qv {

// The single entry point for commands.
void DoCommand(CommandCode code);
// A menu command with a handler of its own and no command code, run as the dispatched ones
// are: the highlight hidden meanwhile, an error shown in an alert, the selection revealed
// afterwards. Needs a current notebook.
void DoEngineCommand(void (*command)());

class CommandSink {
public:
    CommandSink() = default;
    virtual ~CommandSink() = default;
    CommandSink(const CommandSink&) = delete;
    CommandSink& operator=(const CommandSink&) = delete;
    CommandSink(CommandSink&&) = delete;
    CommandSink& operator=(CommandSink&&) = delete;

    // The selection commands every object answers alike (in, first, out, row, everything);
    // false when `key` is none of them.
    virtual bool selectCommand(const SelRec& entry, int32_t key) = 0;
    // The notebook's Paste command.
    virtual void pasteClipboard() = 0;
    // Reads text into the current selection as typed keys, as a file's body is read.
    virtual void replayText(const std::string& text) = 0;
    // The Simplify command on every selection.
    virtual void simplify() = 0;
    // Shows or hides the comment rulers.
    virtual void toggleRulers() = 0;
};

template <>
struct SeamDefault<CommandSink> {
    static CommandSink& instance();
};

} // namespace qv
