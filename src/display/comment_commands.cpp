/*
 * Styles the comments of a selection, inserts new comment rows, and types into, splits or joins
 * the one being edited. The functions share the editor's state: _editComment names the open row
 * and _commentContext holds its tree and selections, so a row is opened with StartCommentEdit
 * before any editor function acts on it. Opening a row clears the notebook's own selection, so
 * whatever is needed from that selection is read beforehand. Changing a string or table can put a
 * new node in its place, which is why the code goes on with returned nodes or asks CommentContent
 * again.
 */
#include "display/comment_commands.h"

#include <algorithm>
#include <limits>
#include <span>
#include <vector>

#include "base/error_codes.h"
#include "display/comment_edit.h"
#include "display/comment_rows.h"
#include "display/comment_tables.h"
#include "display/draw.h"
#include "display/highlight.h"
#include "display/invalidate.h"
#include "display/layout.h"
#include "display/replace.h"
#include "editor/edit_commands.h"
#include "editor/edit_undo.h"
#include "editor/expr.h"
#include "editor/highlight.h"
#include "editor/matrix.h"
#include "editor/selection.h"
#include "editor/style_dialog.h"
#include "editor/text_items.h"
#include "math/current_notebook.h"
#include "math/store.h"
#include "math/theory.h"
#include "math/type_chars.h"
#include "notebook/comment_rows.h"
#include "notebook/edit_modes.h"
#include "notebook/notebook.h"
#include "notebook/outline.h"
#include "notebook/selection.h"
#include "notebook/undo.h"
#include "x11/alert.h"
#include "x11/process_services.h"

namespace qv {

namespace {

constexpr int32_t NEW_STATEMENT_AFTER = 26177;
constexpr int32_t NEW_COMMENT = 26178;
constexpr int32_t FONT_DIALOG_CODE = 25600;
constexpr int32_t DIALOG_STYLE_CODE = 25601;

// Clears the batch flag when the styling of selected comments ends, even by an error.
class BatchEnd {
public:
    BatchEnd() = default;
    ~BatchEnd() { _editBatch = false; }
    BatchEnd(const BatchEnd&) = delete;
    BatchEnd& operator=(const BatchEnd&) = delete;
    BatchEnd(BatchEnd&&) = delete;
    BatchEnd& operator=(BatchEnd&&) = delete;
};

// Keeps the edited comment and the quiet-edit flag across a command that may throw.
class CommentStateGuard {
public:
    // The snapshot is taken before the command runs; the destructor compares the state it finds
    // with it.
    CommentStateGuard()
        : comment(_editComment)
        , quiet(_quietEdit)
        , disposed(_editedCommentsDisposed) {}
    ~CommentStateGuard() {
        _quietEdit = quiet;
        // The comment is edited again, unless a comment row went away meanwhile: the saved
        // one may be among them.
        if (_editComment != comment && disposed == _editedCommentsDisposed && comment != nullptr) {
            try {
                StartCommentEdit(comment);
            } catch (...) {
                // A destructor may not throw; the comment then stays as the error left it.
                _editComment = nullptr;
            }
        }
    }
    CommentStateGuard(const CommentStateGuard&) = delete;
    CommentStateGuard& operator=(const CommentStateGuard&) = delete;
    CommentStateGuard(CommentStateGuard&&) = delete;
    CommentStateGuard& operator=(CommentStateGuard&&) = delete;

    // A command that ends or moves the edit on purpose keeps what it did.
    void release() {
        // Takes the snapshot again from the present state, so the destructor finds no difference
        // and leaves the edit where the command put it.
        comment = _editComment;
        quiet = _quietEdit;
        disposed = _editedCommentsDisposed;
    }

private:
    MathObj comment;
    bool quiet;
    // The value of _editedCommentsDisposed at the snapshot. ForgetCommentRow raises that counter
    // for whichever row goes away, so even an unrelated comment's disposal keeps the destructor
    // from opening the saved row.
    uint32_t disposed;
};

// Styling the comments of a selection one after another.
struct CommentStyling {
    int32_t code = 0;
    int32_t styled = 0;
    bool cancelled = false;

