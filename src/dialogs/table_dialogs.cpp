#include "dialogs/table_dialogs.h"

#include "app/error_codes.h"
#include "dialogs/runner_seam.h"
#include "gen/rids.h"
#include "x11/alert.h"
#include "x11/dialog.h"

namespace qv {
namespace {

// The dialog's items are not described in the interface file yet, so the dialog does not
// open: the user is told, and the command takes the answer of a dialog that cannot be shown.
int32_t RunReservedDialog(int32_t rid, void* record) {
    _WidgetRec* dialog = xOpenDialog(rid);
    if (dialog == nullptr) {
        (void)xErrorAlert(NotYetImplementedError);
        return 0;
    }
    const DialogDataScope scope(record, rid);
    return xModalDialog(dialog);
}

int32_t RunODEDep(void* record) {
    return RunReservedDialog(rid_ODEDepDialog, record);
}
int32_t RunODEIndep(void* record) {
    return RunReservedDialog(rid_ODEIndepDialog, record);
}
int32_t RunNewTable(void* record) {
    return RunReservedDialog(rid_NewTableDialog, record);
}
int32_t RunTaylor(void* record) {
    return RunReservedDialog(rid_TaylorDialog, record);
}

} // namespace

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

} // namespace qv
