#include "dispatch/paste_commands.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>

#include "base/error_codes.h"
#include "base/error_stack.h"
#include "display/comment_rows.h"
#include "display/invalidate.h"
#include "display/notebook_fonts.h"
#include "display/replace.h"
#include "editor/expr.h"
#include "editor/expr_code.h"
#include "editor/paragraph.h"
#include "editor/text_items.h"
#include "editor/text_style.h"
#include "framework/at_scope_end.h"
#include "framework/memory_stream.h"
#include "framework/scoped_value.h"
#include "graph/table_transfer.h"
#include "math/error_obj.h"
#include "math/knowledge.h"
#include "math/numbers.h"
#include "math/statement.h"
#include "math/store.h"
#include "math/theory.h"
#include "math/type_table.h"
#include "math/types.h"
#include "notebook/comment_rows.h"
#include "notebook/edit_modes.h"
#include "notebook/file_reader.h"
#include "notebook/notebook.h"
#include "notebook/selection.h"
#include "notebook/settings.h"
#include "notebook/text_syntax.h"
#include "notebook/undo.h"
#include "x11/clip_incr.h"
#include "x11/clip_replies.h"
#include "x11/clipboard.h"
#include "x11/help.h"
#include "x11/pixmap.h"
#include "x11/process_services.h"

namespace qv {

namespace {

// Record letters of rows, as Copy writes them: the row types but the notebook's own root.
constexpr TypeSet ROW_RECORD_LETTERS = ROW_TYPES.without(OBJ_NOTEBOOK_ROOT);

using RowSet = std::unordered_set<MathObj>;

void CollectRows(MathObj theory, RowSet& rows) {
    for (int32_t i = FirstProp(theory); i < SubObjCount(theory); ++i) {
        MathObj row = GetSubObj(theory, i);
        rows.insert(row);
        if (IsTheoryObj(row)) {
            CollectRows(row, rows);
        }
    }
}

// Records every row added since `before` was taken, so that one Undo removes them; rows
// inside an added theory go with it. Rows added side by side are one entry of the record,
// however many they are: the record's entries would run out long before a notebook's rows.
void RecordAddedRows(MathObj theory, const RowSet& before) {
    int32_t i = FirstProp(theory);
    while (i < SubObjCount(theory)) {
        MathObj row = GetSubObj(theory, i);
        if (before.count(row) != 0) {
            if (IsTheoryObj(row)) {
                RecordAddedRows(row, before);
            }
            ++i;
            continue;
        }
        const int32_t first = i;
        while (i < SubObjCount(theory) && before.count(GetSubObj(theory, i)) == 0) {
            InvalObj(GetSubObj(theory, i));
            ++i;
        }
        UndoSaveRowsIns(theory, first, i - first);
    }
}

// A text past the clipboard's limit is refused before it is read, whoever offered it (the
// program itself included): reading it would cost many times its size in memory.
void CheckPastedSize(const std::string& text) {
    if (text.size() > CLIPBOARD_READ_MAX) {
        xThrowError(ClipboardTooLargeError);
    }
}

} // namespace

// The modes of a read: typed text builds expressions the way files were written, and every
// edit goes into the one undo record the paste starts.
void ReadPastedText(const std::string& text) {
    const ScopedValue<bool> undoEachStep(_undoEachStep, false);
    const ScopedValue<bool> quiet(_quietEdit, false);
    const ScopedValue<bool> fortranish(_fortranish, true);
    const ScopedValue<bool> reading(_readingNotebook, true);
    oIMemoryStream in(text.data(), text.size());
    const ScopedValue<oIStream*> stream(_textInStream, &in);
    // A lock record in pasted text neither locks the notebook pasted into nor outlives the
    // text: its decoder would read the text's stream after it is gone.
    const ScopedValue<bool> locked(CurrentNotebook()->locked);
    const ScopedValue<int32_t> lockKey(CurrentNotebook()->lockKey);
    const AtScopeEnd lockEnded([] { EndReadLock(); });
    ReadIntoSelection();
}

namespace {

// The row a failed read was building: the row of the selection, when the read added it and
// something inside it is selected (a finished row's trailer selects the row itself).
MathObj RowInProgress(const RowSet& before) {
    SelList list{};
    GetSelection(list);
    MathObj obj = list[0].obj;
    MathObj row = obj != nullptr ? GetSelProp(obj) : nullptr;
    if (row == nullptr || row == obj || ParentOf(row) == nullptr || before.count(row) != 0) {
        return nullptr;
    }
    return row;
}

// A row the read refused (a number too long, an expression too deep) or was stopped in goes
// whole: the part read before the refusal would be another value than the one pasted.
void DropRowInProgress(const RowSet& before) {
    MathObj row = RowInProgress(before);
    if (row == nullptr) {
        return;
    }
    MathObj theory = ParentOf(row);
    const int32_t at = IndexInParent(row);
    UnselectAll();
    // The error may name a part of the row; it is gone with it.
    ClearErrorObj();
    InvalObj(theory);
    DeleteSubObjs(theory, at, at + 1);
}

// Reads the text into the selection; every row the read adds beyond the rows of `before` is
// recorded for Undo, also when the read fails part way: the rows finished by then stay, the
// row it failed in goes.
void ReadRecordingAddedRows(MathObj root, const std::string& text, const RowSet& before) {
    try {
        ReadPastedText(text);
    } catch (...) {
        DropRowInProgress(before);
        RecordAddedRows(root, before);
        throw;
    }
    RecordAddedRows(root, before);
}

void ReadRecordingAddedRows(MathObj root, const std::string& text) {
    RowSet before;
    CollectRows(root, before);
    ReadRecordingAddedRows(root, text, before);
}

void PasteRows(const std::string& text) {
    MathObj root = CurrentNotebook()->root;
    // A part's selection stands for its row: rows go after the row's group.
    SelList list{};
    GetSelection(list);
    MathObj row = list[0].obj != nullptr ? GetSelProp(list[0].obj) : nullptr;
    // Rows past what the notebook (or the group pasted into) can hold are refused before a
    // single one is read: reading them all only to fail at the end would keep the user
    // waiting for nothing.
    MathObj theory = row != nullptr && ParentOf(row) != nullptr ? ParentOf(row) : root;
    if (CountRowRecords(text) > MAX_NARY_CHILDREN - SubObjCount(theory)) {
        xThrowError(BadAddRowColError);
    }
    UnselectAll();
    if (row != nullptr) {
        SelectObj(row, SEL_WHOLE);
    }
    ReadRecordingAddedRows(root, text);
    RebuildKnowledgeFully(root);
}

// A declaration's name slot takes a name (or a placeholder): pasted math that reads as
// anything else, a product or a number, would leave a declaration no knowledge rebuild can
// build. Whatever the read left there, or however it ended, the slot gets its name back
// unless it holds one.
class DeclaredNameKept {
public:
    explicit DeclaredNameKept(MathObj target) {
        MathObj parent = target != nullptr ? ParentOf(target) : nullptr;
        if (parent != nullptr && ObjType(parent) == OBJ_DECLARATION && IndexInParent(target) == 0) {
            decl = parent;
            name.reset(DupObj(target));
        }
    }
    ~DeclaredNameKept() {
        if (!kept()) {
            UnselectAll();
            SetSubObj(decl, 0, name.release());
            InvalObj(decl);
            SelectObj(Child(decl, 0), SEL_WHOLE);
        }
    }
    DeclaredNameKept(const DeclaredNameKept&) = delete;
    DeclaredNameKept& operator=(const DeclaredNameKept&) = delete;
    DeclaredNameKept(DeclaredNameKept&&) = delete;
    DeclaredNameKept& operator=(DeclaredNameKept&&) = delete;

