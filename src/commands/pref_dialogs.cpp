/*
 * Runs three modal preference dialogs, each over a record supplied by the caller. A runner opens
 * its dialog, publishes the record for as long as the dialog lives, fills the items, waits for the
 * modal loop and then copies the items back. Callbacks and list handlers get no record passed in;
 * they look it up by the dialog's id and do nothing when there is none. The records are therefore
 * changed both during the dialog, by some callbacks, and once more when it closes.
 */
#include "commands/pref_dialogs.h"

#include <algorithm>
#include <cstring>
#include <string>

#include <X11/Intrinsic.h>

#include "base/trampoline.h"
#include "commands/font_commands.h"
#include "dialogs/button_callbacks.h"
#include "editor/style_dialog.h"
#include "gen/rids.h"
#include "x11/dialog.h"
#include "x11/dialog_item.h"
#include "x11/font_list_box.h"
#include "x11/input.h"
#include "x11/list_box.h"
#include "x11/runner_seam.h"

namespace qv {
namespace {

// A copy of an item's text never runs past the record's field, and always ends.
template <size_t N>
void ReadText(int32_t rid, std::array<char, N>& field) {
    const std::string text = xGetItemText(rid);
    field.fill('\0');
    // With a field of 255 characters at most 254 are copied, and the zeros written before supply
    // the end; a longer text is cut.
    std::memcpy(field.data(), text.data(), std::min(text.size(), N - 1));
}

template <size_t N>
void PutText(int32_t rid, std::array<char, N>& field) {
    // The record comes from the caller, so its last character is made the end before the field is
    // read as a C string.
    field.back() = '\0';
    (void)xSetItemText(rid, field.data());
}

// An option menu without a chosen entry leaves its field as it was.
void ReadOption(int32_t rid, int32_t& field) {
    const int32_t value = xGetOptionValue(rid);
    if (value != NO_OPTION_VALUE) {
        field = value;
    }
}

int32_t ListRow(const oListBox* list, int32_t fallback) {
    // Without a list the old row is kept. With one, its answer is taken as it is, even when no row
    // is chosen.
    return list != nullptr ? list->getSelection() : fallback;
}

void ResetTexts(std::initializer_list<int32_t> rids) {
    for (const int32_t rid : rids) {
        (void)xResetItemText(rid);
    }
}

int32_t RunEnterKeys(void* data) {
    auto& record = *static_cast<EnterKeyRecord*>(data);
    _WidgetRec* dialog = xOpenDialog(rid_EnterKeyPrefsDialog);
    // Nothing has been written to the record yet, so the caller finds it as it was.
    if (dialog == nullptr) {
        return PREF_CANCEL;
    }
    // The scope has to cover both the modal loop and the reading back, as the menu callbacks reach
    // the record through it.
    const DialogDataScope scope(&record, rid_EnterKeyPrefsDialog);
    xSetDefaultButton(dialog, rid_EnterKeyPrefsdlgItem_2);
    ResetTexts({rid_EnterKeyPrefstext1, rid_EnterKeyPrefstext2, rid_EnterKeyPrefstext3,
                rid_EnterKeyPrefstext4, rid_EnterKeyPrefstext5, rid_EnterKeyPrefstext6});
    (void)xSetOptionValue(rid_EnterKeyPrefsReturn, record.returnCommand);
    (void)xSetOptionValue(rid_EnterKeyPrefsEnter, record.enterCommand);
    (void)xSetOptionValue(rid_EnterKeyPrefsShReturn, record.shiftReturnCommand);
    (void)xSetOptionValue(rid_EnterKeyPrefsShEnter, record.shiftEnterCommand);
    xSetCheckBox(rid_EnterKeyPrefsHyphSub, record.hyphenSubstitute != 0);
    const int32_t result = xModalDialog(dialog);
    // These reads do not look at the result, so after Cancel the record also holds what the items
    // showed. A caller that wants to discard the changes has to test the result.
    ReadOption(rid_EnterKeyPrefsReturn, record.returnCommand);
    ReadOption(rid_EnterKeyPrefsEnter, record.enterCommand);
    ReadOption(rid_EnterKeyPrefsShReturn, record.shiftReturnCommand);
    ReadOption(rid_EnterKeyPrefsShEnter, record.shiftEnterCommand);
    record.hyphenSubstitute = xGetCheckBox(rid_EnterKeyPrefsHyphSub) ? 1 : 0;
    return result;
}

int32_t RunExprFont(void* data) {
    auto& record = *static_cast<ExprFontRecord*>(data);
    _WidgetRec* dialog = xOpenDialog(rid_ExprFontDialog);
    if (dialog == nullptr) {
        return PREF_CANCEL;
    }
    const DialogDataScope scope(&record, rid_ExprFontDialog);
    xSetDefaultButton(dialog, rid_ExprFontdlgItem_1);
    ResetTexts({rid_ExprFonttext1, rid_ExprFonttext5, rid_ExprFonttext2, rid_ExprFontMainSize,
                rid_ExprFonttext3, rid_ExprFontSmallSize, rid_ExprFonttext4, rid_ExprFontTinySize});
    // This must come after the scope, because the handler finds the record through it. It also
    // sets record.list, which is needed below to read the chosen row.
    ExprFontFamilyHandler(ItemDraw);
    PutText(rid_ExprFontMainSize, record.mainSize);
    PutText(rid_ExprFontSmallSize, record.smallSize);
    PutText(rid_ExprFontTinySize, record.tinySize);
    xSetCheckBox(rid_ExprFontUseItalics, record.useItalics != 0);
    const int32_t result = xModalDialog(dialog);
    // The row is read from the list after the modal loop, so single clicks need no handling of
    // their own.
    record.selectedRow = ListRow(record.list, record.selectedRow);
    ReadText(rid_ExprFontMainSize, record.mainSize);
    ReadText(rid_ExprFontSmallSize, record.smallSize);
    ReadText(rid_ExprFontTinySize, record.tinySize);
    record.useItalics = xGetCheckBox(rid_ExprFontUseItalics) ? 1 : 0;
    return result;
}

int32_t RunFSS(void* data) {
    auto& record = *static_cast<FSSRecord*>(data);
    _WidgetRec* dialog = xOpenDialog(rid_FSSDialog);
    if (dialog == nullptr) {
        return PREF_CANCEL;
    }
    const DialogDataScope scope(&record, rid_FSSDialog);
    xSetDefaultButton(dialog, rid_FSSbut9);
    ResetTexts({rid_FSSLegend, rid_FSStext1, rid_FSSSize, rid_FSStext10, rid_FSStext2, rid_FSStext4,
                rid_FSStext3, rid_FSStext6, rid_FSStext5});
    // As with the expression font, the handler relies on the scope above and leaves the list in
    // the record.
    FSSFamilyHandler(ItemDraw);
    xSetCheckBox(rid_FSSSameFamily, record.sameFamily != 0);
    (void)xSetRadioIndex(rid_FSSAbsolute, std::clamp(record.sizeMode, FSS_POINTS, FSS_SMALLER));
    PutText(rid_FSSSize, record.size);
    (void)xSetOptionValue(rid_FSSBoldChange, record.boldChange);
    (void)xSetOptionValue(rid_FSSItalicChange, record.italicChange);
    (void)xSetOptionValue(rid_FSSUnderlineChange, record.underlineChange);
    (void)xSetOptionValue(rid_FSSCharSqueezeChange, record.squeezeChange);
    // The heading and the size text are set last, so typing replaces the whole size.
    tsInitFSSDialogItems();
    const int32_t result = xModalDialog(dialog);
    // A row of -1 can come back here even if a family was given at the start, since
    // FSSSameFamilyCB clears the choice.
    record.selectedRow = ListRow(record.list, record.selectedRow);
    record.sameFamily = xGetCheckBox(rid_FSSSameFamily) ? 1 : 0;
    const int32_t mode = xGetRadioIndex(rid_FSSAbsolute);
    // A negative index means that no button is on; the old mode is kept then, just as ReadOption
    // keeps a field.
    if (mode >= 0) {
        record.sizeMode = mode;
    }
    ReadText(rid_FSSSize, record.size);
    ReadOption(rid_FSSBoldChange, record.boldChange);
    ReadOption(rid_FSSItalicChange, record.italicChange);
    ReadOption(rid_FSSUnderlineChange, record.underlineChange);
    ReadOption(rid_FSSCharSqueezeChange, record.squeezeChange);
    return result;
}

// An option callback stores its menu's value in its own dialog's record only.
template <class Record>
void StoreOption(int32_t dialogRid, int32_t menuRid, int32_t Record::*field) {
    // The cast cannot be checked, so Record must be the type published for dialogRid. The member
    // pointer lets one function serve the menus of both dialogs that use it.
    auto* record = static_cast<Record*>(xDialogDataOf(dialogRid));
    if (record != nullptr) {
        ReadOption(menuRid, record->*field);
    }
}

void SizeChanged(int32_t rid) {
    // Both tests are needed: the record must be in place and the modal loop running, so a change
    // signalled while the runner is still filling the fields is ignored.
    if (xDialogDataOf(rid_ExprFontDialog) != nullptr && xInModalDialog()) {
        // The id is captured by value, so the call does not depend on this function's frame.
        xTrampoline([rid] { ExprFontSizeChanged(rid); });
    }
}

} // namespace

// The record travels as an untyped pointer, so each of these three functions must name the runner
// that casts it back to the same type.
int32_t RunEnterKeyPrefsDialog(EnterKeyRecord& record) {
    return xRunDialogRunner("RunEnterKeyPrefsDialog", &record, &RunEnterKeys);
}

int32_t RunExprFontDialog(ExprFontRecord& record) {
    return xRunDialogRunner("RunExprFontDialog", &record, &RunExprFont);
}

int32_t RunFSSDialog(FSSRecord& record) {
    return xRunDialogRunner("RunFSSDialog", &record, &RunFSS);
}

void ExprFontFamilyHandler(int32_t message) {
    auto* record = static_cast<ExprFontRecord*>(xDialogDataOf(rid_ExprFontDialog));
    if (record == nullptr) {
        return;
    }
    if (message == ItemDraw) {
        record->list = ExprFontFamilyList();
    } else if (message == ItemHit && _doubleClick != 0) {
        xSetModalDialogResult(PREF_OK);
    }
}

void FSSFamilyHandler(int32_t message) {
    auto* record = static_cast<FSSRecord*>(xDialogDataOf(rid_FSSDialog));
    if (record == nullptr) {
        return;
    }
    if (message == ItemDraw) {
        // The family name is passed on as a C string, so its end is made certain first.
        record->family.back() = '\0';
        record->list = xGetFontListBox(rid_FSSFamily, record->family.data());
        return;
    }
    if (message == ItemHit) {
        // Choosing a family and keeping each character's own family exclude each other. This is
        // one half of the rule; FSSSameFamilyCB is the other.
        xSetCheckBox(rid_FSSSameFamily, false);
        if (_doubleClick != 0) {
            xSetModalDialogResult(PREF_OK);
        }
    }
}

// NOLINTBEGIN(readability-identifier-naming): the interface file names the callbacks
void EnterKeyPrefsdlgItem_1CB(Widget, XtPointer, XtPointer) {
    xSetDialogResult(PREF_CANCEL);
}
void EnterKeyPrefsdlgItem_2CB(Widget, XtPointer, XtPointer) {
    xSetDialogResult(PREF_OK);
}
void EnterKeyPrefsReturnCB(Widget, XtPointer, XtPointer) {
    // The four menu callbacks store a choice at once, so the record is current while the dialog is
    // still open; the runner reads the same menus again at the end.
    StoreOption(rid_EnterKeyPrefsDialog, rid_EnterKeyPrefsReturn, &EnterKeyRecord::returnCommand);
}
void EnterKeyPrefsEnterCB(Widget, XtPointer, XtPointer) {
    StoreOption(rid_EnterKeyPrefsDialog, rid_EnterKeyPrefsEnter, &EnterKeyRecord::enterCommand);
}
void EnterKeyPrefsShReturnCB(Widget, XtPointer, XtPointer) {
    StoreOption(rid_EnterKeyPrefsDialog, rid_EnterKeyPrefsShReturn,
                &EnterKeyRecord::shiftReturnCommand);
}
void EnterKeyPrefsShEnterCB(Widget, XtPointer, XtPointer) {
    StoreOption(rid_EnterKeyPrefsDialog, rid_EnterKeyPrefsShEnter,
                &EnterKeyRecord::shiftEnterCommand);
}
// The check box is read when the dialog closes.
void EnterKeyPrefsHyphSubCB(Widget, XtPointer, XtPointer) {
    (void)xInertItemCallback();
}

void ExprFontdlgItem_1CB(Widget, XtPointer, XtPointer) {
    xSetModalDialogResult(PREF_OK);
}
void ExprFontdlgItem_2CB(Widget, XtPointer, XtPointer) {
    xSetModalDialogResult(PREF_CANCEL);
}
void ExprFontMainSizeCB(Widget, XtPointer, XtPointer) {
    // The three size fields share one path and differ only in the id they pass on.
    SizeChanged(rid_ExprFontMainSize);
}
void ExprFontSmallSizeCB(Widget, XtPointer, XtPointer) {
    SizeChanged(rid_ExprFontSmallSize);
}
void ExprFontTinySizeCB(Widget, XtPointer, XtPointer) {
    SizeChanged(rid_ExprFontTinySize);
}
// The italics box has no effect until the runner reads it at the end.
void ExprFontUseItalicsCB(Widget, XtPointer, XtPointer) {
    (void)xInertItemCallback();
}

void FSSbut9CB(Widget, XtPointer, XtPointer) {
    xSetModalDialogResult(PREF_OK);
}
void FSSbut8CB(Widget, XtPointer, XtPointer) {
    xSetModalDialogResult(PREF_CANCEL);
}
void FSSBoldChangeCB(Widget, XtPointer, XtPointer) {
    // As with the key menus, the four face menus write to the record at once, and a menu without a
    // chosen entry leaves its field alone.
    StoreOption(rid_FSSDialog, rid_FSSBoldChange, &FSSRecord::boldChange);
}
void FSSItalicChangeCB(Widget, XtPointer, XtPointer) {
    StoreOption(rid_FSSDialog, rid_FSSItalicChange, &FSSRecord::italicChange);
}
void FSSUnderlineChangeCB(Widget, XtPointer, XtPointer) {
    StoreOption(rid_FSSDialog, rid_FSSUnderlineChange, &FSSRecord::underlineChange);
}
void FSSCharSqueezeChangeCB(Widget, XtPointer, XtPointer) {
    StoreOption(rid_FSSDialog, rid_FSSCharSqueezeChange, &FSSRecord::squeezeChange);
}
// Keeping each character's family leaves no family chosen.
void FSSSameFamilyCB(Widget, XtPointer, XtPointer) {
    auto* record = static_cast<FSSRecord*>(xDialogDataOf(rid_FSSDialog));
    // The modal test keeps the runner's own setting of the box, done before the loop starts, from
    // clearing the family given in the record.
    if (record == nullptr || !xInModalDialog()) {
        return;
    }
    if (record->list != nullptr) {
        // Clearing the list makes the row read at the end -1, so no family is applied by mistake
        // with the box on.
        record->list->select(-1);
    }
    // The box is put back on even if the click turned it off; it goes off only when a family is
    // chosen in the list.
    xSetCheckBox(rid_FSSSameFamily, true);
}
// The size text and the size mode are read when the dialog closes, so this callback and the ones
// below have nothing to store.
void FSSSizeCB(Widget, XtPointer, XtPointer) {
    (void)xInertItemCallback();
}
void FSSAbsoluteCB(Widget, XtPointer, XtPointer) {
    (void)xInertItemCallback();
}
void FSSLargerOptionCB(Widget, XtPointer, XtPointer) {
    (void)xInertItemCallback();
}
void FSSRelativeCB(Widget, XtPointer, XtPointer) {
    (void)xInertItemCallback();
}
// NOLINTEND(readability-identifier-naming)

} // namespace qv
