/*
 * Keeps at most one comment row open and connects the tree editor with the notebook.
 * StartCommentEdit points _commentContext at the row's tree, and the two Begin functions then add
 * a selection or pass on a mouse press. Changes come back through EditCommentChanged, which sizes
 * the row again and marks as little as it can for redrawing; ShowEditComment then brings the views
 * up to date. EndCommentEdit and ForgetCommentRow drop the pointers into the tree. Screen
 * positions come from the box that GetObjBox leaves in M, so that box must be the row's own when
 * it is read.
 */
#include "display/comment_edit.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "display/comment_rows.h"
#include "display/disp_metrics.h"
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
#include "editor/paragraph.h"
#include "editor/selection.h"
#include "editor/templates.h"
#include "math/declarations.h"
#include "math/numbers.h"
#include "math/store.h"
#include "notebook/comment_rows.h"
#include "notebook/notebook.h"
#include "notebook/selection.h"

namespace qv {

MathObj _editComment = nullptr;
MathObj _editCommentParent = nullptr;
eEditContext _commentContext;

namespace {

// The row's absolute box from the last GetObjBox, as the editor's origin.
void originFromRowBox() {
    _editOrigin = oPoint{M[M_ABS_LEFT], M[M_ABS_TOP]};
}

// An inverted box, such as left 10 and right 9, gives no usable position; an empty one with equal
// edges passes.
bool rowBoxValid() {
    return M[M_ABS_RIGHT] >= M[M_ABS_LEFT] && M[M_ABS_BOTTOM] >= M[M_ABS_TOP];
}

// The first item of every line of a paragraph.
std::vector<int32_t> LineStarts(const eExpr* content) {
    std::vector<int32_t> starts;
    if (content == nullptr || !content->isDxString()) {
        return starts;
    }
    const auto& paragraph = static_cast<const eDxString&>(*content);
    // Without a line table the result is empty, which ChangedLine takes as not knowing the lines.
    if (paragraph.lineTable == nullptr) {
        return starts;
    }
    for (int32_t k = 0; k < paragraph.lineTable->lineCount(); ++k) {
        starts.push_back(paragraph.lineTable->lines[static_cast<size_t>(k)].firstItem);
    }
    return starts;
}

// The item of the paragraph that holds `item`; null when item is not inside it.
const eExpr* TopItemIn(const eExpr* content, const eExpr& item) {
    // The climb starts at the item itself, so passing the content finds nothing below it and gives
    // null; the caller then redraws the whole row.
    for (const eExpr* at = &item; at != nullptr; at = at->parent) {
        if (at->parent == content) {
            return at;
        }
    }
    return nullptr;
}

// The rows of the paragraph line holding `top`, in view coordinates, when the lines broke
// as before the change (the lines after it shifted by the items added or removed); nullopt
// when the change may have moved text between lines.
std::optional<oZone> ChangedLine(MathObj row, const eExpr* content, const eExpr* top,
                                 const std::vector<int32_t>& before, int32_t countBefore) {
    const std::vector<int32_t> after = LineStarts(content);
    if (top == nullptr || after.empty() || after.size() != before.size()) {
        return std::nullopt;
    }
    const int32_t delta = content->slotCount() - countBefore;
    const int32_t m = top->index;
    size_t k = 0;
    // Ends with k at the last line that starts at or before the changed item.
    for (size_t j = 0; j < after.size(); ++j) {
        if (after[j] <= m) {
            k = j;
        }
    }
    for (size_t j = 0; j < after.size(); ++j) {
        if (after[j] != before[j] + (j > k ? delta : 0)) {
            return std::nullopt;
        }
    }
    const auto& paragraph = static_cast<const eDxString&>(*content);
    const std::vector<eDxStringInfo::Line>& lines = paragraph.lineTable->lines;
    const int32_t lineTop = lines[k].top;
    // The last line has no follower to give its lower edge, so it reaches down to the paragraph's
    // height.
    const int32_t lineBottom = k + 1 < after.size() ? lines[k + 1].top : paragraph.boxHeight();
    GetObjBox(row);
    if (!rowBoxValid()) {
        return std::nullopt;
    }
    int32_t top0 = M[M_ABS_TOP];
    // Line tops count from the paragraph and each box from its parent, so the tops up to the root
    // are added to the row's absolute top.
    for (const eExpr* at = content; at != nullptr; at = at->parent) {
        top0 += at->boxTop;
    }
    return oZone{M[M_ABS_LEFT], top0 + lineTop, M[M_ABS_RIGHT], top0 + lineBottom, 0, 0};
}

} // namespace

void InitCommentEditing() {
    _editComment = nullptr;
    _editCommentParent = nullptr;
    _commentContext.init(nullptr);
}

void StartCommentEdit(MathObj row) {
    // Opening the open row again does nothing, so its selections survive.
    if (row == _editComment) {
        return;
    }
    if (_editComment != nullptr) {
        // Has to come before the new values are set, because it clears the context, the pane and
        // the parent.
        EndCommentEdit();
    }
    eExpr* root = CommentFields(row).root.get();
    _commentContext.init(root);
    _commentContext.drawingOptions = CommentDrawingOptions();
    _editContext = &_commentContext;
    _editorPane = _curPort;
    _editComment = row;
    _editCommentParent = ParentOf(row);
    // Another comment's run of typing never continues into this one's undo step.
    _undoKind = UNDO_ALWAYS;
    if (CurrentSelList() != nullptr) {
        ClearSelList(CurrentSelList());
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
    // The origin is read from M, so the box is fetched first, and both precede the highlight,
    // which is drawn relative to that origin.
    GetObjBox(row);
    originFromRowBox();
    eToggleHilite();
}

// Unlike BeginCommentEdit this does not call GetObjBox: M must already hold the row's absolute box
// on entry.
void BeginCommentEditAt(MathObj row, oPoint point) {
    StartCommentEdit(row);
    originFromRowBox();
    eExpr* content = CommentContent(row);
    if (content == nullptr) {
        return;
    }
    eComputeScreenBox(*content);
    const eDrawBox box = _drawRect;
    // Leaves at least two units of width, so the limits of the clamp below never cross. An empty
    // box at 40 gives a right edge of 42 and an x of 40 or 41; a press beside the text lands on
    // its nearest edge.
    const int32_t right = std::max(box.right, box.left + 2);
    const oPoint p{std::clamp(point.x, box.left, right - 1),
                   std::clamp(point.y, box.top, std::max(box.top, box.bottom - 1))};
    eMouseDown(p);
}

void EndCommentEdit() {
    if (_editComment == nullptr) {
        return;
    }
    // Toggled while the context still has the tree and its selections, which the init below drops.
    eToggleHilite();
    _editComment = nullptr;
    // The pane may close with its window; the next edit names its own.
    _editorPane = nullptr;
    // Outside an edit only a comment being laid out names its theory.
    _editCommentParent = nullptr;
    _commentContext.init(nullptr);
}

void SetEditCommentExpr(OwnedItem root) {
    if (_editComment == nullptr || root == nullptr) {
        return;
    }
    CommentRecord& record = CommentFields(_editComment);
    if (auto* header = dynamic_cast<eHeader*>(root.get())) {
        // EditCommentChanged finds the row through this link when no comment is open.
        header->owner = _editComment;
    }
    record.root = std::move(root);
    // The move above released the old tree, so the context must point to the new one at once.
    _commentContext.root = record.root.get();
}

void EditCommentChanged(eExpr& item) {
    if (_editComment == nullptr) {
        // With no comment open, the top of the item's tree tells which row it belongs to. A tree
        // without an owner is no comment row, and the change needs nothing here.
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
    const eExpr* content = CommentContent(_editComment);
    // The line starts, item count and box must be read before SizeCommentRow lays the text out
    // again, or there would be nothing to compare with.
    const std::vector<int32_t> linesBefore = LineStarts(content);
    const int32_t countBefore = content != nullptr ? content->slotCount() : 0;
    eInvalidateUp(item);
    const eDrawBox before = content != nullptr ? eDrawBox{content->boxLeft, content->boxTop,
                                                          content->boxRight, content->boxBottom}
                                               : eDrawBox{};
    SizeCommentRow(_editComment);
    const eDrawBox after = content != nullptr ? eDrawBox{content->boxLeft, content->boxTop,
                                                         content->boxRight, content->boxBottom}
                                              : eDrawBox{};
    if (before != after) {
        InvalObj(_editComment);
        return;
    }
    // A change that kept every line break redraws its own line only.
    const std::optional<oZone> line =
        ChangedLine(_editComment, content, TopItemIn(content, item), linesBefore, countBefore);
    if (line) {
        InvalObjZone(_editComment, *line);
    } else {
        InvalObjRect(_editComment);
    }
}

void ShowEditComment() {
    if (_editBatch || _editComment == nullptr) {
        return;
    }
    // Nothing changed in the text, so only the highlight is toggled and the layout is left alone.
    if (!_editChanged) {
        eToggleHilite();
        return;
    }
    if (CurrentNotebook() != nullptr) {
        RelayoutViews(_editComment, SEL_WHOLE, nullptr);
    }
    // The redraw of the changed row draws the highlight again.
}

void CommentBlinkCaret() {
    if (_editComment == nullptr) {
        return;
    }
    // Fetched at each blink, since the row may have moved since the last one.
    GetObjBox(_editComment);
    if (!rowBoxValid()) {
        return;
    }
    originFromRowBox();
    eShowCaretBlink();
}

uint32_t _editedCommentsDisposed = 0;

void ForgetCommentRow(MathObj row) {
    eForgetUndoOf(row);
    ++_editedCommentsDisposed;
    if (row != _editComment) {
        return;
    }
    // The tree goes with the row: nothing may point into it afterwards.
    _editComment = nullptr;
    _commentContext.init(nullptr);
}

MathObj EditedCommentHandle() {
    return _editComment;
}

bool ResumeCommentEdit(MathObj row) {
    // The edit can only be taken up in the current notebook, so a row of another one is refused.
    if (row == nullptr || NotebookOf(row) != CurrentNotebook()) {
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

void LeaveEditedComment() {
    // Read first, because EndCommentEdit sets _editComment to null.
    MathObj row = _editComment;
    EndCommentEdit();
    if (row != nullptr) {
        SelectObj(row, SEL_WHOLE);
    }
}

bool IsUndeclaredCommentName(std::string_view text) {
    // Only single-letter names are looked up, from the parent of the edited row; a longer name
    // counts as undeclared without a search.
    if (!IsSingleLetterName(text)) {
        return true;
    }
    return FindDecl(_editCommentParent, text) == nullptr;
}

} // namespace qv
