/*
 * Runs the printer setup dialog and the dialog for wide printouts. For the setup, the runner
 * publishes the settings record, fills the items from it, waits for the modal loop and copies the
 * items back; the wide dialog only shows its texts and answers a result. Callbacks that act on the
 * setup find out through the published record whether it is open. Most item callbacks do nothing,
 * because their values are read once at the end.
 */
#include "commands/print_dialogs.h"

#include <string>

#include "commands/print_notebook.h"
#include "dialogs/button_callbacks.h"
#include "gen/rids.h"
#include "x11/dialog.h"
#include "x11/dialog_item.h"
#include "x11/list_box.h"
#include "x11/printing.h"
#include "x11/runner_seam.h"

namespace qv {
namespace {

// Texts of the settings hold at most 254 characters.
constexpr size_t SETTINGS_TEXT_MAX = 254;

// Pairs a text item with the string it edits, so that one loop can handle all the texts.
struct TextField {
    int32_t rid;
    std::string PrinterSettings::*field;
};
// Resetting, filling and reading back all go through this table, so a new text setting needs just
// one more entry here.
constexpr TextField TEXT_FIELDS[] = {
    {rid_xPrinterSetupPRTFile, &PrinterSettings::fileName},
    {rid_xPrinterSetupPRTCommand, &PrinterSettings::command},
    {rid_xPrinterSetupMBottom, &PrinterSettings::marginBottom},
    {rid_xPrinterSetupMTop, &PrinterSettings::marginTop},
    {rid_xPrinterSetupMRight, &PrinterSettings::marginRight},
    {rid_xPrinterSetupMLeft, &PrinterSettings::marginLeft},
};

int32_t runPrinterSetup(void* data) {
    auto& record = *static_cast<PrinterSettings*>(data);
    _WidgetRec* dialog = xOpenDialog(rid_xPrinterSetupDialog);
    // No item has been read yet, so the settings stay as they were.
    if (dialog == nullptr) {
        return 0;
    }
    // Must come before the paper list is filled and last until the items are read, because the
    // handler and the callbacks look the record up through it.
    const DialogDataScope scope(&record, rid_xPrinterSetupDialog);
    xSetDefaultButton(dialog, rid_xPrinterSetupdlgItem_3_5aA1);
    for (const int32_t rid : {rid_xPrinterSetupdlgItem_5_50C2, rid_xPrinterSetupdlgItem_6_1cCB,
                              rid_xPrinterSetupdlgItem_7_38A1, rid_xPrinterSetupdlgItem_11_eA1,
                              rid_xPrinterSetupdlgItem_12, rid_xPrinterSetupdlgItem_13,
                              rid_xPrinterSetupdlgItem_14, rid_xPrinterSetupdlgItem_15_45C}) {
        (void)xResetItemText(rid);
    }
    for (const TextField& f : TEXT_FIELDS) {
        (void)xResetItemText(f.rid);
    }
    xPrintToFileEnable();
    (void)xSetRadioIndex(rid_xPrinterSetupUnitINCH, static_cast<int32_t>(record.unit));
    // Fills the list and stores it in the record, where the code after the modal loop picks it up.
    PrinterPaperListHandler(ItemDraw);
    for (const TextField& f : TEXT_FIELDS) {
        (void)xSetItemText(f.rid, (record.*f.field).c_str());
    }
    xSetCheckBox(rid_xPrinterSetupCBPRTFile, record.toFile);
    const int32_t result = xModalDialog(dialog);
    // From here on the items are copied back whatever the result is, so a cancelled dialog changes
    // the record too.
    const int32_t unit = xGetRadioIndex(rid_xPrinterSetupUnitINCH);
    // Index 1 means millimetres. Everything else, including no button at all, becomes inches.
    record.unit = unit == 1 ? MarginUnit::MILLIMETRES : MarginUnit::INCHES;
    if (const auto* list = static_cast<const oListBox*>(record.paperList)) {
        // With no row chosen the earlier paper index is kept instead of being replaced by a
        // negative one.
        if (list->getSelection() >= 0) {
            record.paperIndex = list->getSelection();
        }
    }
    for (const TextField& f : TEXT_FIELDS) {
        std::string text = xGetItemText(f.rid);
        // A text of 300 characters keeps its first 254; shorter ones are stored whole.
        if (text.size() > SETTINGS_TEXT_MAX) {
            text.resize(SETTINGS_TEXT_MAX);
        }
        record.*f.field = text;
    }
    record.toFile = xGetCheckBox(rid_xPrinterSetupCBPRTFile);
    return result;
}

int32_t runPrintWide(void* data) {
    _WidgetRec* dialog = xOpenDialog(rid_PrintWideDialog);
    if (dialog == nullptr) {
        return 0;
    }
    // The record is only published here, never read or cast, so this runner does not depend on its
    // type.
    const DialogDataScope scope(data, rid_PrintWideDialog);
    xSetDefaultButton(dialog, rid_PrintWidedlgItem_1_5a9f547b);
    for (const int32_t rid : {rid_PrintWideWidthString, rid_PrintWidetext2, rid_PrintWidetext3}) {
        (void)xResetItemText(rid);
    }
    PrintPageCountText();
    return xModalDialog(dialog);
}

} // namespace

int32_t RunxPrinterSetupDialog(PrinterSettings* record) {
    return xRunDialogRunner("RunxPrinterSetupDialog", record, &runPrinterSetup);
}

int32_t RunPrintWideDialog(void* record) {
    return xRunDialogRunner("RunPrintWideDialog", record, &runPrintWide);
}

void PrinterPaperListHandler(int32_t message) {
    auto* record = static_cast<PrinterSettings*>(xDialogDataOf(rid_xPrinterSetupDialog));
    // Clicks in the list are ignored, since the chosen row is read when the dialog closes. A draw
    // without an open setup dialog has no record to store the list in.
    if (message != ItemDraw || record == nullptr) {
        return;
    }
    record->paperList = xPaperFormatListBox(rid_xPrinterSetupPaperFormat);
}

// NOLINTBEGIN(readability-identifier-naming): the interface file names the callbacks
void xPrinterSetupdlgItem_3_5aA1CB(_WidgetRec*, void*, void*) {
    xSetDialogResult(CONFIRM);
}
void xPrinterSetupdlgItem_20_264CB(_WidgetRec*, void*, void*) {
    xSetDialogResult(CANCEL);
}
// The margins, like the command and the file name below, are taken from their items when the
// dialog closes.
void xPrinterSetupMLeftCB(_WidgetRec*, void*, void*) {
    (void)xInertItemCallback();
}
void xPrinterSetupMRightCB(_WidgetRec*, void*, void*) {
    (void)xInertItemCallback();
}
void xPrinterSetupMTopCB(_WidgetRec*, void*, void*) {
    (void)xInertItemCallback();
}
void xPrinterSetupMBottomCB(_WidgetRec*, void*, void*) {
    (void)xInertItemCallback();
}
void xPrinterSetupPRTCommandCB(_WidgetRec*, void*, void*) {
    (void)xInertItemCallback();
}
void xPrinterSetupPRTFileCB(_WidgetRec*, void*, void*) {
    (void)xInertItemCallback();
}
void xPrinterSetupCBPRTFileCB(_WidgetRec*, void*, void*) {
    // The runner sets this box itself before the modal loop, and that must not count as a click by
    // the user. The same guard protects the two unit buttons below.
    if (xInModalDialog() && xDialogDataOf(rid_xPrinterSetupDialog) != nullptr) {
        xPrintToFileToggled();
    }
}
void xPrinterSetupUnitINCHCB(_WidgetRec*, void*, void*) {
    // Both unit buttons call the same function and do not say which was pressed; the runner reads
    // the chosen unit from the radio group at the end.
    if (xInModalDialog() && xDialogDataOf(rid_xPrinterSetupDialog) != nullptr) {
        xPrintUnitsChangedCB();
    }
}
void xPrinterSetupUnitMMCB(_WidgetRec*, void*, void*) {
    if (xInModalDialog() && xDialogDataOf(rid_xPrinterSetupDialog) != nullptr) {
        xPrintUnitsChangedCB();
    }
}
void PrintWidedlgItem_1_5a9f547bCB(_WidgetRec*, void*, void*) {
    xSetDialogResult(CONFIRM);
}
void PrintWidedlgItem_2_5022acf4CB(_WidgetRec*, void*, void*) {
    xSetDialogResult(CANCEL);
}
// NOLINTEND(readability-identifier-naming)

} // namespace qv
