/*
 * Runs the language dialog and carries the selected row between the caller's record and the list
 * box. The handler looks the record up by the dialog's id, so the data scope must exist before the
 * handler is called.
 */
#include "x11/language_dialog.h"

#include "gen/rids.h"
#include "x11/dialog.h"
#include "x11/dialog_item.h"
#include "x11/language.h"
#include "x11/list_box.h"
#include "x11/runner_seam.h"

namespace qv {
namespace {

int32_t runChangeLanguage(void* data) {
    auto* record = static_cast<ChangeLanguageRecord*>(data);
    _WidgetRec* dialog = xOpenDialog(rid_ChangeLanguageDialog);
    if (dialog == nullptr) {
        return 0;
    }
    const DialogDataScope scope(record, rid_ChangeLanguageDialog);
    xSetDefaultButton(dialog, rid_ChangeLanguageChange);
    (void)xResetItemText(rid_ChangeLanguageHello);
    (void)xResetItemText(rid_ChangeLanguageWarning);
    LanguageListHandler(ItemDraw);
    const int32_t result = xModalDialog(dialog);
    // The selection is read back after a cancel too, so callers must look at the result before
    // using the row.
    if (record->list != nullptr) {
        record->chosenRow = record->list->getSelection();
    }
    return result;
}

} // namespace

void LanguageListHandler(int32_t message) {
    auto* record = static_cast<ChangeLanguageRecord*>(xDialogDataOf(rid_ChangeLanguageDialog));
    if (message != ItemDraw || record == nullptr) {
        return;
    }
    // xLanguageListBox takes its selected row from the shared list, not from the record, so the
    // row is copied there first.
    xLanguageList().selected = record->chosenRow;
    record->list = xLanguageListBox(rid_ChangeLanguageLangList);
}

int32_t RunChangeLanguageDialog(ChangeLanguageRecord* record) {
    return xRunDialogRunner("RunChangeLanguageDialog", record, &runChangeLanguage);
}

} // namespace qv