    // Whether the slot holds a name: always, for a paste into anything but a declared name.
    [[nodiscard]] bool kept() const {
        MathObj now = decl != nullptr ? Child(decl, 0) : nullptr;
        return decl == nullptr ||
               (now != nullptr && (ObjType(now) == OBJ_NAME || ObjType(now) == OBJ_PLACEHOLDER));
    }

private:
    MathObj decl = nullptr;
    OwnedObj name;
};

// Math text is typed into the selected part; with a row or nothing selected it goes into a
// new statement after it. The typed steps record nothing one by one: the row they edit is
// recorded whole before, and rows a record in the text adds are recorded after. The rows are
// then bound as a file's rows are when it opens: the brackets typing needed go and typed
// numbers become numbers, so the pasted row is the row its saved file reopens.
void PasteMathText(const std::string& text) {
    MathObj root = CurrentNotebook()->root;
    SelList list{};
    GetSelection(list);
    MathObj target = list[0].obj;
    // An empty statement takes the text itself, as a key typed on it does.
    if (target != nullptr && ObjType(target) == OBJ_STATEMENT && StatementExpr(target) != nullptr &&
        IsPlaceholderObj(StatementExpr(target))) {
        target = StatementExpr(target);
        UnselectAll();
        SelectObj(target, SEL_WHOLE);
    }
    const bool part = target != nullptr && !IsRowObj(target);
    // The new statement counts as a row the read added: recorded with the others when the
    // text is read, gone with a refused text.
    RowSet before;
    CollectRows(root, before);
    if (part) {
        MathObj row = GetSelProp(target);
        if (row != nullptr && ParentOf(row) != nullptr) {
            UndoSave(ParentOf(row), IndexInParent(row));
        }
    } else {
        const ScopedValue<bool> undoEachStep(_undoEachStep, false);
        MathObj placeholder = InsertNewStatement(target, /*recordUndo=*/false);
        // The text goes into the new statement alone, not also into the row it follows.
        UnselectAll();
        SelectObj(placeholder, SEL_WHOLE);
    }
    {
        const DeclaredNameKept declared(part ? target : nullptr);
        ReadRecordingAddedRows(root, text, before);
        if (!declared.kept()) {
            xThrowError(BadNameError);
        }
    }
    RebuildKnowledgeFully(root);
}

void InsertCommentRow(MathObj row) {
    SelList list{};
    GetSelection(list);
    MathObj reference = list[0].obj != nullptr ? GetSelProp(list[0].obj) : nullptr;
    InsertRowAfter(row, reference);
    UndoSavePropIns(row);
    InvalObj(row);
    UnselectAll();
    SelectObj(row, SEL_WHOLE);
}

int32_t CommentWidth() {
    return _curSettingsRec != nullptr ? _curSettingsRec->commentWidth : DEFAULT_COMMENT_WIDTH;
}

// Prose keeps its words; line breaks and tabs become blanks in the one paragraph.
void PasteProse(std::string text) {
    for (char& c : text) {
        if (static_cast<uint8_t>(c) < ' ') {
            c = ' ';
        }
    }
    InsertCommentRow(NewTextComment(text, 0, ORDINARY_COMMENT));
}

bool PasteExprCode() {
    const std::optional<std::string> code = xClipboardGetExprCode();
    if (!code) {
        return false;
    }
    OwnedItem items = etFindExprCode(code->data(), code->size());
    if (items == nullptr) {
        return false;
    }
    InsertCommentRow(NewCommentRow(std::move(items), ORDINARY_COMMENT));
    return true;
}

bool PastePicture() {
    std::unique_ptr<oPixMap> picture = xClipboardGetPixMap();
    if (picture == nullptr) {
        return false;
    }
    auto paragraph = oMake<eDxString>(0, nullptr);
    paragraph->width = CommentWidth();
    const TextStyle style = tsUnchangedStyle();
    eString* grown = paragraph->replaceRange(0, 0, 1);
    grown->setSlot(0, oMake<eUFO>(std::move(picture), &style, 0));
    InsertCommentRow(NewCommentRow(std::move(paragraph), ORDINARY_COMMENT));
    return true;
}

// Rows copied by this program (or another instance) come back as rows.
bool PasteCopiedRows(int32_t flags) {
    if ((flags & CLIP_HAS_ROWS) == 0) {
        return false;
    }
    const std::optional<std::string> records = xClipboardGetRows();
    if (!records || !IsRowText(*records)) {
        return false;
    }
    CheckPastedSize(*records);
    PasteRows(*records);
    return true;
}

// Outside comments the text wins: a copied part pastes as math, copied rows as rows.
bool PasteText(int32_t flags) {
    if ((flags & (CLIP_HAS_TEXT | CLIP_HAS_RICH_TEXT)) == 0) {
        return false;
    }
    const std::optional<std::string> text = xClipboardGetText();
    if (!text || text->empty()) {
        return false;
    }
    CheckPastedSize(*text);
    if (IsRowText(*text)) {
        PasteRows(*text);
        return true;
    }
    const char kind = GuessTextSyntax(*text, xHelpScriptClass()).kind;
    if (kind == TEXT_SYNTAX_MATH) {
        PasteMathText(*text);
        return true;
    }
    if (kind == TEXT_SYNTAX_NUMBERS) {
        PasteTableText(*text);
        return true;
    }
    PasteProse(*text);
    return true;
}

} // namespace

bool IsRowText(std::string_view text) {
    return text.size() >= 2 && text[0] == '~' && ROW_RECORD_LETTERS.contains(text[1]);
}

void PasteClipboard() {
    if (CurrentNotebook() == nullptr || CurrentNotebook()->root == nullptr) {
        return;
    }
    CheckNotebookUnlocked();
    const ClipboardPaste paste;
    int32_t flags = 0;
    xClipboardGetTypes(flags);
    UndoReset();
    const bool pasted = PasteCopiedRows(flags) || PasteText(flags) ||
                        ((flags & CLIP_HAS_EXPR_CODE) != 0 && PasteExprCode()) ||
                        ((flags & CLIP_HAS_PICTURE) != 0 && PastePicture());
    if (!pasted) {
        xBeep();
        return;
    }
    SetNotebookChanged();
}

} // namespace qv
