#include "graph/table_edit.h"

#include <string>

#include "base/command_codes.h"
#include "base/error_stack.h"
#include "display/abs_box.h"
#include "display/click.h"
#include "display/disp_metrics.h"
#include "display/invalidate.h"
#include "display/notebook_view.h"
#include "display/replace.h"
#include "display/text_edit.h"
#include "graph/table_transfer.h"
#include "graph/table_view.h"
#include "math/conclusions.h"
#include "math/numbers.h"
#include "math/store.h"
#include "math/type_chars.h"
#include "notebook/edit_modes.h"
#include "notebook/notebook.h"
#include "notebook/settings.h"
#include "notebook/undo.h"
#include "numeric/value_table.h"

namespace qv {
namespace {

constexpr int32_t TAB_KEY = 0x6304;
constexpr int32_t NEXT_CELL_KEY = 0x6603;
constexpr unsigned char INFINITY_BYTE = 0xB0;

MathObj EditorOf(MathObj table) {
    return Child(table, TABLE_CELL_EDITOR);
}

MathObj TableOfEditor(MathObj editor) {
    const MathObj parent = ParentOf(editor);
    return parent != nullptr && ObjType(parent) == OBJ_VALUE_TABLE ? parent : nullptr;
}

SelPos WholeText(MathObj editor) {
    const auto length = static_cast<int32_t>(ObjText(editor).size());
    return (0 << SEL_RANGE_SHIFT) | length;
}

void Changed(MathObj table) {
    InvalObj(table);
    SetNotebookChanged();
}

// The values, their arguments or their number changed: the rows that read the table are
// computed again, as after an edited statement.
void ValuesChanged(MathObj table) {
    Changed(table);
    NoteObjChanged(table);
}

int32_t DisplayDigits() {
    const int32_t digits = _curSettings != nullptr ? _curSettings->displayDigits : 0;
    return digits > 0 ? digits : MAX_DISPLAY_DIGITS;
}

// While one exists, the cell being edited shows its value as stored, with nothing waiting to
// be written back. Undo of a write-back made by a click gives the table back so: the text
// typed, or the cell emptied, is what the click wrote, and if it came back beside the old
// value it would be written again as soon as the cell is left (an emptied cell would lose its
// value to "?").
class StoredCellShown {
public:
    explicit StoredCellShown(MathObj table)
        : table(table)
        , editor(EditorOf(table)) {
        const TablePayload& fields = TableFields(table);
        if (editor == nullptr || (fields.flags & TABLE_EDIT_PENDING) == 0 ||
            fields.selectedCell == TABLE_NO_CELL) {
            editor = nullptr;
            return;
        }
        typed = ObjText(editor);
        SetObjText(editor, FormatRealText(TableCellValue(table, fields.selectedCell), false,
                                          RealTextMode::DISPLAY, DisplayDigits()));
        TableFields(table).flags &= static_cast<uint8_t>(~TABLE_EDIT_PENDING);
    }
    ~StoredCellShown() {
        if (editor != nullptr) {
            SetObjText(editor, typed);
            TableFields(table).flags |= TABLE_EDIT_PENDING;
        }
    }
    StoredCellShown(const StoredCellShown&) = delete;
    StoredCellShown& operator=(const StoredCellShown&) = delete;
    StoredCellShown(StoredCellShown&&) = delete;
    StoredCellShown& operator=(StoredCellShown&&) = delete;

private:
    MathObj table;
    MathObj editor;
    std::string typed;
};

// A click is no command, so nothing has started an Undo step for what it changes: a typed
// value written back, or the header opened or closed, is a step of its own, which gives the
// whole table back as it was.
void StartTableStep(MathObj table) {
    UndoReset();
    const StoredCellShown stored(table);
    UndoNoteReplace(table);
}

bool WriteBackPending(MathObj table) {
    const TablePayload& fields = TableFields(table);
    return (fields.flags & TABLE_EDIT_PENDING) != 0 && fields.selectedCell != TABLE_NO_CELL;
}

// Replaces the editor's text as a recorded edit, then writes it back.
void SetEditorText(MathObj table, const std::string& text) {
    const MathObj editor = EditorOf(table);
    UndoNoteReplace(editor);
    SetObjText(editor, text);
    FinishReplace(editor);
    ReselectObj(editor, WholeText(editor));
    TableSync(table);
}

// The cell after `cell`: the header fields in turn, then the values; the last value gets a
// new undefined one after it. NO_CELL when there is nothing to move from.
int32_t NextCell(MathObj table, int32_t cell) {
    const TablePayload& fields = TableFields(table);
    const int32_t width = TableValueWidth(table);
    switch (cell) {
    case TABLE_START_FIELD:
        return TABLE_END_FIELD;
    case TABLE_END_FIELD:
        return TABLE_POINTS_FIELD;
    case TABLE_POINTS_FIELD:
        return TABLE_STEP_FIELD;
    case TABLE_STEP_FIELD:
        if (fields.count == 0) {
            TableSetCount(table, 1, true);
            ValuesChanged(table);
        }
        return 0;
    default:
        break;
    }
    if (cell < 0) {
        return TABLE_NO_CELL;
    }
    if (cell + 1 < fields.count * width) {
        return cell + 1;
    }
    // The block may move as it grows.
    TableSetCount(table, fields.count + 1, true);
    ValuesChanged(table);
    return (TableFields(table).count - 1) * width;
}

void ToggleHeaderNow(MathObj table) {
    StartTableStep(table);
    TableSelectCell(table, TABLE_NO_CELL);
    TableFields(table).flags ^= TABLE_HEADER_SHOWN;
    Changed(table);
    SelectObj(table, SEL_WHOLE);
    RevealSelection();
}

using TableButton = void (*)(MathObj);

constexpr TableButton HEADER_BUTTONS[4] = {&ExportTableToFile, &ImportTableFromFile,
                                           &CopyTableToClipboard, &PasteIntoTable};

// A button pressed acts at once: a release tracked in the notebook's view is lost when the
// click is quicker than the program reaches the tracking, and the button would do nothing.
void PressButton(MathObj table, TableButton button) {
    button(table);
}

bool Inside(const oZone& z, oPoint p) {
    return p.x >= z.left && p.x < z.right && p.y >= z.top && p.y < z.bottom;
}

// The cell under a point relative to the table; NO_CELL outside every cell.
int32_t CellAt(MathObj table, const TableLayout& l, oPoint p) {
    const TablePayload& fields = TableFields(table);
    const int32_t h = l.lineHeight;
    if (p.y < l.headerTop || h <= 0) {
        return TABLE_NO_CELL;
    }
    if (p.y < l.headerTop + 3 * h) {
        const int32_t line = (p.y - l.headerTop) / h;
        if (line == 2 || p.x < l.fieldLeft) {
            // The range line shows the values' extent; nothing there is edited.
            return TABLE_NO_CELL;
        }
        const bool first = p.x < l.fieldLeft + l.valueColumn;
        if (line == 0) {
            return first ? TABLE_START_FIELD : TABLE_END_FIELD;
        }
        return first ? TABLE_POINTS_FIELD : TABLE_STEP_FIELD;
    }
    if (p.y < l.rowsTop || p.x < l.valueLeft || fields.count == 0) {
        return TABLE_NO_CELL;
    }
    int32_t row = (p.y - l.rowsTop) / h;
    row = row < 0 ? 0 : (row >= fields.count ? fields.count - 1 : row);
    if (!IsComplexTable(table)) {
        return row;
    }
    return 2 * row + (p.x >= l.valueLeft + l.valueColumn ? 1 : 0);
}

// The table whose emptied value cell the selection is in, or null.
MathObj EmptiedCellTable() {
    if (CurrentNotebook() == nullptr || SelectionCount() == 0) {
        return nullptr;
    }
    const MathObj editor = CurrentSelList()[0].obj;
    const MathObj table = editor != nullptr ? TableOfEditor(editor) : nullptr;
    if (table == nullptr || IndexInParent(editor) != TABLE_CELL_EDITOR ||
        TableFields(table).selectedCell < 0 || !ObjText(editor).empty()) {
        return nullptr;
    }
    return table;
}

} // namespace

void TableSync(MathObj table) {
    if (TableSyncValue(table)) {
        ValuesChanged(table);
    }
}

void TableSelectCell(MathObj table, int32_t cell) {
    const int32_t old = TableFields(table).selectedCell;
    TableSync(table);
    // Fetched after the write-back, which may have moved the block.
    TablePayload& fields = TableFields(table);
    fields.selectedCell = cell;
    fields.flags &= static_cast<uint8_t>(~TABLE_EDIT_PENDING);
    const MathObj editor = EditorOf(table);
    if (editor == nullptr) {
        return;
    }
    if (cell == TABLE_NO_CELL) {
        Blk(editor).flags |= OBJ_HIDDEN;
        if (old != TABLE_NO_CELL) {
            InvalObj(table);
        }
        return;
    }
    SetObjText(editor, FormatRealText(TableCellValue(table, cell), false, RealTextMode::DISPLAY,
                                      DisplayDigits()));
    // The text was set, not typed: nothing waits to be written back.
    fields.flags &= static_cast<uint8_t>(~TABLE_EDIT_PENDING);
    PlaceCellEditor(table);
    InvalObj(table);
}

void TableToggleHeader(MathObj table, oWidget& /*pane*/) {
    ToggleHeaderNow(table);
}

bool TableClick(MathObj table, oPoint anchor, oPoint current, SelRec* result) {
    const oZone box = CurrentAbsBox();
    const oPoint p{anchor.x - box.left, anchor.y - box.top};
    const TableLayout l = TableLayoutOf(table);
    const bool press = anchor.x == current.x && anchor.y == current.y;
    if (Inside(l.toggle, p)) {
        if (press) {
            PressButton(table, &ToggleHeaderNow);
        }
        result->set(nullptr, 0);
        return true;
    }
    const TablePayload& fields = TableFields(table);
    if ((fields.flags & TABLE_HEADER_SHOWN) == 0) {
        return false;
    }
    if (Inside(l.buttons, p)) {
        const int32_t buttonWidth = l.buttons.width() / 4;
        const int32_t i = buttonWidth > 0 ? (p.x - l.buttons.left) / buttonWidth : 0;
        if (press && i >= 0 && i < 4) {
            PressButton(table, HEADER_BUTTONS[i]);
        }
        result->set(nullptr, 0);
        return true;
    }
    const int32_t cell = CellAt(table, l, p);
    if (cell == TABLE_NO_CELL) {
        return false;
    }
    if (cell != fields.selectedCell) {
        if (WriteBackPending(table)) {
            StartTableStep(table);
        }
        TableSelectCell(table, cell);
    }
    const MathObj editor = EditorOf(table);
    if (editor != nullptr && !ClickTest(editor, anchor, current, result)) {
        result->set(editor, WholeText(editor));
    }
    return true;
}

void TableCellText(const SelRec& entry) {
    const MathObj editor = entry.obj;
    const MathObj table = TableOfEditor(editor);
    if (table == nullptr) {
        return;
    }
    const int32_t key = _curKey;
    const int32_t cell = TableFields(table).selectedCell;
    if (key == '?') {
        SetEditorText(table, "?");
        return;
    }
    if (key == INFINITY_BYTE) {
        const std::string text = ObjText(editor);
        const bool negative = !text.empty() && text[0] == '-';
        SetEditorText(table, std::string(negative ? "-" : "") + static_cast<char>(INFINITY_BYTE));
        return;
    }
    if (key == ' ' || key == ',' || key == ';' || key == TAB_KEY || key == NEXT_CELL_KEY) {
        if (cell == TABLE_NO_CELL) {
            return;
        }
        // The value written back and a line appended go with this key's Undo step.
        UndoNoteReplace(table);
        TableSync(table);
        const int32_t next = NextCell(table, cell);
        if (next == TABLE_NO_CELL) {
            return;
        }
        TableSelectCell(table, next);
        ReselectObj(editor, WholeText(editor));
        return;
    }
    if (key == '-') {
        entry.typeIntoText();
        TableSync(table);
        return;
    }
    ReselectObj(editor, entry.pos);
}

void TableCellKey(const SelRec& entry) {
    const MathObj editor = entry.obj;
    const MathObj table = TableOfEditor(editor);
    if (table == nullptr) {
        return;
    }
    if (!ObjText(editor).empty()) {
        UndoNoteReplace(editor);
        SetObjText(editor, "");
        FinishReplace(editor);
        ReselectObj(editor, TextCaret(0));
        return;
    }
    TablePayload& fields = TableFields(table);
    const int32_t cell = fields.selectedCell;
    if (cell < 0) {
        if (cell != TABLE_NO_CELL) {
            UndoNoteReplace(editor);
            SetObjText(editor, "?");
            FinishReplace(editor);
            ReselectObj(editor, WholeText(editor));
        }
        return;
    }
    // An empty value cell takes its line with it. Undo gives the line back as it stood
    // before it was emptied: the cell's value, shown in the editor, nothing left to write.
    fields.flags &= static_cast<uint8_t>(~TABLE_EDIT_PENDING);
    SetObjText(editor, FormatRealText(TableCellValue(table, cell), false, RealTextMode::DISPLAY,
                                      DisplayDigits()));
    UndoNoteReplace(table);
    const int32_t width = TableValueWidth(table);
    const int32_t row = cell / width;
    if (row < fields.count) {
        double* values = TableValues(table);
        for (int32_t i = row * width; i < (fields.count - 1) * width; ++i) {
            values[i] = values[i + width];
        }
        TableSetCount(table, fields.count - 1, false);
    }
    fields.selectedCell = TABLE_NO_CELL;
    const int32_t previous = row > 0 ? (row - 1) * width + (width - 1) : TABLE_STEP_FIELD;
    TableSelectCell(table, previous);
    const auto length = static_cast<int32_t>(ObjText(editor).size());
    ReselectObj(editor, TextCaret(length));
    ValuesChanged(table);
}

EmptiedCellLeave::EmptiedCellLeave()
    : notebook(CurrentNotebook())
    , table(EmptiedCellTable()) {
}

EmptiedCellLeave::~EmptiedCellLeave() {
    // The click may have closed the notebook, or changed the table under it.
    if (table == nullptr || !IsOpenNotebook(notebook) || CurrentNotebook() != notebook ||
        !LiesInTree(notebook->root, table) || EmptiedCellTable() == table) {
        return;
    }
    const int32_t cell = TableFields(table).selectedCell;
    const MathObj editor = EditorOf(table);
    if (cell < 0 || editor == nullptr || !ObjText(editor).empty()) {
        return;
    }
    try {
        ErrorFrame frame;
        // Written back as a click writes a typed value back: a step of its own for Undo.
        TableFields(table).flags |= TABLE_EDIT_PENDING;
        StartTableStep(table);
        TableSelectCell(table, cell);
    } catch (const QvError&) {
        // Nothing a value cell writes back throws; a failure to lay the editor out again
        // leaves the value written and the old text shown.
    }
}

} // namespace qv
