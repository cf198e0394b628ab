/*
 * Runs the modal page with the two picture buttons and answers their draw and click messages.
 * RunPage stores the buttons' widgets in a record that is registered as the dialog's data; the
 * handlers receive only a message, so they find the widget to draw on through that record.
 */
#include "plugin/file_page.h"

#include "gen/rids.h"
#include "plugin/maker_launch.h"
#include "plugin/save_embedded.h"
#include "x11/dialog.h"
#include "x11/dialog_item.h"
#include "x11/resources.h"
#include "x11/runner_seam.h"

namespace qv {
namespace {

constexpr size_t OPEN_SLOT = 0;
constexpr size_t SAVE_SLOT = 1;

int32_t RunPage(void* data) {
    auto* record = static_cast<FilePageRecord*>(data);
    _WidgetRec* dialog = xOpenDialog(rid_QVPFileDialog);
    if (dialog == nullptr) {
        return 0;
    }
    // Has to outlive xModalDialog below, because the draw handlers look the record up while the
    // dialog runs.
    const DialogDataScope scope(record, rid_QVPFileDialog);
    xSetDefaultButton(dialog, rid_QVPFileokbutton);
    for (const int32_t label :
         {rid_QVPFiledlgItem_1, rid_QVPFiledlgItem_2, rid_QVPFiledlgItem_3, rid_QVPFiledlgItem_4}) {
        (void)xResetItemText(label);
    }
    record->slots[OPEN_SLOT] = xGetDlgWidget(rid_QVPFiledlgItem_6);
    record->slots[SAVE_SLOT] = xGetDlgWidget(rid_QVPFiledlgItem_7);
    return xModalDialog(dialog);
}

void DrawPicture(size_t slot, int32_t picture) {
    auto* record = static_cast<FilePageRecord*>(xDialogDataOf(rid_QVPFileDialog));
    // A draw message that comes before the slots are filled, or without a registered record, draws
    // nothing.
    if (record != nullptr && record->slots[slot] != nullptr) {
        xDrawImageRes(*record->slots[slot], picture);
    }
}

} // namespace

// A caller that does not need the widgets passes null; the local record then serves until the page
// ends.
int32_t RunQVPFileDialog(FilePageRecord* record) {
    FilePageRecord local;
    return xRunDialogRunner("RunQVPFileDialog", record != nullptr ? record : &local, &RunPage);
}

void QVPFiledlgItem_6Handler(int32_t message) {
    if (message == ItemDraw) {
        DrawPicture(OPEN_SLOT, rid_OpenWithQVMOEImage);
    } else if (message == ItemHit) {
        OpenInMaker();
    }
}

void QVPFiledlgItem_7Handler(int32_t message) {
    if (message == ItemDraw) {
        DrawPicture(SAVE_SLOT, rid_SaveNotebookOEImage);
    } else if (message == ItemHit) {
        SaveEmbeddedAs();
    }
}

void QVPFileokbuttonCB(_WidgetRec* /*widget*/, void* /*client*/, void* /*call*/) {
    _dialogResult = CONFIRM;
}

} // namespace qv
