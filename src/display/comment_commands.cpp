#include "display/comment_commands.h"

#include "app/process_services.h"
#include "display/comment_edit.h"
#include "display/comment_rows.h"
#include "display/draw.h"
#include "display/invalidate.h"
#include "display/layout.h"
#include "display/replace.h"
#include "editor/edit_commands.h"
#include "editor/expr.h"
#include "editor/highlight.h"
#include "editor/selection.h"
#include "math/comment_rows.h"
#include "math/store.h"
#include "math/theory.h"
#include "notebook/edit_modes.h"
#include "notebook/notebook.h"
#include "notebook/selection.h"
#include "notebook/undo.h"

namespace qv {

namespace {

constexpr int32_t NEW_STATEMENT_AFTER = 26177;
constexpr int32_t NEW_COMMENT = 26178;

// Keeps the edited comment and the quiet-edit flag across a command that may throw.
class CommentStateGuard {
public:
    CommentStateGuard()
        : comment(_editComment)
        , quiet(_quietEdit) {}
    ~CommentStateGuard() {
        _editComment = comment;
        _quietEdit = quiet;
    }
    CommentStateGuard(const CommentStateGuard&) = delete;
    CommentStateGuard& operator=(const CommentStateGuard&) = delete;
    CommentStateGuard(CommentStateGuard&&) = delete;
    CommentStateGuard& operator=(CommentStateGuard&&) = delete;

    // A command that ends or moves the edit on purpose keeps what it did.
    void release() {
        comment = _editComment;
        quiet = _quietEdit;
    }

private:
    MathObj comment;
    bool quiet;
};

} // namespace

// TODO(comments): styling comments that are not being edited comes with the comment style
// commands over selected rows.
void StyleSelectedComments(int32_t /*code*/) {
    xBeep();
}

MathObj InsertComment(MathObj obj, bool recordUndo, int32_t /*kind*/) {
    if (_curPort == nullptr || _curNotebook == nullptr) {
        return nullptr;
    }
    MathObj place = obj;
    if (place == nullptr && _curSelList != nullptr && _curSelList[0].obj != nullptr) {
        place = _curSelList[0].obj;
    }
    EndCommentEdit();
    UnselectAll();
    MathObj row = NewTextComment(" ", 0, ORDINARY_COMMENT);
    InsertRowAfter(row, place);
    RedrawObj(row);
    if (recordUndo) {
        UndoReset();
        UndoSavePropIns(row);
    }
    SetNotebookChanged();
    BeginCommentEdit(row);
    RevealInViews(row, SEL_WHOLE);
    return row;
}

void CommentCommand(int32_t code) {
    if (_editComment == nullptr) {
        xBeep();
        return;
    }
    CommentStateGuard guard;
    _editorPane = _curPort;
    eExpr* content = CommentContent(_editComment);
    if (_commentContext.records().empty()) {
        if (content == nullptr || !content->isDxString()) {
            RefreshNotebook();
            return;
        }
        eSelection end;
        content->getEndSelection(end);
        eAddSelectionRecord(&end);
    }
    const eExpr* root = _commentContext.root;
    const int32_t width = root != nullptr ? root->boxWidth() : 0;
    const int32_t height = root != nullptr ? root->boxHeight() : 0;
    MathObj row = _editComment;
    switch (code) {
    case NEW_STATEMENT_AFTER: {
        EndCommentEdit();
        guard.release();
        UndoReset();
        (void)InsertNewStatement(row, true);
        RevealInViews(row, SEL_WHOLE);
        return;
    }
    case NEW_COMMENT:
        // TODO(comments): splitting a comment at the caret comes with the comment split.
        xBeep();
        return;
    default:
        kEditCommand(code, UNDO_COMMAND);
        break;
    }
    guard.release();
    if (_editComment != nullptr && root == _commentContext.root && root != nullptr &&
        (root->boxWidth() != width || root->boxHeight() != height)) {
        RefreshComment(_editComment);
    }
}

void SplitEditComment() {
    xBeep();
}

bool JoinPreviousComment() {
    return false;
}

} // namespace qv
