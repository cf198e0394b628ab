#include "dialogs/big_expand_dialog.h"

#include "dialogs/dialog_items.h"
#include "gen/rids.h"
#include "x11/dialog.h"
#include "x11/dialog_item.h"
#include "x11/runner_seam.h"

namespace qv {
namespace {

// The numeric button is offered only where the caller can work numerically.
void BigExpandFill(const BigExpandRecord& record) {
    xEnableItem(rid_BigExpandDoItNumerically, record.numericAllowed);
}

int32_t RunBigExpand(void* data) {
    auto* record = static_cast<BigExpandRecord*>(data);
    _WidgetRec* dialog = xOpenDialog(rid_BigExpandDialog);
    if (dialog == nullptr) {
        // Without the question nothing large is worked out.
        return BIG_EXPAND_NO;
    }
    const DialogDataScope scope(record, rid_BigExpandDialog);
    const DialogObjScope shown(record->expr);
    xSetDefaultButton(dialog, rid_BigExpandYesGoAhead);
    (void)xResetItemText(rid_BigExpandtext1);
    (void)xResetItemText(rid_BigExpandtext2);
    BigExpandFill(*record);
    // The item's port must exist before the dialog is shown: its exposes call the handler.
    (void)xGetDlgWidget(rid_BigExpandmyExpr);
    xSetCheckBox(rid_BigExpandDontAsk, record->dontAsk != 0);
    const int32_t result = xModalDialog(dialog);
    record->dontAsk = xGetCheckBox(rid_BigExpandDontAsk) ? 1 : 0;
    return result;
}

} // namespace

int32_t RunBigExpandDialog(BigExpandRecord& record) {
    return xRunDialogRunner("RunBigExpandDialog", &record, &RunBigExpand);
}

} // namespace qv
