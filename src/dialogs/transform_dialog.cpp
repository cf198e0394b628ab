#include "dialogs/transform_dialog.h"

#include <array>
#include <cstddef>

#include "dialogs/button_callbacks.h"
#include "dialogs/runner_seam.h"
#include "display/draw.h"
#include "gen/rids.h"
#include "x11/dialog.h"
#include "x11/dialog_item.h"

namespace qv {
namespace {

constexpr std::array<int32_t, TRANSFORM_ITEMS> ITEM_RIDS = {
    rid_TransformAmbiguityItem1, rid_TransformAmbiguityItem2, rid_TransformAmbiguityItem3,
    rid_TransformAmbiguityItem4};

// The result item `item` (0..3) shows, or null when the page has fewer results.
MathObj ShownResult(const TransformAmbiguityRecord& record, int32_t item) {
    const int32_t index = record.scroll + item;
    if (index < 0 || static_cast<size_t>(index) >= record.results.size()) {
        return nullptr;
    }
    return record.results[static_cast<size_t>(index)];
}

// Paging is offered only where there is something to page to.
void TransformAmbiguityFill(const TransformAmbiguityRecord& record) {
    const auto count = static_cast<int32_t>(record.results.size());
    xEnableItem(rid_TransformAmbiguityForward, record.scroll + TRANSFORM_ITEMS < count);
    xEnableItem(rid_TransformAmbiguityBackward, record.scroll != 0);
}

void ItemHandler(int32_t item, int32_t message) {
    const auto* record = static_cast<const TransformAmbiguityRecord*>(_dialogData);
    MathObj shown = record != nullptr ? ShownResult(*record, item) : nullptr;
    if (shown == nullptr) {
        return;
    }
    if (message == ItemHit) {
        xSetModalDialogResult(item + 1);
        return;
    }
    if (message != ItemDraw) {
        return;
    }
    oDlgWidget* port = xGetDlgWidget(ITEM_RIDS[static_cast<size_t>(item)]);
    if (port == nullptr) {
        return;
    }
    // The object is shown only for this drawing: another item shows its own.
    const MathObj previous = _dialogObj;
    _dialogObj = shown;
    try {
        DrawDialogObj(*port);
    } catch (...) {
        _dialogObj = previous;
        throw;
    }
    _dialogObj = previous;
}

int32_t RunTransformAmbiguity(void* data) {
    auto* record = static_cast<TransformAmbiguityRecord*>(data);
    _WidgetRec* dialog = xOpenDialog(rid_TransformAmbiguityDialog);
    if (dialog == nullptr) {
        // Without the question no rule is chosen: the expression stays.
        return TRANSFORM_CANCEL;
    }
    const DialogDataScope scope(record);
    xSetDefaultButton(dialog, rid_TransformAmbiguityCancel);
    (void)xResetItemText(rid_TransformAmbiguitytext1);
    TransformAmbiguityFill(*record);
    // The items' ports must exist before the dialog is shown: their exposes call the handlers.
    for (const int32_t rid : ITEM_RIDS) {
        (void)xGetDlgWidget(rid);
    }
    return xModalDialog(dialog);
}

} // namespace

void TransformAmbiguityItem1Handler(int32_t message) {
    ItemHandler(0, message);
}
void TransformAmbiguityItem2Handler(int32_t message) {
    ItemHandler(1, message);
}
void TransformAmbiguityItem3Handler(int32_t message) {
    ItemHandler(2, message);
}
void TransformAmbiguityItem4Handler(int32_t message) {
    ItemHandler(3, message);
}

int32_t RunTransformAmbiguityDialog(TransformAmbiguityRecord& record) {
    return xRunDialogRunner("RunTransformAmbiguityDialog", &record, &RunTransformAmbiguity);
}

} // namespace qv
