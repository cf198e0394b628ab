/*
 * Turns what the clipboard offers into items of the comment being edited, or hands it to the
 * notebook when it belongs outside the comment. PasteIntoComment asks for the available types and
 * tries them in a fixed order: expression code, copied rows, text, picture. Text goes on to
 * PasteText, which picks between pasting rows, converting math, making a value table, inserting
 * expression code and typing words. Ready-made items end in InsertIntoComment, which needs
 * _editComment set and uses the first selection of _editContext. Paths that produce rows of their
 * own call EndCommentEdit before they hand over.
 */
#include "display/comment_paste.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "display/comment_edit.h"
#include "display/comment_rows.h"
#include "display/draw.h"
#include "display/invalidate.h"
#include "display/math_to_items.h"
#include "display/row_kinds.h"
#include "editor/expr.h"
#include "editor/expr_code.h"
#include "editor/highlight.h"
#include "editor/selection.h"
#include "editor/text_items.h"
#include "editor/text_style.h"
#include "editor/typed_text.h"
#include "framework/scoped_value.h"
#include "math/command_dispatcher.h"
#include "math/knowledge.h"
#include "math/numbers.h"
#include "math/statement.h"
#include "math/store.h"
#include "math/theory.h"
#include "math/type_chars.h"
#include "notebook/comment_rows.h"
#include "notebook/notebook.h"
#include "notebook/selection.h"
#include "notebook/text_syntax.h"
#include "x11/clip_replies.h"
#include "x11/clipboard.h"
#include "x11/help.h"
#include "x11/pixmap.h"
#include "x11/process_services.h"

