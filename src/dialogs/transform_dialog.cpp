#include "dialogs/transform_dialog.h"

#include <array>

#include "dialogs/dialog_items.h"
#include "dialogs/question_pictures.h"
#include "gen/rids.h"
#include "x11/dialog.h"
#include "x11/dialog_item.h"
#include "x11/runner_seam.h"

namespace qv {
namespace {

constexpr std::array<int32_t, TRANSFORM_ITEMS + 1> ITEM_RIDS = {
    rid_TransformAmbiguityOriginal, rid_TransformAmbiguityBox1, rid_TransformAmbiguityBox2,
    rid_TransformAmbiguityBox3, rid_TransformAmbiguityBox4};

// Paging is offered only where there is something to page to.
void TransformAmbiguityFill(const TransformAmbiguityRecord& record) {
    const auto count = static_cast<int32_t>(record.results.size());
    xEnableItem(rid_TransformAmbiguityForward, record.scroll + TRANSFORM_ITEMS < count);
    xEnableItem(rid_TransformAmbiguityBackward, record.scroll != 0);
}

int32_t RunTransformAmbiguity(void* data) {
    auto* record = static_cast<TransformAmbiguityRecord*>(data);
    _WidgetRec* dialog = xOpenDialog(rid_TransformAmbiguityDialog);
    if (dialog == nullptr) {
        // Without the question no rule is chosen: the expression stays.
        return TRANSFORM_CANCEL;
    }
    const DialogDataScope scope(record, rid_TransformAmbiguityDialog);
    const DialogObjScope shown(record->original);
    xSetDefaultButton(dialog, rid_TransformAmbiguityCancel);
    (void)QuestionPicturePort(rid_TransformAmbiguityDialog);
    (void)xResetItemText(rid_TransformAmbiguitytext1);
    TransformAmbiguityFill(*record);
    // The items' ports must exist before the dialog is shown: their exposes call the handlers.
    for (const int32_t rid : ITEM_RIDS) {
        (void)xGetDlgWidget(rid);
    }
    return xModalDialog(dialog);
}

} // namespace

int32_t RunTransformAmbiguityDialog(TransformAmbiguityRecord& record) {
    return xRunDialogRunner("RunTransformAmbiguityDialog", &record, &RunTransformAmbiguity);
}

} // namespace qv
