/*
 * Moves table values as text between a table and a file, the clipboard or a string;
 * TableWriteValues and TableReadValues do the conversion over a stream. Reading into an existing
 * table on the user's request drops the cell selection, starts a new undo record, reads, and then
 * refreshes the display even after a failure. Pasted text that becomes a new table is read in full
 * before the notebook is touched.
 */
#include "graph/table_transfer.h"

#include <optional>

#include "base/error_stack.h"
#include "base/string_resources.h"
#include "display/highlight.h"
#include "display/invalidate.h"
#include "display/replace.h"
#include "framework/file_stream.h"
#include "framework/memory_stream.h"
#include "gen/rids.h"
#include "graph/table_edit.h"
#include "math/conclusions.h"
#include "math/selection_hidden.h"
#include "math/store.h"
#include "math/theory.h"
#include "notebook/notebook.h"
#include "notebook/selection.h"
#include "notebook/undo.h"
#include "numeric/table_text.h"
#include "numeric/value_table.h"
#include "x11/alert.h"
#include "x11/clip_replies.h"
#include "x11/clip_store.h"
#include "x11/clipboard.h"
#include "x11/file_dialog.h"
#include "x11/process_services.h"

namespace qv {
namespace {

// The clipboard text grows from this many bytes.
constexpr size_t CLIP_TEXT_START = 1000;

// After the values of a table in the notebook changed.
void TableValuesChanged(MathObj table) {
    NoteObjChanged(table);
    InvalObj(table);
    RevealSelection();
    SetNotebookChanged();
}

std::string ResText(int32_t rid) {
    const char* text = xGetResString(rid);
    return text != nullptr ? text : "";
}

} // namespace

void ExportTableTo(MathObj table, const std::string& path) {
    oOFileStream out(path.c_str(), false);
    TableWriteValues(table, out);
    // Reached only when writing succeeded: an exception above skips it, so a partial text does not
    // take the target's place.
    out.close();
}

void ExportTableToFile(MathObj table) {
    TableSync(table);
    std::string path = ResText(rid_DataFilenameString);
    // `path` goes in as the proposed name and comes back as the chosen one.
    if (!xAskSaveFile(xGetResString(rid_EnterDataFilenameString), path)) {
        return;
    }
    try {
        const ErrorFrame frame;
        ExportTableTo(table, path);
    } catch (const QvError& e) {
        (void)xErrorAlert(e.code);
    }
}

void ImportTableFrom(MathObj table, const std::string& path) {
    oIFileStream in(path.c_str());
    TableReadValues(table, -1, in);
    in.close();
}

void ImportTableFromFile(MathObj table) {
    std::string path;
    if (!xAskOpenFile(xGetResString(rid_ChooseDataFilenameString), path, "t")) {
        return;
    }
    TableSelectCell(table, TABLE_NO_CELL);
    UndoReset();
    // Must come before the read, while the table still holds its old values.
    UndoNoteReplace(table);
    try {
        const ErrorFrame frame;
        ImportTableFrom(table, path);
    } catch (const QvError& e) {
        (void)xErrorAlert(e.code);
    }
    // Outside the try block because a failed read may already have changed some values.
    TableValuesChanged(table);
}

void CopyTableToClipboard(MathObj table) {
    TableSync(table);
    // The text is complete before the clipboard is opened, so an error while writing leaves the
    // clipboard's contents alone.
    oOMemoryStream out(CLIP_TEXT_START);
    TableWriteValues(table, out);
    if (!xClipboardOpen()) {
        xBeep();
        return;
    }
    xClipboardPutData(out.takeData(), CLIP_KIND_TEXT);
    (void)xClipboardClose();
}

void PasteIntoTable(MathObj table) {
    const ClipboardPaste paste;
    int32_t flags = 0;
    xClipboardGetTypes(flags);
    // Leaving here, or below when no text arrives, keeps the selection and the undo record as they
    // were.
    if ((flags & CLIP_HAS_TEXT) == 0) {
        return;
    }
    const std::optional<std::string> text = xClipboardGetText();
    if (!text) {
        return;
    }
    const SelectionHidden hidden;
    TableSelectCell(table, TABLE_NO_CELL);
    UndoReset();
    UndoNoteReplace(table);
    try {
        oIMemoryStream in(text->data(), text->size());
        TableReadValues(table, -1, in);
    } catch (...) {
        // The values read before the error stay, and are shown.
        TableValuesChanged(table);
        // Unlike the file import, which shows an alert, the error goes on to the caller.
        throw;
    }
    TableValuesChanged(table);
}

void PasteTableText(const std::string& text) {
    OwnedObj table(NewRealTable(0, 1, 0, nullptr));
    try {
        const ErrorFrame frame;
        oIMemoryStream in(text.data(), text.size());
        TableReadValues(table.get(), -1, in);
    } catch (const QvError&) {
        // Not a real table: perhaps a complex one, whose errors are the caller's.
        table.reset(NewComplexTable(0, 1, 0, nullptr));
        // A new stream, since the failed attempt may have consumed part of the first; an error
        // here leaves the function before anything is inserted.
        oIMemoryStream in(text.data(), text.size());
        TableReadValues(table.get(), -1, in);
    }
    // From here the notebook's row list holds the table, so the local owner must let go of it.
    MathObj made = table.release();
    InsertRowAfter(made, nullptr);
    UndoSavePropIns(made);
    InvalObj(made);
    SelectObj(GetSubObj(made, TABLE_HEADING), SEL_WHOLE);
    RevealSelection();
    SetNotebookChanged();
}

void PasteTableData() {
    const std::optional<std::string> text = xClipboardGetText();
    if (!text || text->empty()) {
        xBeep();
        return;
    }
    PasteTableText(*text);
}

} // namespace qv
