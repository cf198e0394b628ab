/*
 * Runs the application's modal dialogs, each as a pair: a public function that hands a name, a
 * record and a private body to xRunDialogRunner, and the body that does the work. The record
 * crosses that call as an untyped pointer, and the body casts it back, so both halves must agree
 * on its type. A body opens its dialog, publishes the record, sets the default button, prepares
 * labels and pictures, and returns what the modal loop answers.
 */
#include "x11/app_dialogs.h"

#include <cstring>
#include <initializer_list>
#include <string>

#include "base/error_stack.h"
#include "gen/rids.h"
#include "x11/alert_dialogs.h"
#include "x11/dialog.h"
#include "x11/dialog_item.h"
#include "x11/file_dialog.h"
#include "x11/help.h"
#include "x11/input.h"
#include "x11/runner_seam.h"

namespace qv {
namespace {

void resetLabels(std::initializer_list<int32_t> rids) {
    for (const int32_t rid : rids) {
        (void)xResetItemText(rid);
    }
}

// The alert text must already be stored with xSetAlertText, since the fill step reads it from
// there. The record is written to without a check, so it must not be null.
int32_t runErrorAlert(void* data) {
    auto* record = static_cast<AlertRecord*>(data);
    _WidgetRec* dialog = xOpenDialog(rid_xErrorDialog);
    if (dialog == nullptr) {
        return 0;
    }
    // A named object, so the record stays published until the modal loop has returned; an unnamed
    // temporary would end on this very line. It comes after the null check, so a dialog that did
    // not open publishes nothing.
    const DialogDataScope scope(record, rid_xErrorDialog);
    xSetDefaultButton(dialog, rid_xErrordlgItem_1_5a9f547b);
    // The reset goes before the fill step, which then writes the alert's message into the same
    // label; the other way round the reset would act on the message just written.
    resetLabels({rid_xErrorMessage});
    record->iconPort = xGetDlgWidget(rid_xErrorGraphic);
    ErrorAlertFill();
    return xModalDialog(dialog);
}

int32_t runInfoAlert(void* data) {
    auto* record = static_cast<AlertRecord*>(data);
    _WidgetRec* dialog = xOpenDialog(rid_xInfoDialog);
    if (dialog == nullptr) {
        return 0;
    }
    const DialogDataScope scope(record, rid_xInfoDialog);
    xSetDefaultButton(dialog, rid_xInfodlgItem_1_5a9f547b);
    resetLabels({rid_xInfoMessage});
    record->iconPort = xGetDlgWidget(rid_xInfoGraphic);
    InfoAlertFill();
    return xModalDialog(dialog);
}

// The record is only published, never read here, so this body has no need of a particular type.
int32_t runContextHelp(void* record) {
    _WidgetRec* dialog = xOpenDialog(rid_xoContextHelpDialog);
    if (dialog == nullptr) {
        return 0;
    }
    const DialogDataScope scope(record, rid_xoContextHelpDialog);
    xSetDefaultButton(dialog, rid_xoContextHelpdlgItem_1_5aA1);
    resetLabels({rid_xoContextHelpText, rid_xoContextHelpdlgItem_3_50C2});
    xShowContextHelpText();
    return xModalDialog(dialog);
}

int32_t runReplaceFile(void* data) {
    auto* record = static_cast<QuestionRecord*>(data);
    _WidgetRec* dialog = xOpenDialog(rid_xReplaceFileDialog);
    if (dialog == nullptr) {
        return 0;
    }
    const DialogDataScope scope(record, rid_xReplaceFileDialog);
    xSetDefaultButton(dialog, rid_xReplaceFiledlgItem_2_50290);
    // Three labels are reset, the file name's among them, before ReplaceFileFillName runs.
    resetLabels({rid_xReplaceFiledlgItem_4_38d3D, rid_xReplaceFileFilename,
                 rid_xReplaceFiledlgItem_6_e143C});
    record->picturePort = xGetDlgWidget(rid_xReplaceFiledlgItem_3_1cc68);
    ReplaceFileFillName();
    return xModalDialog(dialog);
}

int32_t runWebSurf(void* record) {
    _WidgetRec* dialog = xOpenDialog(rid_WebSurfDialog);
    if (dialog == nullptr) {
        return 0;
    }
    const DialogDataScope scope(record, rid_WebSurfDialog);
    xSetDefaultButton(dialog, rid_WebSurfdlgItem_1_f98);
    resetLabels({rid_WebSurfMessage});
    WebSurfFill();
    return xModalDialog(dialog);
}

// The address travels both ways: the record's text fills the field before the loop, and the
// field's text is copied back after it. If the dialog cannot open, the record keeps its address
// unchanged.
int32_t runWebSurfError(void* data) {
    auto* record = static_cast<WebSurfErrorRecord*>(data);
    _WidgetRec* dialog = xOpenDialog(rid_WebSurfErrorDialog);
    if (dialog == nullptr) {
        return 0;
    }
    const DialogDataScope scope(record, rid_WebSurfErrorDialog);
    xSetDefaultButton(dialog, rid_WebSurfErrordlgItem_4_ac5);
    resetLabels(
        {rid_WebSurfErrordlgItem_1_f98, rid_WebSurfErrordlgItem_2_2e1a, rid_WebSurfErrorURL});
    // Ends the text at the last byte whatever the caller left there, so that reading it as a C
    // string stays inside the array.
    record->url[sizeof record->url - 1] = '\0';
    (void)xSetItemText(rid_WebSurfErrorURL, record->url);
    const int32_t result = xModalDialog(dialog);
    // Read back whatever the result is, so an edit is kept even when the dialog is closed without
    // its button.
    const std::string edited = xGetItemText(rid_WebSurfErrorURL);
    // One byte is held back for the terminator. With the 256-byte array, an edited address of 300
    // bytes keeps its first 255 and the zero goes to index 255; one of 20 bytes puts it at index
    // 20.
    const size_t kept = std::min(edited.size(), sizeof record->url - 1);
    std::memcpy(record->url, edited.data(), kept);
    record->url[kept] = '\0';
    return result;
}

int32_t runAbout(void* data) {
    auto* record = static_cast<AboutRecord*>(data);
    _WidgetRec* dialog = xOpenDialog(rid_AboutDialog);
    if (dialog == nullptr) {
        return 0;
    }
    const DialogDataScope scope(record, rid_AboutDialog);
    xSetDefaultButton(dialog, rid_Aboutbut3);
    resetLabels({rid_AboutTitle, rid_AboutCopyright, rid_AboutVersion});
    record->picturePort = xGetDlgWidget(rid_AboutdlgItem_1);
    AboutFillVersion();
    return xModalDialog(dialog);
}

int32_t runAck(void* data) {
    auto* record = static_cast<PicturePageRecord*>(data);
    _WidgetRec* dialog = xOpenDialog(rid_AckDialog);
    if (dialog == nullptr) {
        return 0;
    }
    const DialogDataScope scope(record, rid_AckDialog);
    xSetDefaultButton(dialog, rid_AckdlgItem_1);
    // This page has a single picture, so only slot 0 is written; the other fifteen keep what the
    // caller had in them.
    record->slots[0] = xGetDlgWidget(rid_AckdlgItem_2);
    return xModalDialog(dialog);
}

int32_t runLoadIntTables(void* record) {
    _WidgetRec* dialog = xOpenDialog(rid_LoadIntTablesDialog);
    if (dialog == nullptr) {
        return 0;
    }
    const DialogDataScope scope(record, rid_LoadIntTablesDialog);
    xSetDefaultButton(dialog, rid_LoadIntTablesYesGoAhead);
    resetLabels({rid_LoadIntTablestext1, rid_LoadIntTablestext2, rid_LoadIntTablestext3});
    return xModalDialog(dialog);
}

} // namespace

int32_t RunxErrorDialog(AlertRecord* record) {
    return xRunDialogRunner("RunxErrorDialog", record, &runErrorAlert);
}

int32_t RunxInfoDialog(AlertRecord* record) {
    return xRunDialogRunner("RunxInfoDialog", record, &runInfoAlert);
}

int32_t RunxoContextHelpDialog(void* record) {
    return xRunDialogRunner("RunxoContextHelpDialog", record, &runContextHelp);
}

int32_t RunxReplaceFileDialog(QuestionRecord* record) {
    // Stands in when the caller passes null, because the body stores the picture's port in the
    // record. It lives until the runner returns, which covers the whole modal loop.
    QuestionRecord local;
    return xRunDialogRunner("RunxReplaceFileDialog", record != nullptr ? record : &local,
                            &runReplaceFile);
}

int32_t RunWebSurfDialog(void* record) {
    return xRunDialogRunner("RunWebSurfDialog", record, &runWebSurf);
}

int32_t RunWebSurfErrorDialog(WebSurfErrorRecord* record) {
    return xRunDialogRunner("RunWebSurfErrorDialog", record, &runWebSurfError);
}

int32_t RunAboutDialog(AboutRecord* record) {
    return xRunDialogRunner("RunAboutDialog", record, &runAbout);
}

int32_t RunAckDialog(PicturePageRecord* record) {
    return xRunDialogRunner("RunAckDialog", record, &runAck);
}

int32_t RunLoadIntTablesDialog(void* record) {
    return xRunDialogRunner("RunLoadIntTablesDialog", record, &runLoadIntTables);
}

} // namespace qv