    // A comment row is edited whole and takes the command. The font dialog asks once, over
    // the first comment; the others take its answer, and a cancel styles none of them.
    void style(MathObj member) {
        eExpr* content =
            member != nullptr && ObjType(member) == OBJ_COMMENT ? CommentContent(member) : nullptr;
        // Rows that are not comments end here without counting as styled, so a selection without
        // comments leaves the count at 0.
        if (content == nullptr) {
            return;
        }
        // Moves the edit to this row, closing the one styled before; the selection added below
        // then belongs to this row's tree.
        StartCommentEdit(member);
        _commentContext.clearSelections();
        eAddSelection(content, 0, content->slotCount(), 0, 1);
        if (code == FONT_DIALOG_CODE) {
            // The dialog needs the selection made above, so it runs after the first comment is
            // opened. A cancel returns before the count rises, and the flag stops both loops of
            // the caller.
            if (tsRunFSSDialog() != FSS_ACCEPTED) {
                cancelled = true;
                return;
            }
            code = DIALOG_STYLE_CODE;
        }
        kEditCommand(code, UNDO_ALWAYS);
        ++styled;
    }
};

} // namespace

void StyleSelectedComments(int32_t code) {
    ShowSelection(false);
    const std::span<const SelRec> selected = CurrentSelection();
    // StartCommentEdit clears the notebook's selection list, so the entries are copied out first
    // and selected again at the end.
    std::vector<SelRec> saved(selected.begin(), selected.end());
    EndCommentEdit();
    CommentStyling styling{code};
    // While this is set ShowEditComment returns at once, so the views are not laid out again for
    // each comment.
    _editBatch = true;
    {
        const BatchEnd batchEnd;
        for (const SelRec& entry : saved) {
            MathObj row = RowOf(entry.obj);
            if (row == nullptr || styling.cancelled) {
                continue;
            }
            MathObj parent = ParentOf(row);
            const int32_t first = IndexInParent(row);
            const int32_t end = RowGroupEnd(parent, first);
            // The upper bound makes the row itself count even when the group end does not lie
            // beyond it: with first 4 and end 4 row 4 is still visited, with end 7 rows 4, 5 and 6
            // are.
            for (int32_t i = first; i < std::max(end, first + 1) && !styling.cancelled; ++i) {
                styling.style(GetSubObj(parent, i));
            }
        }
        // The last comment is closed before the saved entries are selected again, so the notebook
        // does not have both an open comment and selected objects.
        EndCommentEdit();
    }
    for (const SelRec& entry : saved) {
        SelectObj(entry.obj, entry.pos);
    }
    // Three outcomes: something was styled and the edit is finished off, nothing was a comment and
    // the user is told so, or the dialog was cancelled and nothing more happens.
    if (styling.styled > 0) {
        kEndEdit();
    } else if (!styling.cancelled) {
        (void)xErrorAlert(OnlyOnCommentsError);
    }
    ShowSelection(true);
}

MathObj InsertComment(MathObj obj, bool recordUndo, int32_t /*kind*/) {
    if (_curPort == nullptr || CurrentNotebook() == nullptr) {
        return nullptr;
    }
    // The place is settled before UnselectAll, since the fallback is the first selected object. If
    // nothing is selected either, InsertRowAfter gets null.
    MathObj place = obj;
    if (place == nullptr && CurrentSelList() != nullptr && CurrentSelList()[0].obj != nullptr) {
        place = CurrentSelList()[0].obj;
    }
    EndCommentEdit();
    UnselectAll();
    MathObj row = NewTextComment(" ", 0, ORDINARY_COMMENT);
    InsertRowAfter(row, place);
    RedrawObj(row);
    // Without recordUndo the undo state stays untouched, and the caller has to deal with it.
    if (recordUndo) {
        UndoReset();
        UndoSavePropIns(row);
    }
    SetNotebookChanged();
    BeginCommentEdit(row);
    RevealInViews(row, SEL_WHOLE);
    return row;
}

void CommentTextInput(uint16_t character) {
    if (_editComment == nullptr) {
        if (_curPort == nullptr || CurrentNotebook() == nullptr) {
            return;
        }
        // Read before UnselectAll for the same reason as in InsertComment.
        MathObj place = CurrentSelList() != nullptr && CurrentSelList()[0].obj != nullptr
                            ? CurrentSelList()[0].obj
                            : nullptr;
        UnselectAll();
        MathObj row = NewTextComment("", 0, ORDINARY_COMMENT);
        InsertRowAfter(row, place);
        InvalObj(row);
        SetNotebookChanged();
        BeginCommentEdit(row);
    }
    // StartCommentEdit names the pane only when an edit begins, so a keystroke into an edit
    // already open names the current one itself.
    _editorPane = _curPort;
    eAsianKeystroke(character);
}

void CommentCommand(int32_t code) {
    if (_editComment == nullptr) {
        xBeep();
        return;
    }
    // If the command throws, the guard opens the comment again that was being edited here.
    CommentStateGuard guard;
    _editorPane = _curPort;
    eExpr* content = CommentContent(_editComment);
    // A command needs a selection to act on. When there is none, the end of the text is used; a
    // content that is not a plain string has no such place, and the command is given up after a
    // refresh.
    if (_commentContext.records().empty()) {
        if (content == nullptr || !content->isDxString()) {
            RefreshNotebook();
            return;
        }
        eSelection end;
        content->getEndSelection(end);
        eAddSelectionRecord(&end);
    }
    // The size before the command, kept to see afterwards whether the row must be refreshed.
    const eExpr* root = _commentContext.root;
    const int32_t width = root != nullptr ? root->boxWidth() : 0;
    const int32_t height = root != nullptr ? root->boxHeight() : 0;
    // Kept in a local because EndCommentEdit sets _editComment to null.
    MathObj row = _editComment;
    switch (code) {
    case NEW_STATEMENT_AFTER: {
        EndCommentEdit();
        // Released only after the edit has ended, so the guard remembers that no comment is open.
        // Otherwise its destructor would see the edit gone and start it again on the old row.
        guard.release();
        UndoReset();
        (void)InsertNewStatement(row, true);
        RevealInViews(row, SEL_WHOLE);
        return;
    }
    case NEW_COMMENT:
        SplitEditComment();
        break;
    default:
        kEditCommand(code, UNDO_COMMAND);
        break;
    }
    // Reached only when the command did not throw; until here an error still brings the old edit
    // back.
    guard.release();
    // The pointers are compared before root is used, because the command may have put another tree
    // in its place. With the same root, a height going from 14 to 28 refreshes the row, while an
    // unchanged size needs nothing here.
    if (_editComment != nullptr && root == _commentContext.root && root != nullptr &&
        (root->boxWidth() != width || root->boxHeight() != height)) {
        RefreshComment(_editComment);
    }
}

// The row is duplicated, the copy goes in front of it, and each of the two then loses one part.
// With 10 items and a selection from 4 to 6, the copy keeps items 0 to 3 and the edited row items
// 6 to 9; the selected items 4 and 5 end up in neither. With a caret, from equals to and nothing
// is lost.
void SplitEditComment() {
    if (_editComment == nullptr) {
        return;
    }
    if (_commentContext.records().empty()) {
        RefreshNotebook();
        return;
    }
    MathObj row = _editComment;
    eExpr* content = CommentContent(row);
    if (content != nullptr && content->isDxString()) {
        content = GatherIntoTable(static_cast<eString*>(content));
    }
    const eSelection first = _commentContext.records().front();
    eExpr* holder = first.owner;
    // A selection may run backwards, so its ends are put in order first.
    int32_t from = std::min(first.start, first.end);
    int32_t to = std::max(first.start, first.end);
    if (holder != nullptr && holder->isWord()) {
        // A caret or range inside a word splits the word there first.
        auto* w = static_cast<eWord*>(holder);
        const int32_t at = w->index;
        eExpr* string = w->parent;
        if (string == nullptr) {
            return;
        }
        // Up to here from and to count characters of the word; afterwards they count items of the
        // string around it. In "comment" with characters 3 to 4 selected, the word keeps "com" and
        // the tail "ent". If the word is item 2, the tail becomes item 3 and both ends become 3.
        if (from > 0 && from < w->length()) {
            // The copy must be taken before the word itself is shortened, or the tail would be
            // empty.
            OwnedItem tail = w->copy();
            (void)static_cast<eWord*>(tail.get())->replaceChars(0, to, "");
            (void)w->replaceChars(from, w->length(), "");
            eString* grown = static_cast<eString*>(string)->replaceRange(at + 1, at + 1, 1);
            grown->setSlot(at + 1, std::move(tail));
            string = grown;
            from = to = at + 1;
        } else {
            // The word stays in one piece: from its start the split falls before it, from its end
            // after it. For a word at item 5 that gives 5 or 6.
            from = to = from == 0 ? at : at + 1;
        }
        holder = string;
        // Splitting the word put a new string in the content's place.
        content = CommentContent(row);
    }
    if (content == nullptr || !content->isDxString() || holder == nullptr ||
        !holder->isDxString()) {
        // Inside a structure the new-comment command is the editor's new line.
        kEditCommand(0x6603, UNDO_COMMAND);
        return;
    }
    // In a table the split falls between rows: the text's row is the holder's.
    const bool inTable = IsCommentTable(content) && holder->parent == content->getSlot(0);
    if (!inTable && holder != content) {
        kEditCommand(0x6603, UNDO_COMMAND);
        return;
    }
    const int32_t tableRow = inTable ? holder->index : 0;
    MathObj parent = ParentOf(row);
    const int32_t index = IndexInParent(row);
    UndoResetSave(row);
    MathObj before = DupCommentRow(row);
    // The copy starts neither collapsed nor locked, whatever the edited row is.
    Blk(before).flags &= static_cast<uint8_t>(~(OBJ_COLLAPSED | OBJ_LOCKED_ROW));
    // Inserting at the row's own index puts the copy in front: with index 3 the copy is at 3 and
    // the edited row moves to 4.
    InsertSubObj(parent, index, before);
    UndoSavePropIns(before);
    // The selection records point at items that the cuts below take away, so they go first.
    _commentContext.clearSelections();
    // The first row keeps the text before the selection, the edited row the text after it.
    eExpr* copied = CommentContent(before);
    if (copied != nullptr && copied->isString()) {
        // Item 0 of a table comment is the table, and its slot tableRow is the text being split.
        eExpr* text = inTable ? copied->getSlot(0)->getSlot(tableRow) : copied;
        const int32_t count = text->slotCount();
        text = static_cast<eString*>(text)->replaceRange(std::min(from, count), count, 0);
        eInvalidateUp(*text);
        if (inTable) {
            // Both halves keep the split row, each with its own part of the text. A split in row 2
            // of 5 leaves rows 0 to 2 in the copy and rows 2 to 4 in the edited row.
            copied = KeepTableRows(static_cast<eString*>(CommentContent(before)), 0, tableRow + 1);
            eInvalidateUp(*copied);
        }
    }
    eExpr* text = holder;
    const int32_t count = text->slotCount();
    auto* rest = static_cast<eString*>(text)->replaceRange(0, std::min(to, count), 0);
    eInvalidateUp(*rest);
    if (inTable) {
        auto* kept = KeepTableRows(static_cast<eString*>(CommentContent(row)), tableRow,
                                   std::numeric_limits<int32_t>::max());
        eInvalidateUp(*kept);
        // A table left with one row gave its items to the text itself.
        eExpr* remaining = CommentContent(row);
        rest = static_cast<eString*>(IsCommentTable(remaining) ? remaining->getSlot(0)->getSlot(0)
                                                               : remaining);
    }
    InvalObj(before);
    InvalObj(row);
    SetNotebookChanged();
    // The caret goes to the start of the text that the edited row kept, so typing goes on behind
    // the split.
    eAddSelection(rest, 0, 0, 0, 1);
    _caretShown = true;
    GetObjBox(row);
    RevealInViews(row, SEL_WHOLE);
}

// The previous row takes over both the text and the edit, and this row is deleted. The result
// tells whether the key was used up, not whether rows were joined: it is also true for the first
// row and after a row that is no comment.
bool JoinPreviousComment() {
    MathObj row = _editComment;
    if (row == nullptr) {
        return false;
    }
    MathObj parent = ParentOf(row);
    const int32_t index = IndexInParent(row);
    eExpr* content = CommentContent(row);
    if (parent == nullptr || content == nullptr) {
        return false;
    }
    // Nothing comes before the first row, so the caret just stays at the start.
    if (index <= FirstSubObjIndex(parent)) {
        eAddSelection(content, 0, 0, 0, 1);
        return true;
    }
    MathObj previous = GetSubObj(parent, index - 1);
    if (previous == nullptr || ObjType(previous) != OBJ_COMMENT) {
        EndCommentEdit();
        ShowSelection(false);
        SelectObj(row, SEL_WHOLE);
        ShowSelection(true);
        return true;
    }
    eExpr* target = CommentContent(previous);
    if (target == nullptr || !target->isString()) {
        return false;
    }
    // The edit moves to the surviving row before any item does. This row still exists, so content
    // stays valid until the deletion below.
    StartCommentEdit(previous);
    _commentContext.clearSelections();
    eExpr* joined = nullptr;
    const bool thisTable = IsCommentTable(content);
    const bool previousTable = IsCommentTable(target);
    if (thisTable && previousTable) {
        // The rows of this table follow the previous table's; the caret at the first of them.
        auto& to = static_cast<eMatrix&>(*target->getSlot(0));
        // The old row count is the index of the first appended row: with 3 rows before, the caret
        // goes to row 3.
        const int32_t rows = to.rowCount();
        eMatrix* grown = AppendTableRows(to, static_cast<eMatrix&>(*content->getSlot(0)));
        joined = grown;
        eAddSelection(grown->getCell(rows, 0), 0, 0, 0, 1);
    } else if (thisTable) {
        // The previous text becomes the first row of this table, which becomes its content.
        auto& table = static_cast<eMatrix&>(*content->getSlot(0));
        // The previous text has to be in the new row 0 before replaceRange clears its slots to
        // make room for the table.
        eMatrix* grown = InsertTableRow(table, 0, static_cast<eString&>(*target));
        auto* text = static_cast<eString*>(target)->replaceRange(0, target->slotCount(), 1);
        text->setSlot(0, content->takeSlot(grown->index));
        joined = text;
        // Row 0 now holds the previous text, so the row where the caret stood has become row 1.
        eAddSelection(static_cast<eMatrix*>(text->getSlot(0))->getCell(1, 0), 0, 0, 0, 1);
    } else if (previousTable) {
        // This text becomes the previous table's last row.
        auto& to = static_cast<eMatrix&>(*target->getSlot(0));
        const int32_t rows = to.rowCount();
        eMatrix* grown = InsertTableRow(to, rows, static_cast<eString&>(*content));
        joined = grown;
        eAddSelection(grown->getCell(rows, 0), 0, 0, 0, 1);
    } else {
        const int32_t n = target->slotCount();
        const int32_t m = content->slotCount();
        // Opens m empty slots at the end and moves the items into them. Joining 3 items to 4 fills
        // slots 4 to 6, and the caret goes to 4, where the texts meet.
        eString* text = static_cast<eString*>(target)->replaceRange(n, n, m);
        for (int32_t k = 0; k < m; ++k) {
            text->setSlot(n + k, content->takeSlot(k));
        }
        joined = text;
        eAddSelection(text, n, n, 0, 1);
    }
    eInvalidateUp(*joined);
    // Possible only now that the items have been taken out, as the row owns what is left of its
    // tree. The edit already belongs to the previous row, so ForgetCommentRow for this one would
    // not end it.
    DeleteSubObjs(parent, index, index + 1);
    eRedrawInPlace(*CommentContent(previous));
    InvalObjRect(parent);
    InvalObj(previous);
    // Undo records from before the join would describe a row that is gone and items that now have
    // another owner.
    eForgetUndo();
    UndoReset();
    return true;
}

} // namespace qv