namespace qv {

namespace {

constexpr std::string_view ROWS_OF_COMMENTS = "~Q";

// Math text read as notebook text into a statement made for it after the comment, then
// converted into items; the statement goes again. None when nothing but a placeholder came.
Owned<eSimpString> MathTextItems(const std::string& text) {
    // Remembered before the pause below sets _editComment to null, because the temporary statement
    // is inserted after this row.
    MathObj comment = _editComment;
    // The edit pauses while the text is read as notebook keys, and resumes after.
    const ScopedValue<MathObj> paused(_editComment, nullptr);
    OwnedObj row(NewStatementObj(NewPlaceholderObj()));
    // The plain handle is kept because release() gives the row away to InsertRowAfter, while the
    // later steps still have to find the statement.
    MathObj statement = row.get();
    InsertRowAfter(row.release(), comment);
    SelList saved{};
    GetSelection(saved);
    UnselectAll();
    SelectObj(StatementExpr(statement), SEL_WHOLE);
    // Runs on both the normal and the failing path. Parent and index are looked up at removal
    // time, since replaying the text may have changed the rows around the statement; without a
    // parent nothing is deleted, and the saved selection is put back either way.
    const auto removeStatement = [&] {
        MathObj theory = ParentOf(statement);
        if (theory != nullptr) {
            DeleteSubObjs(theory, IndexInParent(statement), IndexInParent(statement) + 1);
        }
        SetSelection(saved);
    };
    OwnedObj expr;
    try {
        seam<CommandDispatcher>().replayText(text);
        // A duplicate is taken because removing the statement takes its own expression with it.
        expr = OwnedObj(DupObj(StatementExpr(statement)));
    } catch (...) {
        // The notebook must not keep the temporary row when the replay throws; the paused edit
        // resumes as the exception leaves the function.
        removeStatement();
        throw;
    }
    removeStatement();
    if (CurrentNotebook() != nullptr) {
        // Done after the removal, so that the rebuild goes over a notebook without the temporary
        // statement.
        RebuildKnowledgeFully(CurrentNotebook()->root);
    }
    if (expr == nullptr || ObjType(expr.get()) == OBJ_PLACEHOLDER) {
        return nullptr;
    }
    return ObjToDisplayString(expr.get());
}

bool PasteText(const std::string& text) {
    if (text.rfind(ROWS_OF_COMMENTS, 0) == 0) {
        // The text served just to recognise the rows: the dispatcher is not given it and pastes
        // from the clipboard itself, after the edit has ended.
        EndCommentEdit();
        seam<CommandDispatcher>().pasteClipboard();
        return true;
    }
    const char guessed = GuessTextSyntax(text, xHelpScriptClass()).kind;
    // In a comment of another kind everything counts as prose, so its text is neither read as math
    // nor made into a table. The guess itself is kept apart for the multibyte test at the end.
    const char kind =
        CommentFields(_editComment).kind == ORDINARY_COMMENT ? guessed : TEXT_SYNTAX_PROSE;
    // Tried before the kinds are told apart: text that looks like math but reads as expression
    // code skips the math conversion and is inserted as code.
    OwnedItem code = etFindExprCode(text.data(), text.size());
    if (kind == TEXT_SYNTAX_MATH && code == nullptr) {
        Owned<eSimpString> items = MathTextItems(text);
        if (items != nullptr) {
            InsertIntoComment(std::move(items));
        }
        // Answers true even when the math gave no items, so the caller neither goes on to a
        // picture nor rings.
        return true;
    }
    if (kind == TEXT_SYNTAX_NUMBERS) {
        // Columns of numbers become a value table after the comment.
        EndCommentEdit();
        seam<TableRowKind>().pasteText(text);
        return true;
    }
    if (code != nullptr) {
        InsertIntoComment(std::move(code));
        return true;
    }
    // Bytes pair into one character only in multibyte text: otherwise a Latin-1 byte is one
    // character.
    _editorPane = _curPort;
    // This tests the guess and not the kind, which was forced to prose for other comments;
    // multibyte text is thus still paired there.
    kTypeText(text, kMultibyteInterface() || guessed == TEXT_SYNTAX_MULTIBYTE);
    RefreshComment(_editComment);
    SetNotebookChanged();
    return true;
}

bool PastePictureIntoComment() {
    std::unique_ptr<oPixMap> picture = xClipboardGetPixMap();
    if (picture == nullptr) {
        return false;
    }
    const TextStyle style = tsUnchangedStyle();
    InsertIntoComment(oMake<eUFO>(std::move(picture), &style, 0));
    return true;
}

} // namespace

void InsertIntoComment(OwnedItem items) {
    // Null items are an accepted input: PasteIntoComment passes on the result of etFindExprCode
    // unchecked, and unreadable code then changes nothing.
    if (_editComment == nullptr || items == nullptr) {
        return;
    }
    eExpr* content = CommentContent(_editComment);
    if (content == nullptr || !content->isString()) {
        return;
    }
    // The fallback is an empty selection behind the last item: in a comment of 5 items both ends
    // are 5. The editor's first selection replaces it when its owner is a string, which the cast
    // to eString below relies on.
    eSelection place{content, content->slotCount(), content->slotCount(), 0, 0};
    if (_editContext != nullptr && !_editContext->records().empty() &&
        _editContext->records().front().owner != nullptr &&
        _editContext->records().front().owner->isString()) {
        place = _editContext->records().front();
    }
    (void)eExpr::placeInString(std::move(items), place, static_cast<eString*>(place.owner));
    if (_editContext != nullptr) {
        const eSelection inserted = _lastInsertion;
        // The old selections are replaced by a caret, an empty selection with both ends at the end
        // of the insertion. If that end is 5, the caret is 5 to 5. A context without a root gets
        // the comment's content as its root.
        _editContext->init(_editContext->root != nullptr ? _editContext->root : content);
        (void)_editContext->addSelection(
            eSelection{inserted.owner, inserted.end, inserted.end, 0, 0});
        eMergeAdjacentWords();
    }
    RefreshComment(_editComment);
    InvalObj(_editComment);
    SetNotebookChanged();
}

void PasteIntoComment() {
    if (_editComment == nullptr) {
        return;
    }
    // Stays alive until the function returns, and so spans all the clipboard reads below.
    const ClipboardPaste paste;
    int32_t flags = 0;
    xClipboardGetTypes(flags);
    // Expression code comes first and ends the paste whether or not it could be read, so a text or
    // picture offered beside it is not tried.
    if ((flags & CLIP_HAS_EXPR_CODE) != 0) {
        // Unreadable expression code pastes nothing.
        const std::optional<std::string> code = xClipboardGetExprCode();
        if (code) {
            InsertIntoComment(etFindExprCode(code->data(), code->size()));
        }
        return;
    }
    if ((flags & CLIP_HAS_ROWS) != 0) {
        // Copied comment rows travel as rows only (their text targets carry no file code):
        // they leave the edit and paste as rows, as they did when they came as text.
        const std::optional<std::string> rows = xClipboardGetRows();
        // Rows that do not start with the comment prefix fall through to the text branch.
        if (rows && rows->rfind(ROWS_OF_COMMENTS, 0) == 0) {
            EndCommentEdit();
            seam<CommandDispatcher>().pasteClipboard();
            return;
        }
    }
    if ((flags & (CLIP_HAS_TEXT | CLIP_HAS_RICH_TEXT)) != 0) {
        const std::optional<std::string> text = xClipboardGetText();
        // PasteText answers true on each of its paths, so a picture gets its turn just when the
        // text is absent or empty.
        if (text && !text->empty() && PasteText(*text)) {
            return;
        }
    }
    if ((flags & CLIP_HAS_PICTURE) != 0 && PastePictureIntoComment()) {
        return;
    }
    xBeep();
}

} // namespace qv
