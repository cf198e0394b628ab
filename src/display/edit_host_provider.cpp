// The edited comment row as the editor's host: how the edit is shown and ended.

#include "display/comment_edit.h"
#include "display/palette_window.h"
#include "display/settings_apply.h"
#include "editor/edit_host.h"
#include "editor/expr.h"

namespace qv {
namespace {

class CommentEditHost final : public EditHost {
public:
    void showCaret() override { ShowEditComment(); }
    void changed(eExpr& item) override { EditCommentChanged(item); }
    void reveal() override { RevealEditedComment(); }
    void styleChanged() override { kPaletteStyleChanged(); }
    void toggleRulers() override { ToggleShowRulers(); }
    void end() override { EndCommentEdit(); }
    void leave() override { LeaveEditedComment(); }
};

} // namespace

EditHost& SeamDefault<EditHost>::instance() {
    static CommentEditHost host;
    return host;
}

} // namespace qv
