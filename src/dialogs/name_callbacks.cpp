/*
 * Turns button presses and class menu choices of the declaration and naming dialogs into dialog
 * results and record fields. Most callbacks only set a result code, which the runner of the dialog
 * gets back from its modal loop. The class menus write to the record at once through StoreClass,
 * and that runner settles the final class when the loop ends.
 */
#include "dialogs/name_callbacks.h"

#include "dialogs/button_callbacks.h"
#include "dialogs/name_dialogs.h"
#include "gen/rids.h"
#include "x11/dialog.h"

namespace qv {
namespace {

constexpr int32_t DECLARE_OWN = 2;

// Stores the class menu's choice in the record of the dialog the menu belongs to.
void StoreClass(int32_t dialogRid, int32_t menuRid) {
    // The lookup by dialog id yields null when the data belongs to another dialog, and the choice
    // is then dropped.
    auto* record = static_cast<DeclareDialogRecord*>(xDialogDataOf(dialogRid));
    const int32_t value = xGetOptionValue(menuRid);
    // With no option value to read, the class already in the record stays.
    if (record != nullptr && value != NO_OPTION_VALUE) {
        record->kind = value;
    }
}

} // namespace

// Sets its result by xSetDialogResult, unlike the userDefined buttons of the other three dialogs,
// which use the call that counts only while a dialog runs.
void DeclareNormaluDefCB(_WidgetRec*, void*, void*) {
    xSetDialogResult(DECLARE_OWN);
}
void DeclareNormaldlgItem_2CB(_WidgetRec*, void*, void*) {
    xSetDialogResult(DECLARE_STOP);
}
void DeclareSpecialdlgItem_2CB(_WidgetRec*, void*, void*) {
    xSetDialogResult(DECLARE_STOP);
}
void DeclareSpecialuserDefinedCB(_WidgetRec*, void*, void*) {
    xSetModalDialogResult(DECLARE_OWN);
}
void DeclareSpecialpreDefCB(_WidgetRec*, void*, void*) {
    xSetModalDialogResult(DECLARE_FIRST_SYMBOL);
}
void DeclareSpecial2dlgItem_3CB(_WidgetRec*, void*, void*) {
    xSetDialogResult(DECLARE_STOP);
}
void DeclareSpecial2userDefinedCB(_WidgetRec*, void*, void*) {
    xSetModalDialogResult(DECLARE_OWN);
}
// The number in the button's name picks the symbol: preDef answers with the first, preDef2 the
// second and preDef3 the third.
void DeclareSpecial2preDef2CB(_WidgetRec*, void*, void*) {
    xSetModalDialogResult(DECLARE_SECOND_SYMBOL);
}
void DeclareSpecial2preDefCB(_WidgetRec*, void*, void*) {
    xSetModalDialogResult(DECLARE_FIRST_SYMBOL);
}
void DeclareSpecial3dlgItem_4CB(_WidgetRec*, void*, void*) {
    xSetDialogResult(DECLARE_STOP);
}
void DeclareSpecial3userDefinedCB(_WidgetRec*, void*, void*) {
    xSetModalDialogResult(DECLARE_OWN);
}
void DeclareSpecial3preDef3CB(_WidgetRec*, void*, void*) {
    xSetModalDialogResult(DECLARE_THIRD_SYMBOL);
}
void DeclareSpecial3preDef2CB(_WidgetRec*, void*, void*) {
    xSetModalDialogResult(DECLARE_SECOND_SYMBOL);
}
void DeclareSpecial3preDefCB(_WidgetRec*, void*, void*) {
    xSetModalDialogResult(DECLARE_FIRST_SYMBOL);
}

// In these four callbacks the dialog and menu ids must come from the same dialog, or the choice
// would be sought in the wrong record.
void DeclareNormalvarClassCB(_WidgetRec*, void*, void*) {
    StoreClass(rid_DeclareNormalDialog, rid_DeclareNormalvarClass);
}
void DeclareSpecialvarClassCB(_WidgetRec*, void*, void*) {
    StoreClass(rid_DeclareSpecialDialog, rid_DeclareSpecialvarClass);
}
void DeclareSpecial2varClassCB(_WidgetRec*, void*, void*) {
    StoreClass(rid_DeclareSpecial2Dialog, rid_DeclareSpecial2varClass);
}
void DeclareSpecial3varClassCB(_WidgetRec*, void*, void*) {
    StoreClass(rid_DeclareSpecial3Dialog, rid_DeclareSpecial3varClass);
}

void ConfirmPredefNamedlgItem_1CB(_WidgetRec*, void*, void*) {
    xSetDialogResult(PREDEF_ACCEPT);
}
void ConfirmPredefNamedlgItem_2CB(_WidgetRec*, void*, void*) {
    xSetDialogResult(PREDEF_CANCEL);
}
// Asking for another name counts only during the modal loop, while accept and cancel use the
// unconditional call.
void ConfirmPredefNamedlgItem_3CB(_WidgetRec*, void*, void*) {
    xSetModalDialogResult(PREDEF_CHOOSE_OTHER);
}
void ChoosePredefNamedlgItem_1CB(_WidgetRec*, void*, void*) {
    xSetDialogResult(PREDEF_ACCEPT);
}
void ChoosePredefNamedlgItem_2CB(_WidgetRec*, void*, void*) {
    xSetDialogResult(PREDEF_CANCEL);
}
// Typing needs no action here, since RunChoosePredefName reads the field after its loop.
void ChoosePredefNameShortNameCB(_WidgetRec*, void*, void*) {
    (void)xInertItemCallback();
}

} // namespace qv
