/*
 * Shows the interface languages in a list box and reports the row selected when the dialog closes.
 * The runner publishes the record, has LanguageListHandler build the list from it, and reads the
 * selection back after the modal loop. The row count and the row texts both come from
 * xLanguageList, so a row number is an index into its entries.
 */
#include "dialogs/language_dialog.h"

#include "dialogs/runner_seam.h"
#include "framework/measure_port.h"
#include "gen/rids.h"
#include "x11/dialog.h"
#include "x11/dialog_item.h"
#include "x11/font_table.h"
#include "x11/graphics.h"
#include "x11/language.h"
#include "x11/list_box.h"

namespace qv {
namespace {

// Rows are the dialog font's height and this much more.
constexpr int32_t ROW_PADDING = 6;

// Measures a capital and a letter with a descender, so the height covers both extremes; a box 14
// high gives rows of 20.
int32_t languageRowHeight() {
    const auto measure = oNewMeasurePort(_screenResolution, false);
    oZone box;
    (void)measure->measureString("Xg", xStdFontIndex('d'), box);
    return box.bottom - box.top + ROW_PADDING;
}

// The row's text a quarter of a row from the left, its baseline at three quarters.
void drawLanguageRow(oListBox* list, int32_t row) {
    const LanguageList& languages = xLanguageList();
    if (row < 0 || static_cast<size_t>(row) >= languages.entries.size()) {
        return;
    }
    const int32_t rowHeight = list->bounds.bottom - list->bounds.top;
    // With a height of 20 the text starts at 5 and its baseline is at 15.
    list->drawString(languages.entries[static_cast<size_t>(row)].text, xStdFontIndex('d'),
                     rowHeight / 4, rowHeight * 3 / 4);
}

int32_t runChangeLanguage(void* data) {
    auto* record = static_cast<ChangeLanguageRecord*>(data);
    _WidgetRec* dialog = xOpenDialog(rid_ChangeLanguageDialog);
    if (dialog == nullptr) {
        return 0;
    }
    const DialogDataScope scope(record);
    xSetDefaultButton(dialog, rid_ChangeLanguageChange);
    (void)xResetItemText(rid_ChangeLanguageHello);
    (void)xResetItemText(rid_ChangeLanguageWarning);
    // Called by hand to build the list before the loop, and only after the scope above, because
    // the handler returns early while _dialogData is null.
    LanguageListHandler(ItemDraw);
    const int32_t result = xModalDialog(dialog);
    // The row is stored whatever the result, so callers should check for 1 before using it.
    if (record->list != nullptr) {
        record->chosenRow = record->list->getSelection();
    }
    return result;
}

} // namespace

void LanguageListHandler(int32_t message) {
    auto* record = static_cast<ChangeLanguageRecord*>(_dialogData);
    if (message != ItemDraw || record == nullptr) {
        return;
    }
    const LanguageList& languages = xLanguageList();
    record->list =
        xGetListBox(rid_ChangeLanguageLangList, static_cast<int32_t>(languages.entries.size()),
                    record->chosenRow, languageRowHeight(), &drawLanguageRow);
}

int32_t RunChangeLanguageDialog(ChangeLanguageRecord* record) {
    return xRunDialogRunner("RunChangeLanguageDialog", record, &runChangeLanguage);
}

} // namespace qv
