#include "display/comment_edit.h"

#include <algorithm>

#include "display/disp_metrics.h"
#include "display/dispatch.h"
#include "display/draw.h"
#include "display/invalidate.h"
#include "display/layout.h"
#include "display/size_routines.h"
#include "editor/edit_commands.h"
#include "editor/edit_undo.h"
#include "editor/expr.h"
#include "editor/highlight.h"
#include "editor/layout.h"
#include "editor/mouse.h"
#include "editor/selection.h"
#include "editor/templates.h"
#include "math/comment_rows.h"
#include "math/store.h"
#include "notebook/notebook.h"
#include "notebook/selection.h"

namespace qv {

MathObj _editComment = nullptr;
MathObj _editCommentParent = nullptr;
eEditContext _commentContext;

namespace {

auto& M = _dispMetrics;

// The row's absolute box from the last GetObjBox, as the editor's origin.
void originFromRowBox() {
    _editOrigin = oPoint{M[M_ABS_LEFT], M[M_ABS_TOP]};
}

bool rowBoxValid() {
    return M[M_ABS_RIGHT] >= M[M_ABS_LEFT] && M[M_ABS_BOTTOM] >= M[M_ABS_TOP];
}

} // namespace

void StartCommentEdit(MathObj row) {
    if (row == _editComment) {
        return;
    }
    if (_editComment != nullptr) {
        EndCommentEdit();
    }
    eExpr* root = CommentFields(row).root.get();
    _commentContext.init(root);
    _editContext = &_commentContext;
    _editorPane = _curPort;
    _editComment = row;
    _editCommentParent = ParentOf(row);
    // Another comment's run of typing never continues into this one's undo step.
    _undoKind = UNDO_ALWAYS;
    if (_curSelList != nullptr) {
        ClearSelList(_curSelList);
    }
}

void BeginCommentEdit(MathObj row) {
    StartCommentEdit(row);
    eExpr* content = CommentContent(row);
    if (content != nullptr) {
        _commentContext.clearSelections();
        eAddSelection(content, 0, content->slotCount(), 0, 1);
    }
    _caretShown = true;
    GetObjBox(row);
    originFromRowBox();
    eToggleHilite();
}

void BeginCommentEditAt(MathObj row, oPoint point) {
    StartCommentEdit(row);
    originFromRowBox();
    eExpr* content = CommentContent(row);
    if (content == nullptr) {
        return;
    }
    eComputeScreenBox(*content);
    const eDrawBox box = _drawRect;
    const int32_t right = std::max(box.right, box.left + 2);
    const oPoint p{std::clamp(point.x, box.left, right - 1),
                   std::clamp(point.y, box.top, std::max(box.top, box.bottom - 1))};
    eMouseDown(p);
}

void EndCommentEdit() {
    if (_editComment == nullptr) {
        return;
    }
    eToggleHilite();
    _editComment = nullptr;
    _commentContext.init(nullptr);
}

void SetEditCommentExpr(OwnedItem root) {
    if (_editComment == nullptr || root == nullptr) {
        return;
    }
    CommentRecord& record = CommentFields(_editComment);
    if (auto* header = dynamic_cast<eHeader*>(root.get())) {
        header->owner = _editComment;
    }
    record.root = std::move(root);
    _commentContext.root = record.root.get();
}

void EditCommentChanged(eExpr& item) {
    if (_editComment == nullptr) {
        eExpr* top = &item;
        while (top->parent != nullptr) {
            top = top->parent;
        }
        auto* header = dynamic_cast<eHeader*>(top);
        if (header == nullptr || header->owner == nullptr) {
            return;
        }
        StartCommentEdit(static_cast<MathObj>(header->owner));
    }
    SetNotebookChanged();
    _editChanged = true;
    eInvalidateUp(item);
    const eExpr* content = CommentContent(_editComment);
    const eDrawBox before = content != nullptr ? eDrawBox{content->boxLeft, content->boxTop,
                                                          content->boxRight, content->boxBottom}
                                               : eDrawBox{};
    SizeCommentRow(_editComment);
    const eDrawBox after = content != nullptr ? eDrawBox{content->boxLeft, content->boxTop,
                                                         content->boxRight, content->boxBottom}
                                              : eDrawBox{};
    if (before == after) {
        InvalObjRect(_editComment);
    } else {
        InvalObj(_editComment);
    }
}

void ShowEditComment() {
    if (_editBatch || _editComment == nullptr) {
        return;
    }
    if (!_editChanged) {
        eToggleHilite();
        return;
    }
    if (_curNotebook != nullptr) {
        RelayoutViews(_editComment, SEL_WHOLE, nullptr);
    }
    // The redraw of the changed row draws the highlight again.
}

void CommentBlinkCaret() {
    if (_editComment == nullptr) {
        return;
    }
    GetObjBox(_editComment);
    if (!rowBoxValid()) {
        return;
    }
    originFromRowBox();
    eShowCaretBlink();
}

void ForgetCommentRow(MathObj row) {
    eForgetUndoOf(row);
    if (row != _editComment) {
        return;
    }
    // The tree goes with the row: nothing may point into it afterwards.
    _editComment = nullptr;
    _commentContext.init(nullptr);
}

void* EditedCommentHandle() {
    return _editComment;
}

void* CurrentNotebookHandle() {
    return _curNotebook;
}

bool ResumeCommentEdit(void* comment) {
    auto* row = static_cast<MathObj>(comment);
    if (row == nullptr || NotebookOf(row) != _curNotebook) {
        return false;
    }
    BeginCommentEdit(row);
    return true;
}

void RevealEditedComment() {
    if (_editComment != nullptr) {
        InvalObj(_editComment);
        RevealInViews(_editComment, SEL_WHOLE);
    }
}

void HostDispatch(int32_t code) {
    DoCommand(code);
}

void LeaveEditedComment() {
    MathObj row = _editComment;
    EndCommentEdit();
    if (row != nullptr) {
        SelectObj(row, SEL_WHOLE);
    }
}

} // namespace qv
