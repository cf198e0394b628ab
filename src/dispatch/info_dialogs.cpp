/*
 * Runs the four modal information dialogs. Each public function passes its record, as an untyped
 * pointer, with a matching runner to xRunDialogRunner. The runner opens the dialog, attaches the
 * record to it for as long as it runs, obtains the item ports and then enters the modal loop,
 * whose result it returns. The button callbacks at the end supply the results for OK and More,
 * while 0 means that the dialog could not be opened.
 */
#include "dispatch/info_dialogs.h"

#include <array>
#include <initializer_list>

#include "dialogs/button_callbacks.h"
#include "dispatch/object_info.h"
#include "gen/rids.h"
#include "x11/dialog.h"
#include "x11/dialog_item.h"
#include "x11/runner_seam.h"

namespace qv {
namespace {

// Opens the dialog with its OK button as the default and its labels reset; null when it
// cannot be opened.
_WidgetRec* OpenInfoDialog(int32_t dialogRid, int32_t okRid,
                           std::initializer_list<int32_t> labels) {
    _WidgetRec* dialog = xOpenDialog(dialogRid);
    if (dialog == nullptr) {
        return nullptr;
    }
    xSetDefaultButton(dialog, okRid);
    for (const int32_t label : labels) {
        (void)xResetItemText(label);
    }
    return dialog;
}

// The items' ports must exist before the dialog is shown: their exposes call the handlers.
void MakePorts(std::initializer_list<int32_t> items) {
    // The returned widget is not needed here; the call is made for its effect of creating the
    // port.
    for (const int32_t item : items) {
        (void)xGetDlgWidget(item);
    }
}

int32_t RunGetInfo(void* data) {
    // The cast is unchecked: data must be the InfoRecord that RunGetInfoDialog passes, so runner
    // and record type have to be changed together.
    auto* record = static_cast<InfoRecord*>(data);
    _WidgetRec* dialog = OpenInfoDialog(
        rid_GetInfoDialog, rid_GetInfodlgItem_1,
        {rid_GetInfoThisIsAStr, rid_GetInfoClassStr, rid_GetInfoSubExp, rid_GetInfoProps});
    if (dialog == nullptr) {
        return 0;
    }
    // The scope is a local that lasts until after xModalDialog returns, so the record stays
    // attached while the dialog's handlers run.
    const DialogDataScope scope(record, rid_GetInfoDialog);
    record->expressionPort = xGetDlgWidget(rid_GetInfoExpression);
    FillGetInfoDialog();
    return xModalDialog(dialog);
}

int32_t RunMoreVarInfo(void* data) {
    _WidgetRec* dialog = OpenInfoDialog(rid_MoreVarInfoDialog, rid_MoreVarInfodlgItem_1,
                                        {rid_MoreVarInfodlgItem_2, rid_MoreVarInfodlgItem_4,
                                         rid_MoreVarInfodlgItem_6, rid_MoreVarInfodlgItem_9,
                                         rid_MoreVarInfodlgItem_11, rid_MoreVarInfodlgItem_13});
    if (dialog == nullptr) {
        return 0;
    }
    // The record is passed on untyped, since this runner reads none of its fields and stores no
    // port in it.
    const DialogDataScope scope(data, rid_MoreVarInfoDialog);
    MakePorts({rid_MoreVarInfoDeclaration, rid_MoreVarInfoDefinition, rid_MoreVarInfoRangeMin,
               rid_MoreVarInfoRangeMax, rid_MoreVarInfoIncrement, rid_MoreVarInfoOrder});
    return xModalDialog(dialog);
}

int32_t RunMorePdefInfo(void* data) {
    auto* record = static_cast<MorePdefInfoRecord*>(data);
    _WidgetRec* dialog = OpenInfoDialog(rid_MorePdefInfoDialog, rid_MorePdefInfodlgItem_1,
                                        {rid_MorePdefInfoDeclaration, rid_MorePdefInfotext1});
    if (dialog == nullptr) {
        return 0;
    }
    const DialogDataScope scope(record, rid_MorePdefInfoDialog);
    // The port is stored before the modal loop starts, so the record is complete by the time the
    // dialog runs.
    record->namePort = xGetDlgWidget(rid_MorePdefInfoPDefName);
    return xModalDialog(dialog);
}

int32_t RunMoreContigInfo(void* data) {
    _WidgetRec* dialog = OpenInfoDialog(rid_MoreContigInfoDialog, rid_MoreContigInfodlgItem_1,
                                        {rid_MoreContigInfotext1, rid_MoreContigInfodlgItem_10});
    if (dialog == nullptr) {
        return 0;
    }
    const DialogDataScope scope(data, rid_MoreContigInfoDialog);
    // One port for each of the seven rows the page can show, made even when the object depends on
    // fewer.
    MakePorts({rid_MoreContigInfoProp1, rid_MoreContigInfoProp2, rid_MoreContigInfoProp3,
               rid_MoreContigInfoProp4, rid_MoreContigInfoProp5, rid_MoreContigInfoProp6,
               rid_MoreContigInfoProp7});
    return xModalDialog(dialog);
}

} // namespace

// The runner writes the port into the caller's own record, which therefore has to outlive the
// call.
int32_t RunGetInfoDialog(InfoRecord& record) {
    return xRunDialogRunner("RunGetInfoDialog", &record, &RunGetInfo);
}
int32_t RunMoreVarInfoDialog(InfoObjectsRecord& record) {
    return xRunDialogRunner("RunMoreVarInfoDialog", &record, &RunMoreVarInfo);
}
int32_t RunMorePdefInfoDialog(MorePdefInfoRecord& record) {
    return xRunDialogRunner("RunMorePdefInfoDialog", &record, &RunMorePdefInfo);
}
int32_t RunMoreContigInfoDialog(InfoObjectsRecord& record) {
    return xRunDialogRunner("RunMoreContigInfoDialog", &record, &RunMoreContigInfo);
}

void GetInfodlgItem_1CB(_WidgetRec*, void*, void*) {
    xSetDialogResult(INFO_OK);
}
// More has a result of its own, so the caller can tell it from OK and from the 0 of a dialog that
// did not open.
void GetInfoMoreCB(_WidgetRec*, void*, void*) {
    xSetModalDialogResult(INFO_MORE);
}
void MoreVarInfodlgItem_1CB(_WidgetRec*, void*, void*) {
    xSetDialogResult(INFO_OK);
}
void MorePdefInfodlgItem_1CB(_WidgetRec*, void*, void*) {
    xSetDialogResult(INFO_OK);
}
void MoreContigInfodlgItem_1CB(_WidgetRec*, void*, void*) {
    xSetDialogResult(INFO_OK);
}

} // namespace qv
