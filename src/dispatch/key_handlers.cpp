#include "dispatch/key_handlers.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "base/assert_log.h"
#include "base/bell.h"
#include "base/command_codes.h"
#include "base/error_stack.h"
#include "dispatch/unfilled_row.h"
#include "display/comment_commands.h"
#include "display/comment_edit.h"
#include "display/highlight.h"
#include "display/insert_structure.h"
#include "display/invalidate.h"
#include "display/key_classes.h"
#include "display/move_selection.h"
#include "display/palette_window.h"
#include "display/replace.h"
#include "display/text_edit.h"
#include "graph/table_edit.h"
#include "math/conclusions.h"
#include "math/declarations.h"
#include "math/error_obj.h"
#include "math/matrix.h"
#include "math/matrix_block.h"
#include "math/numbers.h"
#include "math/numeric_values.h"
#include "math/statement.h"
#include "math/store.h"
#include "math/symbol_chars.h"
#include "math/theory.h"
#include "math/type_table.h"
#include "math/types.h"
#include "notebook/edit_modes.h"
#include "notebook/file_reader.h"
#include "notebook/notebook.h"
#include "notebook/outline.h"
#include "notebook/undo.h"
#include "x11/process_services.h"

namespace qv {
namespace {

using KeyHandler = void (*)(const SelRec&);

constexpr int32_t KEY_FUNCTION_KIND = 5;

void UnKey(const SelRec& /*entry*/) {
    QV_CHECK(false, "UnKey");
}

TypeTable<KeyHandler> BuildKeyHandlers() {
    TypeTable<KeyHandler> table(&UnKey);
    // Negation takes keys as the operators do; placeholders and pattern letters have their own.
    table.set(STRUCTURED_EXPR_TYPES | TypeSet{OBJ_NEG}, &KeyOnOperator)
        .set({OBJ_NUM_TEXT}, &KeyOnNumberText)
        .set({OBJ_REAL}, &KeyOnReal)
        .set({OBJ_INT}, &KeyOnInteger)
        .set({OBJ_PLACEHOLDER}, &KeyOnPlaceholder)
        .set({OBJ_NAME}, &KeyOnName)
        .set({OBJ_VAR}, &KeyOnVariable)
        .set({OBJ_PATTERN}, &KeyOnWildcard)
        .set({OBJ_PRODUCT, OBJ_SUM, OBJ_LIST}, &KeyOnNary)
        .set({OBJ_MATRIX}, &KeyOnMatrix)
        .set(ROW_TYPES, &KeyOnRow);
    return table;
}

const TypeTable<KeyHandler>& KeyHandlers() {
    static const TypeTable<KeyHandler> table = BuildKeyHandlers();
    return table;
}

bool IsSpaceKey() {
    return _curKey == ' ';
}

// A placeholder in place of the whole object.
void ReplaceByPlaceholder(MathObj obj) {
    if (ParentOf(obj) == nullptr) {
        return;
    }
    ReplaceSelectedBy(obj, NewPlaceholderObj(), SEL_WHOLE);
}

// --- Named operators typed as names --------------------------------------------------------

struct NamedOperator {
    std::string_view name;
    char type;
    int32_t children;
    char kind;
};

constexpr std::array<NamedOperator, 19> NAMED_OPERATORS{{
    {"abs", OBJ_ABS, 1, 0},
    {"sqrt", OBJ_SQRT, 1, 0},
    {"root", OBJ_NTH_ROOT, 2, 0},
    {"Diff", OBJ_DERIV_OP, 2, 'p'},
    {"Partial", OBJ_DERIV_OP, 2, 'p'},
    {"Derivative", OBJ_DERIV_OP, 2, 'd'},
    {"POverPx", OBJ_DERIV_OP, 3, 'v'},
    {"DOverDx", OBJ_DERIV_OP, 3, 'u'},
    {"Adjoint", OBJ_CONJUGATE, 1, 0},
    {"CrossProduct", OBJ_CROSS, 2, 0},
    {"DotProduct", OBJ_DOT, 2, 0},
    {"Conditional", OBJ_PIECEWISE, 1, 0},
    {"Integral", OBJ_INTEGRAL, 1, 0},
    {"EvaluateAt", OBJ_EVAL_BAR, 2, 0},
    {"Summation", OBJ_SUMMATION, 3, 0},
    {"PiProduct", OBJ_INDEX_PRODUCT, 4, 0},
    {"Limit", OBJ_LIMIT, 3, 0},
    {"LimitP", OBJ_LIMIT, 3, '+'},
    {"LimitN", OBJ_LIMIT, 3, '-'},
}};

MathObj Parenthesised(MathObj child) {
    return NewUnaryObj(OBJ_PAREN, child);
}

// The operator with its placeholders, the first wrapped in parentheses; `first` is that
// first placeholder.
MathObj BuildNamedOperator(const NamedOperator& op, MathObj& first) {
    first = NewPlaceholderObj();
    OwnedObj firstOwned(Parenthesised(first));
    OwnedObj made;
    if (op.type == OBJ_DERIV_OP) {
        const size_t words = 2 * sizeof(int32_t);
        made.reset(
            NewObj(OBJ_DERIV_OP, static_cast<size_t>(op.children) * sizeof(MathObj) + words));
        Blk(made.get()).count = op.children;
        ObjPayload<int32_t>(made.get())[0] = 0;
        ObjPayload<int32_t>(made.get())[1] = static_cast<unsigned char>(op.kind);
    } else if (op.type == OBJ_LIMIT) {
        made.reset(NewLimitObj(nullptr, nullptr, nullptr, op.kind));
    } else {
        made.reset(NewNaryObj(op.type, op.children));
    }
    SetSubObj(made.get(), 0, firstOwned.release());
    for (int32_t i = 1; i < op.children; ++i) {
        const bool wrapped = op.children == 3 && op.type == OBJ_DERIV_OP && i == 1;
        MathObj placeholder = NewPlaceholderObj();
        SetSubObj(made.get(), i, wrapped ? Parenthesised(placeholder) : placeholder);
    }
    return made.release();
}

// A table's heading y(x) read from a file or a paste comes back as it was written: an
// application whatever y is declared. A table may define a variable that follows x, and
// headed by the product y*(x) it would define nothing, and the next save would write that
// product. Typed by hand, and anywhere else in the text read, f(x) follows f's declaration.
bool ReadsTableHeading(MathObj name) {
    MathObj parent = ParentOf(name);
    return _readingNotebook && _curKey == '(' && parent != nullptr &&
           ObjType(parent) == OBJ_VALUE_TABLE && IndexInParent(name) == TABLE_HEADING;
}

// '(' '[' '{' typed at the end of a name: a function application or a named operator. False
// when the name is neither.
bool OpenBracketAfterName(const SelRec& entry) {
    MathObj obj = entry.obj;
    const std::string text = ObjText(obj);
    MathObj decl = VarLookup(TheoryOf(obj), obj);
    if ((decl != nullptr && DeclKind(decl) == KEY_FUNCTION_KIND) || ReadsTableHeading(obj)) {
        MathObj placeholder = NewPlaceholderObj();
        OwnedObj argument(Parenthesised(placeholder));
        MathObj applied = NewApplyObj(DupObj(obj), argument.release());
        ReplaceSelectedBy(obj, applied, SEL_WHOLE);
        ReselectObj(placeholder, SEL_WHOLE);
        return true;
    }
    for (const NamedOperator& op : NAMED_OPERATORS) {
        if (op.name == text) {
            MathObj first = nullptr;
            MathObj made = BuildNamedOperator(op, first);
            ReplaceSelectedBy(obj, made, SEL_WHOLE);
            ReselectObj(first, SEL_WHOLE);
            return true;
        }
    }
    return false;
}

// Converts an integer or real in place into number text; the old form is recorded first,
// so that Undo gives it back.
void ToNumberText(const SelRec& entry, SelRec& converted) {
    MathObj obj = entry.obj;
    UndoNoteReplace(obj);
    SelPos position = entry.pos;
    if (ObjType(obj) == OBJ_REAL) {
        const int32_t digits = _curSettings != nullptr && _curSettings->displayDigits > 0
                                   ? _curSettings->displayDigits
                                   : MAX_DISPLAY_DIGITS;
        RealToNumText(obj, &position, digits);
    } else {
        IntToNumText(obj);
    }
    InvalObj(obj);
    converted.set(obj, position);
}

// Deletes columns (or rows) [from, to) of a matrix whose whole other dimension is selected.
void DeleteMatrixLines(MathObj matrix, int32_t from, int32_t to, bool columns) {
    const MatrixDims dims = GetMatrixDims(matrix);
    const int32_t total = columns ? dims.columns : dims.rows;
    if (to - from >= total) {
        ReplaceByPlaceholder(matrix);
        return;
    }
    UndoNoteReplace(matrix);
    for (int32_t n = from; n < to; ++n) {
        if (columns) {
            DeleteMatrixColumn(matrix, from);
        } else {
            DeleteMatrixRow(matrix, from);
        }
    }
    if (SubObjCount(matrix) == 1 && ParentOf(matrix) != nullptr) {
        MathObj cell = GetSubObj(matrix, 0);
        OwnedObj owned(DetachSubObj(matrix, 0));
        ReplaceInParent(matrix, owned.release());
        TrimDeadSelection();
        FinishReplace(cell);
        ReselectObj(cell, SEL_WHOLE);
        return;
    }
    FinishReplace(matrix);
    const MatrixDims after = GetMatrixDims(matrix);
    SelRec block;
    if (columns) {
        block.setBlock(matrix, 0, from, after.rows, from);
    } else {
        block.setBlock(matrix, from, 0, from, after.columns);
    }
    ReselectObj(block.obj, block.pos);
}

void DeleteInMatrix(const SelRec& entry) {
    MathObj matrix = entry.obj;
    const MatrixDims dims = GetMatrixDims(matrix);
    SelBlock b = UnpackSelBlock(matrix, entry.pos);
    b.rowStart = std::min(b.rowStart, dims.rows);
    b.colStart = std::min(b.colStart, dims.columns);
    b.rowEnd = std::clamp(b.rowEnd, b.rowStart, dims.rows);
    b.colEnd = std::clamp(b.colEnd, b.colStart, dims.columns);
    const bool allRows = b.rowStart == 0 && b.rowEnd >= dims.rows;
    const bool allColumns = b.colStart == 0 && b.colEnd >= dims.columns;
    if (allRows && allColumns) {
        ReplaceByPlaceholder(matrix);
        return;
    }
    if (allRows || allColumns) {
        const bool columns = allRows;
        int32_t from = columns ? b.colStart : b.rowStart;
        const int32_t to = columns ? b.colEnd : b.rowEnd;
        if (from == to) {
            if (from == 0) {
                ReselectObj(matrix, SEL_WHOLE);
                return;
            }
            --from;
        }
        DeleteMatrixLines(matrix, from, to, columns);
        return;
    }
    if (b.rowStart >= b.rowEnd || b.colStart >= b.colEnd) {
        // A block of no cells inside the matrix holds nothing to delete.
        ReselectObj(matrix, entry.pos);
        return;
    }
    UndoNoteReplace(matrix);
    MatrixRange range{b.colStart, b.rowStart, b.colEnd, b.rowEnd};
    PasteIntoMatrix(matrix, range, NewPlaceholderObj());
    FinishReplace(matrix);
    ReselectObj(matrix, entry.pos);
}

void ReplaceMatrixCells(const SelRec& entry) {
    MathObj matrix = entry.obj;
    const MatrixDims dims = GetMatrixDims(matrix);
    const SelBlock b = UnpackSelBlock(matrix, entry.pos);
    std::vector<int32_t> cells;
    for (int32_t r = b.rowStart; r < std::min(b.rowEnd, dims.rows); ++r) {
        for (int32_t c = b.colStart; c < std::min(b.colEnd, dims.columns); ++c) {
            cells.push_back(r * dims.columns + c);
        }
    }
    const KeyClass cls = CurKeyClass();
    if (cls == KeyClass::OPERATOR) {
        std::vector<MathObj> objects;
        objects.reserve(cells.size());
        for (const int32_t i : cells) {
            objects.push_back(GetSubObj(matrix, i));
        }
        for (MathObj cell : objects) {
            if (cell != nullptr && IsLiveObj(cell)) {
                SelRec{cell, SEL_WHOLE}.insertOperator();
            }
        }
        return;
    }
    if (cls != KeyClass::NAME && cls != KeyClass::DIGIT) {
        InsertForKey(entry);
        return;
    }
    const std::string text(1, static_cast<char>(_curKey));
    UndoNoteReplace(matrix);
    std::vector<MathObj> made;
    for (const int32_t i : cells) {
        MathObj cell = cls == KeyClass::NAME ? NewNameObj(text) : NewNumTextObj(text);
        SetSubObj(matrix, i, cell);
        made.push_back(cell);
    }
    FinishReplace(matrix);
    TrimDeadSelection();
    for (MathObj cell : made) {
        ReselectObj(cell, TextCaret(1));
    }
}

// The statement a key on a selected statement row goes to: its own empty expression, or a
// new statement after it.
void KeyOnStatementRow(const SelRec& entry) {
    MathObj expr = StatementExpr(entry.obj);
    if (expr != nullptr && IsPlaceholderObj(expr)) {
        KeyOnPlaceholder(SelRec{expr, SEL_WHOLE});
        return;
    }
    // The arithmetic commands apply their function to what is selected: a row selected by its
    // marker stands for its expression.
    if (expr != nullptr && _curKey >= CMD_FUNCTION_FIRST && _curKey <= CMD_FUNCTION_LAST) {
        KeyObj(SelRec{expr, SEL_WHOLE});
        return;
    }
    // Typing on a selected statement starts the next one; a key that puts nothing into it
    // leaves the row selected as it was.
    MathObj placeholder = InsertNewStatement(entry.obj, true);
    Unselect(placeholder);
    if (KeyIntoNewRow(placeholder, _curKey) && IsLiveObj(entry.obj)) {
        ReselectObj(entry.obj, entry.pos);
    }
}

// A declaration declares a name: its name slot holds a name or a placeholder. A digit, an
// operator, a space (which splits the name) or an inserted structure would leave it holding
// something else, which no knowledge rebuild can declare; such keys are refused there. A file
// being read types its declarations as they were saved, and the rebuild reports a bad one.
bool KeyMakesNoDeclaredName(const SelRec& entry) {
    MathObj parent = ParentOf(entry.obj);
    if (_readingNotebook || parent == nullptr || ObjType(parent) != OBJ_DECLARATION ||
        IndexInParent(entry.obj) != 0) {
        return false;
    }
    const int32_t key = _curKey;
    const CommandCode group = key & CMD_GROUP_MASK;
    if ((key & CMD_TEMPLATE_MASK) == CMD_TEMPLATE_GROUP || group == CMD_VARIABLE_KEY_GROUP ||
        group == CMD_WILDCARD_GROUP || group == CMD_MATRIX_GROUP) {
        return true;
    }
    const KeyClass cls = KeyCharClass(key);
    const bool spaced = entry.pos >= 0 && (entry.pos & SEL_TYPED_SPACE) != 0;
    return cls == KeyClass::DIGIT || cls == KeyClass::OPERATOR || IsSpaceKey() ||
           (spaced && cls == KeyClass::NAME);
}

} // namespace

// The Select-menu moves only move the selection: the number and variable handlers must not
// turn their object into text for them, which is an edit (and makes a conclusion a given).
bool IsSelectionMove(int32_t key) {
    return key >= CMD_SELECT_IN && key <= CMD_SELECT_EVERYTHING;
}

void KeyObj(const SelRec& entry) {
    if (entry.obj == nullptr) {
        return;
    }
    if (KeyMakesNoDeclaredName(entry)) {
        ReselectObj(entry.obj, entry.pos);
        xBeep();
        return;
    }
    KeyHandlers()[ObjType(entry.obj)](entry);
}

void KeyOnNumberText(const SelRec& entry) {
    MathObj obj = entry.obj;
    const int32_t key = _curKey;
    if (IsDigitKey()) {
        entry.typeIntoText();
        return;
    }
    if (IsDeleteKey(key)) {
        if (!IsLiveObj(obj)) {
            return;
        }
        DeleteInText(entry);
        if (IsLiveObj(obj) && ObjType(obj) == OBJ_NUM_TEXT) {
            const std::string text = ObjText(obj);
            if (!text.empty() && text[0] == EXPONENT_MARK && text.size() < MAX_NUM_TEXT_LENGTH) {
                // An exponent needs a mantissa: "e5" stays "1e5".
                UndoNoteReplace(obj);
                SetObjText(obj, "1" + text);
                FinishReplace(obj);
                ReselectObj(obj, TextCaret(1));
            }
        }
        return;
    }
    const std::string text = ObjText(obj);
    if (key == '.' && text.find('.') == std::string::npos) {
        entry.typeIntoText();
        return;
    }
    const auto length = static_cast<int32_t>(text.size());
    if (key == '.' && length > 1 && text.back() == '.' && entry.pos == TextCaret(length)) {
        // A second point after the number starts a range: the first one was the range's,
        // not a decimal point, so "3..." is the range 3 to what follows.
        UndoNoteReplace(obj);
        SetObjText(obj, text.substr(0, text.size() - 1));
        FinishReplace(obj);
        SelRec at = entry;
        at.pos = TextCaret(length - 1);
        InsertForKey(at);
        return;
    }
    if (entry.pos >= 0 && (entry.pos & SEL_TYPED_SPACE) == 0) {
        const bool hasExponent = text.find(EXPONENT_MARK) != std::string::npos;
        if ((key == 'e' || key == 'E') && !hasExponent) {
            _curKey = static_cast<unsigned char>(EXPONENT_MARK);
            entry.typeIntoText();
            return;
        }
        const TextRange r = TextRangeOf(entry.pos, static_cast<int32_t>(text.size()));
        if ((key == '+' || key == '-') && r.start > 0 &&
            text[static_cast<size_t>(r.start - 1)] == EXPONENT_MARK) {
            entry.typeIntoText();
            return;
        }
    }
    // The cell editor of a value table hands the other keys to its table.
    if (InValueTableRow(obj)) {
        TableCellText(entry);
        return;
    }
    if (IsSpaceKey()) {
        entry.splitNameAtCaret();
        return;
    }
    InsertForKey(entry);
}

void KeyOnReal(const SelRec& entry) {
    const int32_t key = _curKey;
    const bool edits = IsDigitKey() || IsDeleteKey(key) || key == '.' || key == 'e' || key == 'E';
    if (!edits) {
        InsertForKey(entry);
        return;
    }
    SelRec converted;
    ToNumberText(entry, converted);
    KeyOnNumberText(converted);
}

void KeyOnInteger(const SelRec& entry) {
    if (IsSelectionMove(_curKey)) {
        InsertForKey(entry);
        return;
    }
    SelRec converted;
    ToNumberText(entry, converted);
    KeyOnNumberText(converted);
}

void KeyOnPlaceholder(const SelRec& entry) {
    MathObj obj = entry.obj;
    const int32_t key = _curKey;
    if (IsDeleteKey(key) || key == CMD_BACKSPACE_BYTE) {
        if (IsLiveObj(obj)) {
            entry.deleteBackward();
        }
        return;
    }
    if ((entry.pos == SEL_WHOLE || entry.pos == SEL_WHOLE_2) && entry.combineRelation(key)) {
        return;
    }
    if (key == '.') {
        ReplaceSelectedBy(obj, NewNumTextObj("0."), TextCaret(2));
        return;
    }
    if (key == '?') {
        ReselectObj(obj, 1);
        return;
    }
    SelRec at = entry;
    if (entry.pos == 1) {
        if (key >= 'a' && key <= 'z') {
            ReplaceSelectedBy(obj, NewWildcardObj(static_cast<char>(key)), TextCaret(1));
            return;
        }
        at.pos = SEL_AFTER;
    }
    InsertForKey(at);
}

void KeyOnName(const SelRec& entry) {
    MathObj obj = entry.obj;
    const int32_t key = _curKey;
    if (_readingNotebook && IsDigitKey() && entry.pos >= 0 && (entry.pos & SEL_TYPED_SPACE) == 0) {
        // A typed digit ends a name, so files write a name's digit after an apostrophe; read
        // back, the pair is that digit inside the name.
        const std::string text = ObjText(obj);
        const TextRange r = TextRangeOf(entry.pos, static_cast<int32_t>(text.size()));
        if (r.start > 0 && text[static_cast<size_t>(r.start - 1)] == '\'') {
            SelRec over = entry;
            over.setRange(obj, r.start - 1, r.end);
            over.typeIntoText();
            return;
        }
    }
    if (IsNameKey()) {
        const std::string text = ObjText(obj);
        if (entry.pos >= 0 && (entry.pos & SEL_TYPED_SPACE) == 0 && key != '\'') {
            const TextRange r = TextRangeOf(entry.pos, static_cast<int32_t>(text.size()));
            const uint8_t alternate = AltFontChar(static_cast<uint8_t>(key));
            if (r.start > 0 && text[static_cast<size_t>(r.start - 1)] == '\'' && alternate != 0) {
                // An apostrophe followed by a letter gives the letter's symbol-font form.
                _curKey = alternate;
                SelRec over = entry;
                over.setRange(obj, r.start - 1, r.end);
                over.typeIntoText();
                return;
            }
        }
        entry.typeIntoText();
        return;
    }
    if (IsDeleteKey(key)) {
        if (IsLiveObj(obj)) {
            DeleteInText(entry);
        }
        return;
    }
    if (IsSpaceKey()) {
        entry.splitNameAtCaret();
        return;
    }
    if ((key == '(' || key == '[' || key == '{') && entry.pos >= 0 &&
        (entry.pos & SEL_TYPED_SPACE) == 0) {
        const auto length = static_cast<int32_t>(ObjText(obj).size());
        const TextRange r = TextRangeOf(entry.pos, length);
        if (r.start == length && r.end == length && OpenBracketAfterName(entry)) {
            return;
        }
    }
    InsertForKey(entry);
}

void KeyOnVariable(const SelRec& entry) {
    if (IsSelectionMove(_curKey)) {
        InsertForKey(entry);
        return;
    }
    MathObj obj = entry.obj;
    MathObj decl = getvardef(obj);
    if (!DeclHasName(decl)) {
        if (decl != nullptr) {
            (void)ExposeRow(decl);
            // Showing the row may draw it, and drawing binds it again, which can replace
            // what stands in its name's place: the name is read only afterwards.
            MathObj name = DeclaredNameOf(decl);
            ReselectObj(name != nullptr ? name : decl, SEL_WHOLE);
        }
        ThrowErrorObj(BadVarDefError, decl != nullptr ? decl : obj);
    }
    UndoNoteReplace(obj);
    VarToName(obj);
    KeyOnName(entry);
}

void KeyOnWildcard(const SelRec& entry) {
    if (IsDeleteKey(_curKey)) {
        if (IsLiveObj(entry.obj)) {
            ReplaceByPlaceholder(entry.obj);
        }
        return;
    }
    if (IsSpaceKey()) {
        entry.splitNameAtCaret();
        return;
    }
    InsertForKey(entry);
}

void KeyOnOperator(const SelRec& entry) {
    if (IsDeleteKey(_curKey)) {
        if (IsLiveObj(entry.obj)) {
            ReplaceByPlaceholder(entry.obj);
        }
        return;
    }
    InsertForKey(entry);
}

void KeyOnNary(const SelRec& entry) {
    MathObj obj = entry.obj;
    if (!IsDeleteKey(_curKey)) {
        InsertForKey(entry);
        return;
    }
    if (!IsLiveObj(obj)) {
        return;
    }
    const int32_t count = SubObjCount(obj);
    int32_t start = std::min(entry.start(count), count);
    const int32_t end = std::clamp(entry.end(count), start, count);
    if (start == end && start > 0) {
        --start;
    }
    if (start == 0 && end >= count) {
        ReplaceByPlaceholder(obj);
        return;
    }
    if (start == end) {
        ReselectObj(obj, SEL_WHOLE);
        return;
    }
    if (count - (end - start) == 1) {
        MathObj remaining = GetSubObj(obj, start == 0 ? end : 0);
        UndoNoteReplace(obj);
        OwnedObj owned(DetachFromParent(remaining));
        ReplaceInParent(obj, owned.release());
        TrimDeadSelection();
        FinishReplace(remaining);
        ReselectObj(remaining, start == 0 ? SEL_BEFORE : SEL_AFTER);
        return;
    }
    UndoNoteReplace(obj);
    DeleteSubObjs(obj, start, end);
    FinishReplace(obj);
    ReselectObj(obj, TextCaret(start));
}

void KeyOnMatrix(const SelRec& entry) {
    MathObj matrix = entry.obj;
    if (IsDeleteKey(_curKey)) {
        if (IsLiveObj(matrix)) {
            DeleteInMatrix(entry);
        }
        return;
    }
    const MatrixDims dims = GetMatrixDims(matrix);
    const SelBlock b = UnpackSelBlock(matrix, entry.pos);
    const bool whole = entry.pos < 0 || (b.rowStart == 0 && b.colStart == 0 &&
                                         b.rowEnd >= dims.rows && b.colEnd >= dims.columns);
    if (whole) {
        KeyOnOperator(entry);
        return;
    }
    ReplaceMatrixCells(entry);
}

bool RunSelectCommand(const SelRec& entry, int32_t key) {
    switch (key) {
    case CMD_SELECT_IN:
    case CMD_SELECT_FIRST:
        entry.selectIn(key == CMD_SELECT_FIRST);
        return true;
    case CMD_SELECT_OUT:
        entry.selectOut();
        return true;
    case CMD_SELECT_ROW:
        SelectWholeObj(entry);
        return true;
    case CMD_SELECT_EVERYTHING:
        SelectEverything();
        return true;
    default:
        return false;
    }
}

void KeyOnRow(const SelRec& entry) {
    MathObj row = entry.obj;
    const int32_t key = _curKey;
    if (RunSelectCommand(entry, key)) {
        return;
    }
    switch (key) {
    case CMD_SELECT_RELATION:
        // The relation around a row is the row itself.
        entry.selectRelation();
        return;
    case CMD_EDITOR_CARET_1:
    case CMD_EDITOR_CARET_2:
    case CMD_EDITOR_CARET_3:
    case CMD_EDITOR_CARET_4:
    case CMD_EDITOR_CARET_5:
    case CMD_EDITOR_CARET_6:
        ReselectObj(row, entry.pos);
        return;
    case CMD_OUTDENT:
    case CMD_INDENT: {
        // The move selects the entry again itself; selecting it here first would make that
        // second selection take it away.
        SelRec moved = entry;
        if (key == CMD_OUTDENT) {
            moved.outdentRow();
        } else {
            moved.indentRow();
        }
        return;
    }
    case CMD_CLEAR:
    case CMD_CUT:
    case CMD_DELETE_BACKWARD:
        if (IsLiveObj(row)) {
            DeleteRows(entry);
        }
        return;
    default:
        break;
    }
    if (MoveSelectionCmd(key, row, entry.pos)) {
        return;
    }
    const char type = ObjType(row);
    if (type == OBJ_STATEMENT || type == OBJ_CONCLUSION) {
        KeyOnStatementRow(entry);
        return;
    }
    if (type == OBJ_COMMENT && _undoEachStep) {
        ReselectObj(row, entry.pos);
        CommentCommand(key);
        return;
    }
    ReselectObj(row, entry.pos);
}

void DeleteRows(const SelRec& entry) {
    MathObj row = entry.obj;
    MathObj theory = ParentOf(row);
    if (theory == nullptr) {
        ReselectObj(row, entry.pos);
        return;
    }
    const int32_t at = IndexInParent(row);
    const int32_t end = RowGroupEnd(theory, at);
    bool declarationGone = false;
    // The last row of the group goes first: a conclusion indented under its source row is
    // saved for Undo before the source's deletion strips its steps, and the record, replayed
    // backwards, puts the source back before the rows under it.
    for (int32_t n = std::min(end, SubObjCount(theory)) - 1; n >= at; --n) {
        MathObj gone = GetSubObj(theory, n);
        declarationGone = declarationGone || ObjType(gone) == OBJ_DECLARATION;
        if (!_quietEdit && _undoEachStep) {
            UndoSavePropDel(gone);
        }
        CascadeRowChange(gone);
        ClearLaidOutUp(gone);
        Unselect(gone);
        xCheckAbort();
        DeleteSubObjs(theory, n, n + 1);
    }
    SetNotebookChanged();
    if (CurrentNotebook() != nullptr) {
        CurrentNotebook()->invalViews();
    }
    InvalObj(theory);
    if (declarationGone) {
        // The variables palette loses the name's key.
        RebuildPalettes();
    }
    TrimDeadSelection();
    const int32_t first = FirstProp(theory);
    for (int32_t i = std::min(at, SubObjCount(theory)) - 1; i >= first; --i) {
        MathObj before = GetSubObj(theory, i);
        if (before != nullptr && (Blk(before).flags & OBJ_HIDDEN) == 0) {
            ReselectObj(before, SEL_WHOLE);
            return;
        }
    }
    if (first < SubObjCount(theory) && GetSubObj(theory, first) != nullptr) {
        ReselectObj(GetSubObj(theory, first), SEL_WHOLE);
    } else if (ObjType(theory) != OBJ_NOTEBOOK_ROOT) {
        ReselectObj(theory, SEL_WHOLE);
    }
}

void SelectWholeObj(const SelRec& entry) {
    MathObj row = RowOf(entry.obj);
    ReselectObj(row != nullptr ? row : entry.obj, SEL_WHOLE);
}

void SelectEverything() {
    EndCommentEdit();
    ShowSelection(false);
    MathObj root = CurrentTheoryRoot();
    if (root != nullptr) {
        for (int32_t i = FirstProp(root); i < SubObjCount(root);
             i = std::max(i + 1, RowGroupEnd(root, i))) {
            SelectAdd(GetSubObj(root, i), SEL_WHOLE);
        }
    }
    ShowSelection(true);
}

} // namespace qv
