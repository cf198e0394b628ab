/*
 * Runs the modal dialogs that ask for an ODE's start value and range, a new table's range and
 * variable, and a Taylor series' variable, point and order. A public entry point hands its record
 * to a runner, which opens the dialog, registers the record as the dialog's data, fills the items,
 * runs the modal loop and copies the items back. Item handlers and callbacks get no record as
 * argument, so they look it up by dialog id and do nothing when there is none. While the loop
 * runs, an edit to one range field recomputes another from the text now in the items, not from the
 * record.
 */
#include "commands/table_dialogs.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "commands/taylor.h"
#include "dialogs/button_callbacks.h"
#include "dialogs/dialog_items.h"
#include "gen/rids.h"
#include "math/declarations.h"
#include "x11/dialog.h"
#include "x11/dialog_item.h"
#include "x11/font_table.h"
#include "x11/input.h"
#include "x11/list_box.h"
#include "x11/runner_seam.h"

namespace qv {
namespace {

// Height of a variable list's row.
constexpr int32_t VAR_ROW_HEIGHT = 20;

// Copies an item's text into a record's text, cut to fit with its end.
void ReadText(int32_t rid, DialogText& text) {
    // Zeroing the whole array first supplies the terminator and clears what a longer earlier text
    // left behind. At most 254 of the 255 bytes are copied, so the last one stays zero.
    const std::string value = xGetItemText(rid);
    text.fill('\0');
    std::memcpy(text.data(), value.data(), std::min(value.size(), text.size() - 1));
}

// Takes the text by non-const reference because it writes a terminator into the last byte, so that
// reading it as a C string ends inside the array whatever the caller put there.
void PutText(int32_t rid, DialogText& text) {
    text.back() = '\0';
    (void)xSetItemText(rid, text.data());
}

// The record of `dialogRid` while its dialog runs; null otherwise, so a callback fired by the
// runner's own setting of the items, or by another dialog, changes nothing.
template <typename Record>
Record* RunningRecord(int32_t dialogRid) {
    if (!xInModalDialog()) {
        return nullptr;
    }
    // The cast is unchecked: Record must be the type that the runner of dialogRid registers
    // through its DialogDataScope.
    return static_cast<Record*>(xDialogDataOf(dialogRid));
}

// A drawing list box is known only by its item id, so the variables are found through the data of
// the dialog it belongs to. Any id other than the new-table list is taken for one of the two
// Taylor lists, which share one vector; a list in another dialog would need its own branch.
const DialogVarList* ListVars(int32_t listRid) {
    if (listRid == rid_NewTableFVariable) {
        const auto* record = static_cast<NewTableRecord*>(xDialogDataOf(rid_NewTableDialog));
        return record != nullptr ? record->vars : nullptr;
    }
    const auto* record = static_cast<TaylorRecord*>(xDialogDataOf(rid_TaylorDialog));
    return record != nullptr ? record->vars : nullptr;
}

// Draws one row's name, looked up at drawing time rather than stored in the list, so the vector
// must outlive the list's last drawing. The text position scales with the height of the bounds: 20
// high puts it 5 across and 15 down.
void DrawVarRow(oListBox* list, int32_t row) {
    const DialogVarList* vars = ListVars(list->itemRid);
    if (vars == nullptr || row < 0 || static_cast<size_t>(row) >= vars->size()) {
        return;
    }
    const std::string name = DeclName((*vars)[static_cast<size_t>(row)]);
    const int32_t rowHeight = list->bounds.bottom - list->bounds.top;
    list->drawString(name.c_str(), xStdFontIndex('d'), rowHeight / 4, rowHeight * 3 / 4);
}

// The list box of a variable list, with `selected` chosen (none when out of range).
oListBox* FillVarList(int32_t listRid, const DialogVarList* vars, int32_t selected) {
    // A null vector gives an empty list. With 3 variables the rows are 0 to 2, so a selected row
    // of 3 becomes -1.
    const auto count = static_cast<int32_t>(vars != nullptr ? vars->size() : 0);
    const int32_t row = selected >= 0 && selected < count ? selected : -1;
    return xGetListBox(listRid, count, row, VAR_ROW_HEIGHT, &DrawVarRow);
}

// The fallback is the row the record already holds, so a list that was never made leaves the
// choice as it was.
int32_t ListSelection(const oListBox* list, int32_t fallback) {
    return list != nullptr ? list->getSelection() : fallback;
}

// The port of the item whose handler runs, drawing the running record's object.
void ShowObject(int32_t dialogRid, int32_t itemRid, MathObj obj, oDlgWidget*& port,
                int32_t message) {
    // The port is a reference to the record's field, so it is refreshed on every message, even
    // when there is no object to draw.
    port = xGetDlgWidget(itemRid);
    if (port == nullptr || obj == nullptr) {
        return;
    }
    // The scope has to be alive during the call below, which is not handed the object itself; it
    // ends when this function returns.
    const DialogObjScope shown(obj);
    ExpressionItemMessage(dialogRid, *port, message);
}

int32_t RunODEDep(void* data) {
    auto& record = *static_cast<ODEDepRecord*>(data);
    _WidgetRec* dialog = xOpenDialog(rid_ODEDepDialog);
    if (dialog == nullptr) {
        return 0;
    }
    // Registered before the items are filled, because the item handlers find the record only
    // through the dialog's data. Being a local, it lasts until the values have been read back.
    const DialogDataScope scope(&record, rid_ODEDepDialog);
    xSetDefaultButton(dialog, rid_ODEDepdlgItem_1);
    record.varPort = xGetDlgWidget(rid_ODEDepVarDisplay);
    (void)xResetItemText(rid_ODEDeptext1);
    (void)xResetItemText(rid_ODEDepStartVal);
    // Comes after the reset of the same item, so that the record's value is what the field ends up
    // showing.
    PutText(rid_ODEDepStartVal, record.startValue);
    const int32_t result = xModalDialog(dialog);
    ReadText(rid_ODEDepStartVal, record.startValue);
    return result;
}

int32_t RunODEIndep(void* data) {
    auto& record = *static_cast<ODEIndepRecord*>(data);
    _WidgetRec* dialog = xOpenDialog(rid_ODEIndepDialog);
    if (dialog == nullptr) {
        return 0;
    }
    const DialogDataScope scope(&record, rid_ODEIndepDialog);
    xSetDefaultButton(dialog, rid_ODEIndepdlgItem_1);
    (void)xResetItemText(rid_ODEIndeptext1);
    record.equationPort = xGetDlgWidget(rid_ODEIndepEquation);
    record.picturePort = xGetDlgWidget(rid_ODEIndepdlgItem_3);
    // Captions and input fields are reset together; the fields get the record's values only
    // afterwards.
    for (const int32_t rid : {rid_ODEIndeptext2, rid_ODEIndeptext3, rid_ODEIndeptext4,
                              rid_ODEIndeptext5, rid_ODEIndeptext6, rid_ODEIndepStartVal,
                              rid_ODEIndepEndVal, rid_ODEIndepNumPoints, rid_ODEIndepSeparation}) {
        (void)xResetItemText(rid);
    }
    (void)xSetOptionValue(rid_ODEIndepAlgorithm, record.algorithm);
    PutText(rid_ODEIndepStartVal, record.start);
    PutText(rid_ODEIndepEndVal, record.end);
    PutText(rid_ODEIndepNumPoints, record.numPoints);
    PutText(rid_ODEIndepSeparation, record.separation);
    const int32_t result = xModalDialog(dialog);
    const int32_t algorithm = xGetOptionValue(rid_ODEIndepAlgorithm);
    // When the menu reports no choice, the record keeps the algorithm it had, which
    // ODEIndepAlgorithmCB may have updated during the loop.
    if (algorithm != NO_OPTION_VALUE) {
        record.algorithm = algorithm;
    }
    ReadText(rid_ODEIndepStartVal, record.start);
    ReadText(rid_ODEIndepEndVal, record.end);
    ReadText(rid_ODEIndepNumPoints, record.numPoints);
    ReadText(rid_ODEIndepSeparation, record.separation);
    return result;
}

int32_t RunNewTable(void* data) {
    auto& record = *static_cast<NewTableRecord*>(data);
    _WidgetRec* dialog = xOpenDialog(rid_NewTableDialog);
    if (dialog == nullptr) {
        return 0;
    }
    const DialogDataScope scope(&record, rid_NewTableDialog);
    xSetDefaultButton(dialog, rid_NewTabledlgItem_1);
    for (const int32_t rid : {rid_NewTabletext1, rid_NewTabletext2, rid_NewTabletext3,
                              rid_NewTabletext4, rid_NewTabletext5, rid_NewTabletext6,
                              rid_NewTabletext7, rid_NewTabletext8, rid_NewTableStartVal,
                              rid_NewTableEndVal, rid_NewTableNumPoints, rid_NewTableSeparation}) {
        (void)xResetItemText(rid);
    }
    record.expressionPort = xGetDlgWidget(rid_NewTableExpression);
    record.picturePort = xGetDlgWidget(rid_NewTabledlgItem_3);
    (void)xSetRadioIndex(rid_NewTableReal, record.complex != 0 ? 1 : 0);
    xSetCheckBox(rid_NewTableRecursive, record.recursive != 0);
    // Called directly to create the list and store it in record.list, from which the chosen row is
    // read after the loop. It needs the data scope above, since the handler looks the record up
    // itself.
    NewTableFVariableHandler(ItemDraw);
    PutText(rid_NewTableStartVal, record.start);
    PutText(rid_NewTableEndVal, record.end);
    PutText(rid_NewTableNumPoints, record.numPoints);
    PutText(rid_NewTableSeparation, record.separation);
    const int32_t result = xModalDialog(dialog);
    // The radio group is addressed by its first button: index 1 means complex, and any other
    // answer counts as real.
    record.complex = xGetRadioIndex(rid_NewTableReal) == 1 ? 1 : 0;
    record.recursive = xGetCheckBox(rid_NewTableRecursive) ? 1 : 0;
    record.selectedRow = ListSelection(record.list, record.selectedRow);
    ReadText(rid_NewTableStartVal, record.start);
    ReadText(rid_NewTableEndVal, record.end);
    ReadText(rid_NewTableNumPoints, record.numPoints);
    ReadText(rid_NewTableSeparation, record.separation);
    return result;
}

int32_t RunTaylor(void* data) {
    auto& record = *static_cast<TaylorRecord*>(data);
    _WidgetRec* dialog = xOpenDialog(rid_TaylorDialog);
    if (dialog == nullptr) {
        return 0;
    }
    const DialogDataScope scope(&record, rid_TaylorDialog);
    xSetDefaultButton(dialog, rid_TaylordlgItem_19);
    for (const int32_t rid : {rid_Taylortext1, rid_Taylortext2, rid_Taylortext3, rid_Taylortext6,
                              rid_Taylortext8, rid_TaylorMaxTerm, rid_TaylorNumTerms}) {
        (void)xResetItemText(rid);
    }
    record.expressionPort = xGetDlgWidget(rid_TaylorExpression);
    // The point is chosen through its list only.
    xEnableItem(rid_TaylorVariable, false);
    TaylorVarHandler(ItemDraw);
    (void)xSetRadioIndex(rid_TaylorZero, record.aboutValue != 0 ? 1 : 0);
    // The draw message builds the point list without touching the radio buttons set just before;
    // only a hit switches them to the chosen point.
    TaylorEvalAtVarHandler(ItemDraw);
    PutText(rid_TaylorMaxTerm, record.maxTerm);
    // The term count is one more than the highest power because the constant term counts too: a
    // clamped maximum of 5 shows 6. It is worked out here because TaylorMaxTermCB does nothing
    // until the modal loop runs.
    char terms[32] = {};
    (void)std::snprintf(terms, sizeof terms, "%d", ClampTaylorMaxTerm(record.maxTerm.data()) + 1);
    (void)xSetItemText(rid_TaylorNumTerms, terms);
    const int32_t result = xModalDialog(dialog);
    record.varRow = ListSelection(record.varList, record.varRow);
    record.aboutValue = xGetRadioIndex(rid_TaylorZero) == 1 ? 1 : 0;
    record.evalAtRow = ListSelection(record.evalAtList, record.evalAtRow);
    ReadText(rid_TaylorMaxTerm, record.maxTerm);
    return result;
}

// The new-table range as typed; the point count is rounded to a whole number and the field
// shows the rounded count when it was not one.
struct TypedRange {
    double start = 0;
    double end = 0;
    // Whole after rounding but kept as a double, so a value that is not finite reaches the
    // callers' comparisons instead of an integer conversion.
    double points = 0;
    double separation = 0;
};

// Shared by both range dialogs, which differ only in their item ids. Reading may also write: the
// points field is corrected here.
TypedRange ReadRange(int32_t startRid, int32_t endRid, int32_t pointsRid, int32_t separationRid) {
    TypedRange range;
    range.start = xGetItemDouble(startRid);
    range.end = xGetItemDouble(endRid);
    range.separation = xGetItemDouble(separationRid);
    const double typed = xGetItemDouble(pointsRid);
    // Halves round up: 10.4 gives 10, 10.5 gives 11 and -2.5 gives -2.
    range.points = std::floor(typed + 0.5);
    // The field is rewritten only when rounding changed the number, so a whole count stays as
    // typed. The finite and size tests keep the conversion to long within range.
    if (std::isfinite(typed) && range.points != typed && std::abs(range.points) < 1e9) {
        xSetItemLong(pointsRid, static_cast<long>(range.points));
    }
    return range;
}

TypedRange ReadNewTableRange() {
    return ReadRange(rid_NewTableStartVal, rid_NewTableEndVal, rid_NewTableNumPoints,
                     rid_NewTableSeparation);
}

TypedRange ReadODERange() {
    return ReadRange(rid_ODEIndepStartVal, rid_ODEIndepEndVal, rid_ODEIndepNumPoints,
                     rid_ODEIndepSeparation);
}

// A recomputed field is written only when it came out a number.
void PutDouble(int32_t rid, double value) {
    if (std::isfinite(value)) {
        xSetItemDouble(rid, value);
    }
}

// Fits the spacing to the range: n points leave n - 1 gaps, so 0 to 10 with 11 points gives 1.
// With one point or fewer there is no gap to divide by, and the field keeps its value; a count
// that is not a number fails the test too.
void NewTableSetSeparation() {
    const TypedRange range = ReadNewTableRange();
    if (range.points > 1) {
        PutDouble(rid_NewTableSeparation, (range.end - range.start) / (range.points - 1));
    }
}

// The inverse of NewTableSetSeparation, holding start and count fixed: start 0, 11 points and
// separation 0.5 give an end of 5. A single point puts the end on the start.
void NewTableSetEnd() {
    const TypedRange range = ReadNewTableRange();
    PutDouble(rid_NewTableEndVal, range.start + (range.points - 1) * range.separation);
}

void ODEIndepSetNumPoints() {
    const TypedRange range = ReadODERange();
    // The gaps are rounded to the nearest whole number, then one is added for the starting point:
    // 0 to 10 by 2 gives 6, and 0 to 1 by 0.3 gives 3 gaps and 4 points. Only the count is
    // written, so end and separation may then not fit exactly.
    const double points = std::floor((range.end - range.start) / range.separation + 0.5) + 1;
    // Also catches a zero separation, whose infinite or undefined quotient fails one of the
    // comparisons, and a separation pointing away from the end, which gives a count of 1 or less.
    // The upper bound keeps the conversion to long in range.
    if (points > 1 && points < 1e9) {
        xSetItemLong(rid_ODEIndepNumPoints, static_cast<long>(points));
    }
}

// The counterpart of ODEIndepSetNumPoints, used when the count itself is edited: 0 to 10 with 6
// points gives 2.
void ODEIndepSetSeparation() {
    const TypedRange range = ReadODERange();
    if (range.points > 1) {
        PutDouble(rid_ODEIndepSeparation, (range.end - range.start) / (range.points - 1));
    }
}

} // namespace

// The record travels as a void pointer, so the function passed with it must be the one that casts
// back to this same record type. This holds for the three entry points below as well.
int32_t RunODEDepDialog(ODEDepRecord& record) {
    return xRunDialogRunner("RunODEDepDialog", &record, &RunODEDep);
}
int32_t RunODEIndepDialog(ODEIndepRecord& record) {
    return xRunDialogRunner("RunODEIndepDialog", &record, &RunODEIndep);
}
int32_t RunNewTableDialog(NewTableRecord& record) {
    return xRunDialogRunner("RunNewTableDialog", &record, &RunNewTable);
}
int32_t RunTaylorDialog(TaylorRecord& record) {
    return xRunDialogRunner("RunTaylorDialog", &record, &RunTaylor);
}

void TaylorExpressionHandler(int32_t message) {
    if (auto* record = static_cast<TaylorRecord*>(xDialogDataOf(rid_TaylorDialog))) {
        ShowObject(rid_TaylorDialog, rid_TaylorExpression, record->expression,
                   record->expressionPort, message);
    }
}

void TaylorVarHandler(int32_t message) {
    auto* record = static_cast<TaylorRecord*>(xDialogDataOf(rid_TaylorDialog));
    // Only drawing needs work here: a click changes the list's own selection, which RunTaylor
    // reads once the loop has ended.
    if (record != nullptr && message == ItemDraw) {
        record->varList = FillVarList(rid_TaylorVar, record->vars, record->varRow);
    }
}

void TaylorEvalAtVarHandler(int32_t message) {
    auto* record = static_cast<TaylorRecord*>(xDialogDataOf(rid_TaylorDialog));
    if (record == nullptr) {
        return;
    }
    if (message == ItemDraw) {
        record->evalAtList = FillVarList(rid_TaylorEvalAtVar, record->vars, record->evalAtRow);
    } else if (message == ItemHit) {
        // Picking a point means expanding about it.
        (void)xSetRadioIndex(rid_TaylorZero, 1);
    }
}

void NewTableExpressionHandler(int32_t message) {
    if (auto* record = static_cast<NewTableRecord*>(xDialogDataOf(rid_NewTableDialog))) {
        ShowObject(rid_NewTableDialog, rid_NewTableExpression, record->function,
                   record->expressionPort, message);
    }
}

void NewTableFVariableHandler(int32_t message) {
    auto* record = static_cast<NewTableRecord*>(xDialogDataOf(rid_NewTableDialog));
    if (record == nullptr) {
        return;
    }
    if (message == ItemDraw) {
        record->list = FillVarList(rid_NewTableFVariable, record->vars, record->selectedRow);
    } else if (message == ItemHit && _doubleClick != 0) {
        // A double click on a variable accepts the dialog as its first button does.
        xSetModalDialogResult(CONFIRM);
    }
}

void ODEIndepEquationHandler(int32_t message) {
    if (auto* record = static_cast<ODEIndepRecord*>(xDialogDataOf(rid_ODEIndepDialog))) {
        ShowObject(rid_ODEIndepDialog, rid_ODEIndepEquation, record->equation, record->equationPort,
                   message);
    }
}

void ODEDepVarDisplayHandler(int32_t message) {
    if (auto* record = static_cast<ODEDepRecord*>(xDialogDataOf(rid_ODEDepDialog))) {
        ShowObject(rid_ODEDepDialog, rid_ODEDepVarDisplay, record->variable, record->varPort,
                   message);
    }
}

void TaylordlgItem_19CB(_WidgetRec*, void*, void*) {
    xSetModalDialogResult(CONFIRM);
}
void TaylordlgItem_20CB(_WidgetRec*, void*, void*) {
    xSetDialogResult(CANCEL);
}
void TaylorMaxTermCB(_WidgetRec*, void*, void*) {
    if (RunningRecord<TaylorRecord>(rid_TaylorDialog) == nullptr) {
        return;
    }
    const std::string typed = xGetItemText(rid_TaylorMaxTerm);
    // Clamps what is in the field now; the record's own text is not updated until the loop has
    // ended.
    const int32_t highest = ClampTaylorMaxTerm(typed.c_str());
    // An empty field is being typed into: it is left alone until it holds something.
    if (!typed.empty() && typed != std::to_string(highest)) {
        // Replaces text that is not spelled exactly as the clamped number. After that the two
        // agree, so a further call caused by this write does not write again.
        xSetItemLong(rid_TaylorMaxTerm, highest);
    }
    // Updated even while the field is empty, from the value the clamp gives for empty text.
    // Widening comes before the addition.
    xSetItemLong(rid_TaylorNumTerms, static_cast<long>(highest) + 1);
}

void NewTabledlgItem_1CB(_WidgetRec*, void*, void*) {
    xSetModalDialogResult(CONFIRM);
}
void NewTabledlgItem_2CB(_WidgetRec*, void*, void*) {
    xSetDialogResult(CANCEL);
}
// Edits to start, end or count all adjust the separation, so none of these three fields is changed
// by an edit to another, apart from the rounding of the count.
void NewTableStartValCB(_WidgetRec*, void*, void*) {
    if (RunningRecord<NewTableRecord>(rid_NewTableDialog) != nullptr) {
        NewTableSetSeparation();
    }
}
void NewTableEndValCB(_WidgetRec*, void*, void*) {
    if (RunningRecord<NewTableRecord>(rid_NewTableDialog) != nullptr) {
        NewTableSetSeparation();
    }
}
void NewTableNumPointsCB(_WidgetRec*, void*, void*) {
    if (RunningRecord<NewTableRecord>(rid_NewTableDialog) != nullptr) {
        NewTableSetSeparation();
    }
}
// An edited separation moves the end and keeps the typed count, unlike in the ODE dialog, where
// the count gives way.
void NewTableSeparationCB(_WidgetRec*, void*, void*) {
    if (RunningRecord<NewTableRecord>(rid_NewTableDialog) != nullptr) {
        NewTableSetEnd();
    }
}

void ODEIndepdlgItem_1CB(_WidgetRec*, void*, void*) {
    xSetModalDialogResult(CONFIRM);
}
void ODEIndepdlgItem_2CB(_WidgetRec*, void*, void*) {
    xSetDialogResult(CANCEL);
}
void ODEIndepAlgorithmCB(_WidgetRec*, void*, void*) {
    // Acts whenever its dialog holds the record, also outside the modal loop.
    auto* record = static_cast<ODEIndepRecord*>(xDialogDataOf(rid_ODEIndepDialog));
    if (record == nullptr) {
        return;
    }
    const int32_t value = xGetOptionValue(rid_ODEIndepAlgorithm);
    if (value != NO_OPTION_VALUE) {
        record->algorithm = value;
    }
}
// In this dialog the count follows from start, end and separation, so an edit to any of those
// recomputes it.
void ODEIndepStartValCB(_WidgetRec*, void*, void*) {
    if (RunningRecord<ODEIndepRecord>(rid_ODEIndepDialog) != nullptr) {
        ODEIndepSetNumPoints();
    }
}
void ODEIndepEndValCB(_WidgetRec*, void*, void*) {
    if (RunningRecord<ODEIndepRecord>(rid_ODEIndepDialog) != nullptr) {
        ODEIndepSetNumPoints();
    }
}
// The one edit here that changes the separation: the count was typed on purpose, so the spacing is
// refitted between the unchanged start and end.
void ODEIndepNumPointsCB(_WidgetRec*, void*, void*) {
    if (RunningRecord<ODEIndepRecord>(rid_ODEIndepDialog) != nullptr) {
        ODEIndepSetSeparation();
    }
}
void ODEIndepSeparationCB(_WidgetRec*, void*, void*) {
    if (RunningRecord<ODEIndepRecord>(rid_ODEIndepDialog) != nullptr) {
        ODEIndepSetNumPoints();
    }
}

void ODEDepdlgItem_1CB(_WidgetRec*, void*, void*) {
    xSetModalDialogResult(CONFIRM);
}
void ODEDepdlgItem_2CB(_WidgetRec*, void*, void*) {
    xSetDialogResult(CANCEL);
}

} // namespace qv
