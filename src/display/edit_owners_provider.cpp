// The edited comment row and its notebook, as the editor's undo keeps them.

#include "display/comment_edit.h"
#include "editor/edit_owners.h"
#include "math/current_notebook.h"

namespace qv {
namespace {

class CommentEditOwners final : public EditOwners {
public:
    MathObj editedHandle() override { return EditedCommentHandle(); }
    Notebook* notebookHandle() override { return CurrentNotebook(); }
    bool resume(MathObj edited) override { return ResumeCommentEdit(edited); }
};

} // namespace

EditOwners& SeamDefault<EditOwners>::instance() {
    static CommentEditOwners owners;
    return owners;
}

} // namespace qv
