// The X layer's side of the printer set-up dialog: running it on the print settings, the
// margin unit switch, the to-file switch and the paper list.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/assert_log.h"
#include "commands/print_dialogs.h"
#include "framework/graph_port.h"
#include "framework/measure_port.h"
#include "gen/rids.h"
#include "x11/dialog.h"
#include "x11/font_table.h"
#include "x11/graphics.h"
#include "x11/list_box.h"
#include "x11/printing.h"

namespace qv {

// The unit the text of the four margin fields is in at the moment; 1 stands for millimetres.
int32_t _lastMarginUnit = 0;

namespace {

constexpr double INCHES_PER_MM = 0.03937007874015748;
constexpr int32_t ROW_INSET = 3;
constexpr size_t NUMBER_TEXT_SIZE = 64;

// Measures the same font that xDrawPaperFormatRow draws with, so the two must change together.
int32_t PaperRowHeight() {
    const auto measure = oNewMeasurePort(_screenResolution, false);
    oZone box;
    (void)measure->measureString("d", xStdFontIndex('d'), box);
    return box.bottom - box.top + LIST_ROW_PADDING;
}

} // namespace

bool xPrinterSetup() {
    // The dialog works directly on the live settings and writes to them even on Cancel, so this
    // copy is what makes Cancel leave them unchanged.
    const PrinterSettings saved = _printerSettings;
    // The margin fields open in the settings' own unit, whatever an earlier dialog left.
    _lastMarginUnit = static_cast<int32_t>(_printerSettings.unit);
    const int32_t answer = RunxPrinterSetupDialog(&_printerSettings);
    _printerSettings.paperList = nullptr;
    if (answer == 0) {
        _printerSettings = saved;
        // The saved copy brings its own paperList back, so the pointer is cleared a second time.
        _printerSettings.paperList = nullptr;
        return false;
    }
    return true;
}

void xPageSetup() {
    (void)xPrinterSetup();
}

void xPrintUnitsChangedCB() {
    const int32_t unit = xGetRadioIndex(rid_xPrinterSetupUnitINCH);
    // A negative index means no button is chosen. Converting again for an unchanged unit would
    // scale the margins twice.
    if (unit < 0 || unit == _lastMarginUnit) {
        return;
    }
    _lastMarginUnit = unit;
    // Going to millimetres turns 1 into 25.4; going back turns 25.4 into 1.
    const double factor = unit == 1 ? MM_PER_INCH : INCHES_PER_MM;
    for (const int32_t rid : {rid_xPrinterSetupMTop, rid_xPrinterSetupMLeft,
                              rid_xPrinterSetupMRight, rid_xPrinterSetupMBottom}) {
        const std::string text = xGetItemText(rid);
        // Empty or non-numeric text reads as 0, so such a field shows 0 after the switch.
        const double value = std::strtod(text.c_str(), nullptr) * factor;
        char converted[NUMBER_TEXT_SIZE] = {};
        (void)std::snprintf(converted, sizeof converted, "%g", value);
        (void)xSetItemText(rid, converted);
    }
}

void xPrintToFileToggled() {
    const bool toFile = xGetCheckBox(rid_xPrinterSetupCBPRTFile);
    xEnableItem(rid_xPrinterSetupPRTFile, toFile);
    xEnableItem(rid_xPrinterSetupPRTCommand, !toFile);
}

// Takes the state from the settings, where xPrintToFileToggled reads the check box; in both,
// exactly one of the file and command fields is enabled.
void xPrintToFileEnable() {
    const bool toFile = _printerSettings.toFile;
    xEnableItem(rid_xPrinterSetupPRTFile, toFile);
    xEnableItem(rid_xPrinterSetupPRTCommand, !toFile);
}

oListBox* xPaperFormatListBox(int32_t rid) {
    const auto count = static_cast<int32_t>(_paperFormats.size());
    if (count < 0) {
        xAssertFailed(__FILE__, __LINE__, "_formatEntries >= 0");
    }
    // A stored index outside the list, such as 5 with five formats, becomes -1 so that no row is
    // passed as selected.
    const int32_t selected = _printerSettings.paperIndex >= 0 && _printerSettings.paperIndex < count
                                 ? _printerSettings.paperIndex
                                 : -1;
    return xGetListBox(rid, count, selected, PaperRowHeight(), &xDrawPaperFormatRow);
}

void xDrawPaperFormatRow(oListBox* list, int32_t row) {
    if (list == nullptr) {
        xAssertFailed(__FILE__, __LINE__, "port");
        return;
    }
    if (row < 0 || static_cast<size_t>(row) >= _paperFormats.size()) {
        return;
    }
    const int32_t font = xStdFontIndex('d');
    const auto measure = oNewMeasurePort(_screenResolution, false);
    oZone box;
    // The baseline lies one ascent below the inset: an ascent of 11 puts it at 14.
    const int32_t ascent = measure->measureString("d", font, box);
    const oColor black{0, 0, 0, 255};
    list->drawDeluxeString(_paperFormats[static_cast<size_t>(row)].name, font, ROW_INSET,
                           ascent + ROW_INSET, &black, TransferMode::TM_COPY);
}

} // namespace qv
