// What the edited comment sends to the notebook: its commands, through the one dispatcher, the
// clipboard's paste, and the comment rows joined or split.

#include "display/comment_commands.h"
#include "display/comment_paste.h"
#include "editor/edit_row_commands.h"
#include "math/command_dispatcher.h"

namespace qv {
namespace {

class CommentRowCommands final : public EditRowCommands {
public:
    void command(int32_t code) override { DoCommand(code); }
    void paste() override { PasteIntoComment(); }
    bool joinPrevious() override { return JoinPreviousComment(); }
    void split() override { SplitEditComment(); }
};

} // namespace

EditRowCommands& SeamDefault<EditRowCommands>::instance() {
    static CommentRowCommands commands;
    return commands;
}

} // namespace qv
