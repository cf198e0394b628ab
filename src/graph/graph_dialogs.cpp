/*
 * Runs the dialogs that assign variables to a graph, one for each size from two to six rows, and
 * the tag text dialog. The caller's record carries data both ways: a runner attaches it to the
 * dialog, fills the items from it, waits in xModalDialog and writes the user's choices back. While
 * the dialog is open, the item handlers find the same record through RecordOf. The many small
 * functions at the end only supply fixed row numbers to a few shared handlers, and the item tables
 * turn those numbers into resource ids.
 */
#include "graph/graph_dialogs.h"

#include <algorithm>
#include <cstring>
#include <string>

#include <X11/Intrinsic.h>

#include "dialogs/button_callbacks.h"
#include "dialogs/dialog_items.h"
#include "dialogs/question_pictures.h"
#include "gen/rids.h"
#include "graph/graph_vars.h"
#include "x11/dialog.h"
#include "x11/dialog_item.h"
#include "x11/list_box.h"
#include "x11/runner_seam.h"

namespace qv {
namespace {

// The items of the dialog of each size.
struct GraphVarItems {
    // Also the key under which the record is attached and looked up again.
    int32_t dialog;
    int32_t text1;
    int32_t expression;
    int32_t ok;
    // The three arrays run in parallel: one index gives the label, list and check box of the same
    // row. Smaller dialogs fill only the leading entries and the rest are 0, so loops must stop at
    // the dialog's own row count.
    std::array<int32_t, GRAPH_VAR_DIALOG_ROWS> labels;
    std::array<int32_t, GRAPH_VAR_DIALOG_ROWS> lists;
    std::array<int32_t, GRAPH_VAR_DIALOG_ROWS> checks;
};
// Ordered by row count without gaps, because ItemsFor computes the index as the row count minus 2.
constexpr std::array<GraphVarItems, 5> GRAPH_VAR_ITEMS = {{
    {rid_GraphVar2Dialog,
     rid_GraphVar2text1,
     rid_GraphVar2Expression,
     rid_GraphVar2dlgItem_1,
     {rid_GraphVar2Label0, rid_GraphVar2Label1},
     {rid_GraphVar2Var0, rid_GraphVar2Var1},
     {rid_GraphVar2Dep0, rid_GraphVar2Dep1}},
    {rid_GraphVar3Dialog,
     rid_GraphVar3text1,
     rid_GraphVar3Expression,
     rid_GraphVar3dlgItem_1,
     {rid_GraphVar3Label0, rid_GraphVar3Label1, rid_GraphVar3Label2},
     {rid_GraphVar3Var0, rid_GraphVar3Var1, rid_GraphVar3Var2},
     {rid_GraphVar3Dep0, rid_GraphVar3Dep1, rid_GraphVar3Dep2}},
    {rid_GraphVar4Dialog,
     rid_GraphVar4text1,
     rid_GraphVar4Expression,
     rid_GraphVar4dlgItem_1,
     {rid_GraphVar4Label0, rid_GraphVar4Label1, rid_GraphVar4Label2, rid_GraphVar4Label3},
     {rid_GraphVar4Var0, rid_GraphVar4Var1, rid_GraphVar4Var2, rid_GraphVar4Var3},
     {rid_GraphVar4Dep0, rid_GraphVar4Dep1, rid_GraphVar4Dep2, rid_GraphVar4Dep3}},
    {rid_GraphVar5Dialog,
     rid_GraphVar5text1,
     rid_GraphVar5Expression,
     rid_GraphVar5dlgItem_1,
     {rid_GraphVar5Label0, rid_GraphVar5Label1, rid_GraphVar5Label2, rid_GraphVar5Label3,
      rid_GraphVar5Label4},
     {rid_GraphVar5Var0, rid_GraphVar5Var1, rid_GraphVar5Var2, rid_GraphVar5Var3,
      rid_GraphVar5Var4},
     {rid_GraphVar5Dep0, rid_GraphVar5Dep1, rid_GraphVar5Dep2, rid_GraphVar5Dep3,
      rid_GraphVar5Dep4}},
    {rid_GraphVar6Dialog,
     rid_GraphVar6text1,
     rid_GraphVar6Expression,
     rid_GraphVar6dlgItem_1,
     {rid_GraphVar6Label0, rid_GraphVar6Label1, rid_GraphVar6Label2, rid_GraphVar6Label3,
      rid_GraphVar6Label4, rid_GraphVar6Label5},
     {rid_GraphVar6Var0, rid_GraphVar6Var1, rid_GraphVar6Var2, rid_GraphVar6Var3, rid_GraphVar6Var4,
      rid_GraphVar6Var5},
     {rid_GraphVar6Dep0, rid_GraphVar6Dep1, rid_GraphVar6Dep2, rid_GraphVar6Dep3, rid_GraphVar6Dep4,
      rid_GraphVar6Dep5}},
}};

const GraphVarItems& ItemsFor(int32_t rows) {
    // Two rows give entry 0 and five give entry 3. Counts outside the range fall back to the
    // nearest size instead of indexing past the table.
    return GRAPH_VAR_ITEMS[static_cast<size_t>(std::clamp(rows, 2, GRAPH_VAR_DIALOG_ROWS) - 2)];
}

// The cast relies on RunGraphVar having attached a GraphVarRecord under this dialog's id. Handlers
// test the result for null before using it.
GraphVarRecord* RecordOf(int32_t rows) {
    return static_cast<GraphVarRecord*>(xDialogDataOf(ItemsFor(rows).dialog));
}

int32_t RunGraphVar(void* data) {
    auto& record = *static_cast<GraphVarRecord*>(data);
    // Uses the same limits as ItemsFor, so the row loops below stay in step with the chosen dialog
    // and within the record's arrays.
    const int32_t rows = std::clamp(record.rowCount, 2, GRAPH_VAR_DIALOG_ROWS);
    const GraphVarItems& items = ItemsFor(rows);
    _WidgetRec* dialog = xOpenDialog(items.dialog);
    if (dialog == nullptr) {
        // The record is left as it came in, so its earlier selections survive.
        return 0;
    }
    // Must come before the item handlers are called below, since ListHandler finds its record
    // through this attachment and does nothing without it. It lives until the function returns,
    // which also covers the modal loop and the reading back.
    const DialogDataScope scope(&record, items.dialog);
    xSetDefaultButton(dialog, items.ok);
    (void)QuestionPicturePort(items.dialog);
    record.expressionPort = xGetDlgWidget(items.expression);
    (void)xResetItemText(items.text1);
    for (int32_t row = 0; row < rows; ++row) {
        auto& entry = record.rows[static_cast<size_t>(row)];
        entry.labelPort = xGetDlgWidget(items.labels[static_cast<size_t>(row)]);
        // The list exists, with its variable chosen, before the dialog shows.
        xCallItemHandler(items.lists[static_cast<size_t>(row)], ItemDraw);
        xSetCheckBox(items.checks[static_cast<size_t>(row)], entry.dependent);
        xEnableItem(items.checks[static_cast<size_t>(row)], true);
    }
    // Called directly, since DepCheck acts only inside a modal dialog and xModalDialog has not
    // started yet. It runs after all the boxes are set, so it sees the complete initial state.
    GraphVarNDepCheck(0, rows);
    const int32_t result = xModalDialog(dialog);
    // The choices are copied back whatever the result is, a cancel included, so callers must check
    // the returned value before they use the record.
    for (int32_t row = 0; row < rows; ++row) {
        auto& entry = record.rows[static_cast<size_t>(row)];
        // A row whose list was never made keeps the selection it came in with.
        if (entry.list != nullptr) {
            entry.selectedRow = entry.list->getSelection();
        }
        entry.dependent = xGetCheckBox(items.checks[static_cast<size_t>(row)]);
    }
    return result;
}

int32_t RunTagText(void* data) {
    auto& record = *static_cast<TagTextRecord*>(data);
    _WidgetRec* dialog = xOpenDialog(rid_TagTextDialog);
    if (dialog == nullptr) {
        return 0;
    }
    const DialogDataScope scope(&record, rid_TagTextDialog);
    xSetDefaultButton(dialog, rid_TagTextdlgItem_1);
    (void)QuestionPicturePort(rid_TagTextDialog);
    // The items are reset first and the record's text is put in afterwards, so the edit field ends
    // up with the record's text.
    for (const int32_t rid : {rid_TagTexttext1, rid_TagTexttext2, rid_TagTextText}) {
        (void)xResetItemText(rid);
    }
    // Guarantees a terminator inside the array, because the text is handed over as a C string.
    record.text.back() = '\0';
    (void)xSetItemText(rid_TagTextText, record.text.data());
    const int32_t result = xModalDialog(dialog);
    // As in RunGraphVar, the text is read back for every result, not only after a confirmation.
    const std::string typed = xGetItemText(rid_TagTextText);
    // Clearing the whole array and copying at most its size minus one leaves a terminator at the
    // end. An array of 10 bytes would take up to 9 typed bytes and drop the rest.
    record.text.fill('\0');
    std::memcpy(record.text.data(), typed.data(), std::min(typed.size(), record.text.size() - 1));
    return result;
}

// Unlike the label and list handlers, this passes on every message, not just ItemDraw. The port is
// fetched anew each time, so the record does not keep an outdated one.
void ExpressionHandler(int32_t rows, int32_t message) {
    GraphVarRecord* record = RecordOf(rows);
    if (record == nullptr) {
        return;
    }
    const GraphVarItems& items = ItemsFor(rows);
    record->expressionPort = xGetDlgWidget(items.expression);
    if (record->expressionPort == nullptr || record->expression == nullptr) {
        return;
    }
    // The record's expression is the dialog's object only for the duration of this call.
    const DialogObjScope shown(record->expression);
    ExpressionItemMessage(items.dialog, *record->expressionPort, message);
}

void LabelHandler(int32_t rows, int32_t row, int32_t message) {
    GraphVarRecord* record = RecordOf(rows);
    if (record == nullptr || message != ItemDraw) {
        return;
    }
    oDlgWidget* port = xGetDlgWidget(ItemsFor(rows).labels[static_cast<size_t>(row)]);
    // Stored even when null, so the record reflects what the dialog currently has.
    record->rows[static_cast<size_t>(row)].labelPort = port;
    if (port != nullptr) {
        GraphVarLabel(row, *port);
    }
}

// RunGraphVar triggers this once per row before the dialog shows; that call fills entry.list, from
// which the selection is later read back.
void ListHandler(int32_t rows, int32_t row, int32_t message) {
    GraphVarRecord* record = RecordOf(rows);
    if (record == nullptr || message != ItemDraw) {
        return;
    }
    auto& entry = record->rows[static_cast<size_t>(row)];
    entry.list = GraphVarList(ItemsFor(rows).lists[static_cast<size_t>(row)], row);
    // A stored row is selected only if the list has it: with 4 rows, 0 to 3 are accepted, while -1
    // or 4 leaves the list's own selection alone.
    if (entry.list != nullptr && entry.selectedRow >= 0 &&
        entry.selectedRow < entry.list->rowCount) {
        entry.list->select(entry.selectedRow);
    }
}

void DepCheck(int32_t rows, int32_t row) {
    // Ignores changes made outside the modal loop or without an attached record. Note the argument
    // order: GraphVarNDepCheck takes the row first and the row count second, the reverse of this
    // function.
    if (xInModalDialog() && RecordOf(rows) != nullptr) {
        GraphVarNDepCheck(row, rows);
    }
}

} // namespace

// This and the four functions after it hand over the same runner and differ only in the name.
// RunGraphVar picks the dialog from record.rowCount, so that field has to agree with the function
// called.
int32_t RunGraphVar2Dialog(GraphVarRecord& record) {
    return xRunDialogRunner("RunGraphVar2Dialog", &record, &RunGraphVar);
}
int32_t RunGraphVar3Dialog(GraphVarRecord& record) {
    return xRunDialogRunner("RunGraphVar3Dialog", &record, &RunGraphVar);
}
int32_t RunGraphVar4Dialog(GraphVarRecord& record) {
    return xRunDialogRunner("RunGraphVar4Dialog", &record, &RunGraphVar);
}
int32_t RunGraphVar5Dialog(GraphVarRecord& record) {
    return xRunDialogRunner("RunGraphVar5Dialog", &record, &RunGraphVar);
}
int32_t RunGraphVar6Dialog(GraphVarRecord& record) {
    return xRunDialogRunner("RunGraphVar6Dialog", &record, &RunGraphVar);
}
int32_t RunTagTextDialog(TagTextRecord& record) {
    // The record travels as a void pointer, so the runner given here must be the one that casts it
    // back to TagTextRecord.
    return xRunDialogRunner("RunTagTextDialog", &record, &RunTagText);
}

// NOLINTBEGIN(readability-identifier-naming): the interface file names the handlers
void TagTextdlgItem_1CB(Widget /*w*/, XtPointer /*client*/, XtPointer /*call*/) {
    xSetModalDialogResult(CONFIRM);
}
void TagTextdlgItem_2CB(Widget /*w*/, XtPointer /*client*/, XtPointer /*call*/) {
    xSetDialogResult(CANCEL);
}
// In this and all later handlers, the digit after GraphVar is the row count and the digit after
// Label, Var or Dep is the row, counted from 0. Both must match the numbers passed on, or the call
// reaches another dialog's or row's items.
void GraphVar2ExpressionHandler(int32_t message) {
    ExpressionHandler(2, message);
}
void GraphVar2dlgItem_1CB(Widget /*w*/, XtPointer /*client*/, XtPointer /*call*/) {
    xSetModalDialogResult(CONFIRM);
}
void GraphVar2dlgItem_2CB(Widget /*w*/, XtPointer /*client*/, XtPointer /*call*/) {
    xSetDialogResult(CANCEL);
}
void GraphVar2Label0Handler(int32_t message) {
    LabelHandler(2, 0, message);
}
void GraphVar2Var0Handler(int32_t message) {
    ListHandler(2, 0, message);
}
// The state of the box is not passed along, only which row changed.
void GraphVar2Dep0CB(Widget /*w*/, XtPointer /*client*/, XtPointer /*call*/) {
    DepCheck(2, 0);
}
void GraphVar2Label1Handler(int32_t message) {
    LabelHandler(2, 1, message);
}
void GraphVar2Var1Handler(int32_t message) {
    ListHandler(2, 1, message);
}
void GraphVar2Dep1CB(Widget /*w*/, XtPointer /*client*/, XtPointer /*call*/) {
    DepCheck(2, 1);
}
// The three-row dialog: row count 3, rows 0 to 2.
void GraphVar3ExpressionHandler(int32_t message) {
    ExpressionHandler(3, message);
}
void GraphVar3dlgItem_1CB(Widget /*w*/, XtPointer /*client*/, XtPointer /*call*/) {
    xSetModalDialogResult(CONFIRM);
}
void GraphVar3dlgItem_2CB(Widget /*w*/, XtPointer /*client*/, XtPointer /*call*/) {
    xSetDialogResult(CANCEL);
}
void GraphVar3Label0Handler(int32_t message) {
    LabelHandler(3, 0, message);
}
void GraphVar3Var0Handler(int32_t message) {
    ListHandler(3, 0, message);
}
void GraphVar3Dep0CB(Widget /*w*/, XtPointer /*client*/, XtPointer /*call*/) {
    DepCheck(3, 0);
}
void GraphVar3Label1Handler(int32_t message) {
    LabelHandler(3, 1, message);
}
void GraphVar3Var1Handler(int32_t message) {
    ListHandler(3, 1, message);
}
void GraphVar3Dep1CB(Widget /*w*/, XtPointer /*client*/, XtPointer /*call*/) {
    DepCheck(3, 1);
}
void GraphVar3Label2Handler(int32_t message) {
    LabelHandler(3, 2, message);
}
void GraphVar3Var2Handler(int32_t message) {
    ListHandler(3, 2, message);
}
void GraphVar3Dep2CB(Widget /*w*/, XtPointer /*client*/, XtPointer /*call*/) {
    DepCheck(3, 2);
}
// The four-row dialog: row count 4, rows 0 to 3.
void GraphVar4ExpressionHandler(int32_t message) {
    ExpressionHandler(4, message);
}
void GraphVar4dlgItem_1CB(Widget /*w*/, XtPointer /*client*/, XtPointer /*call*/) {
    xSetModalDialogResult(CONFIRM);
}
void GraphVar4dlgItem_2CB(Widget /*w*/, XtPointer /*client*/, XtPointer /*call*/) {
    xSetDialogResult(CANCEL);
}
void GraphVar4Label0Handler(int32_t message) {
    LabelHandler(4, 0, message);
}
void GraphVar4Var0Handler(int32_t message) {
    ListHandler(4, 0, message);
}
void GraphVar4Dep0CB(Widget /*w*/, XtPointer /*client*/, XtPointer /*call*/) {
    DepCheck(4, 0);
}
void GraphVar4Label1Handler(int32_t message) {
    LabelHandler(4, 1, message);
}
void GraphVar4Var1Handler(int32_t message) {
    ListHandler(4, 1, message);
}
void GraphVar4Dep1CB(Widget /*w*/, XtPointer /*client*/, XtPointer /*call*/) {
    DepCheck(4, 1);
}
void GraphVar4Label2Handler(int32_t message) {
    LabelHandler(4, 2, message);
}
void GraphVar4Var2Handler(int32_t message) {
    ListHandler(4, 2, message);
}
void GraphVar4Dep2CB(Widget /*w*/, XtPointer /*client*/, XtPointer /*call*/) {
    DepCheck(4, 2);
}
void GraphVar4Label3Handler(int32_t message) {
    LabelHandler(4, 3, message);
}
void GraphVar4Var3Handler(int32_t message) {
    ListHandler(4, 3, message);
}
void GraphVar4Dep3CB(Widget /*w*/, XtPointer /*client*/, XtPointer /*call*/) {
    DepCheck(4, 3);
}
// The five-row dialog: row count 5, rows 0 to 4.
void GraphVar5ExpressionHandler(int32_t message) {
    ExpressionHandler(5, message);
}
void GraphVar5dlgItem_1CB(Widget /*w*/, XtPointer /*client*/, XtPointer /*call*/) {
    xSetModalDialogResult(CONFIRM);
}
void GraphVar5dlgItem_2CB(Widget /*w*/, XtPointer /*client*/, XtPointer /*call*/) {
    xSetDialogResult(CANCEL);
}
void GraphVar5Label0Handler(int32_t message) {
    LabelHandler(5, 0, message);
}
void GraphVar5Var0Handler(int32_t message) {
    ListHandler(5, 0, message);
}
void GraphVar5Dep0CB(Widget /*w*/, XtPointer /*client*/, XtPointer /*call*/) {
    DepCheck(5, 0);
}
void GraphVar5Label1Handler(int32_t message) {
    LabelHandler(5, 1, message);
}
void GraphVar5Var1Handler(int32_t message) {
    ListHandler(5, 1, message);
}
void GraphVar5Dep1CB(Widget /*w*/, XtPointer /*client*/, XtPointer /*call*/) {
    DepCheck(5, 1);
}
void GraphVar5Label2Handler(int32_t message) {
    LabelHandler(5, 2, message);
}
void GraphVar5Var2Handler(int32_t message) {
    ListHandler(5, 2, message);
}
void GraphVar5Dep2CB(Widget /*w*/, XtPointer /*client*/, XtPointer /*call*/) {
    DepCheck(5, 2);
}
void GraphVar5Label3Handler(int32_t message) {
    LabelHandler(5, 3, message);
}
void GraphVar5Var3Handler(int32_t message) {
    ListHandler(5, 3, message);
}
void GraphVar5Dep3CB(Widget /*w*/, XtPointer /*client*/, XtPointer /*call*/) {
    DepCheck(5, 3);
}
void GraphVar5Label4Handler(int32_t message) {
    LabelHandler(5, 4, message);
}
void GraphVar5Var4Handler(int32_t message) {
    ListHandler(5, 4, message);
}
void GraphVar5Dep4CB(Widget /*w*/, XtPointer /*client*/, XtPointer /*call*/) {
    DepCheck(5, 4);
}
// The six-row dialog, the largest ItemsFor can return: row count 6, rows 0 to 5.
void GraphVar6ExpressionHandler(int32_t message) {
    ExpressionHandler(6, message);
}
void GraphVar6dlgItem_1CB(Widget /*w*/, XtPointer /*client*/, XtPointer /*call*/) {
    xSetModalDialogResult(CONFIRM);
}
void GraphVar6dlgItem_2CB(Widget /*w*/, XtPointer /*client*/, XtPointer /*call*/) {
    xSetDialogResult(CANCEL);
}
void GraphVar6Label0Handler(int32_t message) {
    LabelHandler(6, 0, message);
}
void GraphVar6Var0Handler(int32_t message) {
    ListHandler(6, 0, message);
}
void GraphVar6Dep0CB(Widget /*w*/, XtPointer /*client*/, XtPointer /*call*/) {
    DepCheck(6, 0);
}
void GraphVar6Label1Handler(int32_t message) {
    LabelHandler(6, 1, message);
}
void GraphVar6Var1Handler(int32_t message) {
    ListHandler(6, 1, message);
}
void GraphVar6Dep1CB(Widget /*w*/, XtPointer /*client*/, XtPointer /*call*/) {
    DepCheck(6, 1);
}
void GraphVar6Label2Handler(int32_t message) {
    LabelHandler(6, 2, message);
}
void GraphVar6Var2Handler(int32_t message) {
    ListHandler(6, 2, message);
}
void GraphVar6Dep2CB(Widget /*w*/, XtPointer /*client*/, XtPointer /*call*/) {
    DepCheck(6, 2);
}
void GraphVar6Label3Handler(int32_t message) {
    LabelHandler(6, 3, message);
}
void GraphVar6Var3Handler(int32_t message) {
    ListHandler(6, 3, message);
}
void GraphVar6Dep3CB(Widget /*w*/, XtPointer /*client*/, XtPointer /*call*/) {
    DepCheck(6, 3);
}
void GraphVar6Label4Handler(int32_t message) {
    LabelHandler(6, 4, message);
}
void GraphVar6Var4Handler(int32_t message) {
    ListHandler(6, 4, message);
}
void GraphVar6Dep4CB(Widget /*w*/, XtPointer /*client*/, XtPointer /*call*/) {
    DepCheck(6, 4);
}
// Row 5 exists only in this dialog; in the smaller ones the item ids at that index are 0.
void GraphVar6Label5Handler(int32_t message) {
    LabelHandler(6, 5, message);
}
void GraphVar6Var5Handler(int32_t message) {
    ListHandler(6, 5, message);
}
void GraphVar6Dep5CB(Widget /*w*/, XtPointer /*client*/, XtPointer /*call*/) {
    DepCheck(6, 5);
}
// NOLINTEND(readability-identifier-naming)

} // namespace qv
