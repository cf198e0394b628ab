// The comment being edited in place, as the document asks after it.

#include "display/comment_edit.h"
#include "display/comment_rows.h"
#include "notebook/comment_editing.h"

namespace qv {
namespace {

class ShownCommentEditing final : public CommentEditing {
public:
    MathObj editedComment() override { return _editComment; }
    void endCommentEdit() override { EndCommentEdit(); }
    void refreshComments(MathObj theory) override { RefreshCommentsIn(theory); }
};

} // namespace

CommentEditing& SeamDefault<CommentEditing>::instance() {
    static ShownCommentEditing editing;
    return editing;
}

} // namespace qv
