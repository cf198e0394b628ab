/*
 * Runs the starter and story dialogs and draws the picture items of both and of About. An entry
 * point hands a record on its stack and a runner to the dialog layer; the runner opens the dialog,
 * publishes the record under the dialog's rid and stores widget pointers in it before the modal
 * loop starts. Handlers receive just a message, so they find the record through xDialogDataOf and
 * do nothing without one. List messages go on to the starter functions, which work on the shared
 * _starters state. Buttons either set the dialog's result or open a help page.
 */
#include "commands/starter_dialogs.h"

#include "base/string_resources.h"
#include "commands/starters.h"
#include "dialogs/button_callbacks.h"
#include "gen/rids.h"
#include "x11/app_dialogs.h"
#include "x11/dialog.h"
#include "x11/dialog_item.h"
#include "x11/help.h"
#include "x11/list_box.h"
#include "x11/resources.h"
#include "x11/runner_seam.h"

namespace qv {
namespace {

constexpr int32_t VERSION_STRING = 66105;

// Shared by the three list handlers, with level 0 for the top list. Outside the life of the
// runner's DialogDataScope there is no record, and the message is ignored.
void ListHandler(int32_t message, int32_t level) {
    auto* record = static_cast<StarterRecord*>(xDialogDataOf(rid_StarterNotebookDialog));
    if (record == nullptr) {
        return;
    }
    if (message == ItemDraw) {
        (void)StarterListSelect(StarterListRid(level), level);
    } else if (message == ItemHit) {
        StarterListPick(level);
    }
    // Copy all three pointers, not just this level's: a pick also rebuilds the list boxes of the
    // levels below, and the runner reads the selections through the record.
    for (size_t i = 0; i < record->levels.size(); ++i) {
        record->levels[i].list = _starters.lists[i];
    }
}

int32_t runStarters(void* data) {
    auto& record = *static_cast<StarterRecord*>(data);
    _WidgetRec* dialog = xOpenDialog(rid_StarterNotebookDialog);
    // 0 is also the cancel answer, so a dialog that fails to open ends the command the same way.
    if (dialog == nullptr) {
        return 0;
    }
    // This must come before the list handlers are called below, because they look the record up by
    // this rid and return early when it is missing.
    const DialogDataScope scope(&record, rid_StarterNotebookDialog);
    xSetDefaultButton(dialog, rid_StarterNotebookStart);
    for (const int32_t rid :
         {rid_StarterNotebookstart1, rid_StarterNotebookstart2, rid_StarterNotebookstart3,
          rid_StarterNotebookVersionLabel, rid_StarterNotebookVersion,
          rid_StarterNotebookStarterLib1, rid_StarterNotebookStarterLib2,
          rid_StarterNotebookStarterLib3, rid_StarterNotebookdlgItem_14,
          rid_StarterNotebookdlgItem_15, rid_StarterNotebookdlgItem_16}) {
        (void)xResetItemText(rid);
    }
    record.threePort = xGetDlgWidget(rid_StarterNotebookstarterthree);
    record.onePort = xGetDlgWidget(rid_StarterNotebookstarterone);
    record.twoPort = xGetDlgWidget(rid_StarterNotebookstartertwo);
    record.backPort = xGetDlgWidget(rid_StarterNotebookstarterback);
    // Start is set from the remembered path first; the list draws below may then change it. They
    // run from the top down, so the deepest remembered entry decides: a folder at level 0 disables
    // Start, then a notebook at level 1 enables it again.
    StarterFileIsNotebook();
    (void)xSetItemText(rid_StarterNotebookVersion, xGetResString(VERSION_STRING));
    StarterNotebookTopListHandler(ItemDraw);
    StarterNotebookSecondListHandler(ItemDraw);
    StarterNotebookThirdListHandler(ItemDraw);
    const int32_t result = xModalDialog(dialog);
    // Read the selections before the shared pointers are dropped, since those are valid just while
    // the dialog is open. A level whose list was not built keeps row -1.
    for (StarterRecord::Level& level : record.levels) {
        if (level.list != nullptr) {
            level.selectedRow = level.list->getSelection();
        }
    }
    _starters.lists = {};
    return result;
}

int32_t runStory(void* data) {
    auto& record = *static_cast<PicturePageRecord*>(data);
    _WidgetRec* dialog = xOpenDialog(rid_TellQVStoryDialog);
    if (dialog == nullptr) {
        return 0;
    }
    const DialogDataScope scope(&record, rid_TellQVStoryDialog);
    xSetDefaultButton(dialog, rid_TellQVStorydlgItem_26);
    for (const int32_t rid :
         {rid_TellQVStorydlgItem_17, rid_TellQVStorydlgItem_18, rid_TellQVStorydlgItem_20,
          rid_TellQVStorydlgItem_22, rid_TellQVStorydlgItem_23, rid_TellQVStorydlgItem_24,
          rid_TellQVStorydlgItem_25, rid_TellQVStorydlgItem_29}) {
        (void)xResetItemText(rid);
    }
    // The order here fixes the slot numbers that the picture handlers pass: dlgItem_2 goes to slot
    // 0, dlgItem_7 to slot 1, dlgItem_10 to slot 2, up to dlgItem_15 in slot 7. Adding or moving
    // an item means changing both places.
    const int32_t items[] = {rid_TellQVStorydlgItem_2,  rid_TellQVStorydlgItem_7,
                             rid_TellQVStorydlgItem_10, rid_TellQVStorydlgItem_11,
                             rid_TellQVStorydlgItem_12, rid_TellQVStorydlgItem_13,
                             rid_TellQVStorydlgItem_14, rid_TellQVStorydlgItem_15};
    int slot = 0;
    for (const int32_t rid : items) {
        record.slots[slot++] = xGetDlgWidget(rid);
    }
    return xModalDialog(dialog);
}

// A picture item draws its picture into the port its page's runner stored in its slot.
void DrawPicture(int32_t message, int32_t dialogRid, int32_t slot, int32_t picture) {
    if (message != ItemDraw) {
        return;
    }
    void* data = xDialogDataOf(dialogRid);
    if (data == nullptr) {
        return;
    }
    oDlgWidget* port = nullptr;
    if (dialogRid == rid_StarterNotebookDialog) {
        const auto& record = *static_cast<StarterRecord*>(data);
        // Slots follow this array, not the numerals in the pictures: slot 0 is three, slot 1 is
        // one, slot 2 is two and slot 3 the background.
        const std::array<oDlgWidget*, 4> ports = {record.threePort, record.onePort, record.twoPort,
                                                  record.backPort};
        port = ports[static_cast<size_t>(slot)];
    } else if (dialogRid == rid_AboutDialog) {
        port = static_cast<AboutRecord*>(data)->picturePort;
    } else {
        // Any other rid is taken to have a PicturePageRecord as its data; a dialog with a
        // different record type needs its own branch above, or this cast misreads it.
        port = static_cast<PicturePageRecord*>(data)->slots[slot];
    }
    if (port != nullptr) {
        xDrawImageRes(*port, picture);
    }
}

} // namespace

int32_t RunStarterNotebookDialog() {
    StarterRecord record;
    // The record travels as an untyped pointer, so the runner named here must cast it back to this
    // same type.
    return xRunDialogRunner("RunStarterNotebookDialog", &record, &runStarters);
}

int32_t RunTellQVStoryDialog() {
    PicturePageRecord record;
    return xRunDialogRunner("RunTellQVStoryDialog", &record, &runStory);
}

void StarterNotebookTopListHandler(int32_t message) {
    ListHandler(message, 0);
}
void StarterNotebookSecondListHandler(int32_t message) {
    ListHandler(message, 1);
}
void StarterNotebookThirdListHandler(int32_t message) {
    ListHandler(message, 2);
}

// NOLINTBEGIN(readability-identifier-naming): the interface file names the handlers
#define QV_PICTURE_ITEM(item, dialog, slot, picture)                                               \
    void item##Handler(int32_t message) {                                                          \
        DrawPicture(message, rid_##dialog, slot, rid_##picture);                                   \
    }
// Each slot must agree with the order in which the page's ports are stored: the items array in
// runStory, or the ports array in DrawPicture for the starter dialog. About has a single port, and
// its slot number is not used.
QV_PICTURE_ITEM(TellQVStorydlgItem_2, TellQVStoryDialog, 0, QVVsmalliconOEImage)
QV_PICTURE_ITEM(TellQVStorydlgItem_7, TellQVStoryDialog, 1, MacLogoOEImage)
QV_PICTURE_ITEM(TellQVStorydlgItem_10, TellQVStoryDialog, 2, WinLogoOEImage)
QV_PICTURE_ITEM(TellQVStorydlgItem_11, TellQVStoryDialog, 3, UbuntuLogoOEImage)
QV_PICTURE_ITEM(TellQVStorydlgItem_12, TellQVStoryDialog, 4, StoryMediumLogoOEImage)
QV_PICTURE_ITEM(TellQVStorydlgItem_13, TellQVStoryDialog, 5, MediumMakerLogoOEImage)
QV_PICTURE_ITEM(TellQVStorydlgItem_14, TellQVStoryDialog, 6, MediumArrowOEImage)
QV_PICTURE_ITEM(TellQVStorydlgItem_15, TellQVStoryDialog, 7, QuorvaneBannerOEImage)
QV_PICTURE_ITEM(StarterNotebookstarterthree, StarterNotebookDialog, 0, numberthreeOEImage)
QV_PICTURE_ITEM(StarterNotebookstarterone, StarterNotebookDialog, 1, numberoneOEImage)
QV_PICTURE_ITEM(StarterNotebookstartertwo, StarterNotebookDialog, 2, numbertwoOEImage)
QV_PICTURE_ITEM(StarterNotebookstarterback, StarterNotebookDialog, 3, starterbackOEImage)
QV_PICTURE_ITEM(AboutdlgItem_1, AboutDialog, 0, newabout2OEImage)
#undef QV_PICTURE_ITEM

void StarterNotebookStartCB(_WidgetRec*, void*, void*) {
    xSetDialogResult(CONFIRM);
}
void StarterNotebookdlgItem_6CB(_WidgetRec*, void*, void*) {
    xSetDialogResult(CANCEL);
}
void StarterNotebookButtonOpenBNCB(_WidgetRec*, void*, void*) {
    // EditStarters reacts to this answer by asking for a notebook to open instead of opening the
    // chosen starter.
    xSetModalDialogResult(STARTER_OPEN_ANOTHER);
}
void StarterNotebookPurchaseBuC5CB(_WidgetRec*, void*, void*) {
    // No result is set here, so asking for help does not itself answer the dialog.
    if (xInModalDialog()) {
        xOpenHelp("purchase");
    }
}
void TellQVStorydlgItem_26CB(_WidgetRec*, void*, void*) {
    xSetDialogResult(CONFIRM);
}
void TellQVStorydlgItem_27CB(_WidgetRec*, void*, void*) {
    if (xInModalDialog()) {
        xOpenHelp("download");
    }
}
void TellQVStorydlgItem_28CB(_WidgetRec*, void*, void*) {
    if (xInModalDialog()) {
        xOpenHelp("purchase");
    }
}
// NOLINTEND(readability-identifier-naming)

} // namespace qv
