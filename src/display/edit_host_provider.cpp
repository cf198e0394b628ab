// The edited comment row as the editor's host.

#include "display/comment_commands.h"
#include "display/comment_edit.h"
#include "display/comment_templates.h"
#include "display/palette_window.h"
#include "editor/edit_host.h"
#include "editor/expr.h"
#include "math/current_notebook.h"

namespace qv {
namespace {

class CommentEditHost final : public EditHost {
public:
    void showCaret() override { ShowEditComment(); }
    void changed(eExpr& item) override { EditCommentChanged(item); }
    void end() override { EndCommentEdit(); }
    void leave() override { LeaveEditedComment(); }
    void dispatch(int32_t code) override { HostDispatch(code); }
    void paste() override { HostPaste(); }
    void toggleRulers() override { HostToggleRulers(); }
    bool joinPrevious() override { return JoinPreviousComment(); }
    void split() override { SplitEditComment(); }
    bool isUndeclaredName(std::string_view text) override { return IsUndeclaredCommentName(text); }
    void styleChanged() override { kPaletteStyleChanged(); }
    MathObj editedHandle() override { return EditedCommentHandle(); }
    Notebook* notebookHandle() override { return CurrentNotebook(); }
    bool resume(MathObj edited) override { return ResumeCommentEdit(edited); }
    void reveal() override { RevealEditedComment(); }
    OwnedItem limitItems(int32_t code) override { return LimitTemplateItems(code); }
    std::string variableKeyName(int32_t code, bool& isFunction) override {
        return VariableKeyName(code, isFunction);
    }
};

} // namespace

EditHost& SeamDefault<EditHost>::instance() {
    static CommentEditHost host;
    return host;
}

} // namespace qv
