// The commands the views start themselves, as the dispatcher and the command handlers run
// them.

#include <string>

#include "commands/manip_commands.h"
#include "commands/prefs_commands.h"
#include "dispatch/key_handlers.h"
#include "dispatch/paste_commands.h"
#include "display/command_sink.h"

namespace qv {
namespace {

class DispatchedCommands final : public CommandSink {
public:
    bool selectCommand(const SelRec& entry, int32_t key) override {
        return RunSelectCommand(entry, key);
    }
    void pasteClipboard() override { PasteClipboard(); }
    void replayText(const std::string& text) override { ReadPastedText(text); }
    void simplify() override { ManipSimplify(); }
    void toggleRulers() override { ToggleShowRulers(); }
};

} // namespace

CommandSink& SeamDefault<CommandSink>::instance() {
    static DispatchedCommands commands;
    return commands;
}

} // namespace qv
