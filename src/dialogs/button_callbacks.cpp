/*
 * Turns button presses of the application's dialogs into a number in the shared _dialogResult. The
 * callbacks ignore their three arguments and differ only in the value and in which of the three
 * helpers they use: store it in any case, store it only during a modal dialog, or store nothing.
 */
#include "dialogs/button_callbacks.h"

#include "dialogs/big_expand_dialog.h"
#include "dialogs/transform_dialog.h"
#include "x11/dialog.h"

namespace qv {
namespace {

// About's button for the acknowledgements page.
constexpr int32_t ABOUT_ACKNOWLEDGEMENTS = 2;

} // namespace

// A later press overwrites an earlier one, as there is a single result for all dialogs.
void xSetDialogResult(int32_t result) {
    _dialogResult = result;
}

// Outside a modal dialog the earlier result stays untouched.
void xSetModalDialogResult(int32_t result) {
    if (xInModalDialog()) {
        _dialogResult = result;
    }
}

bool xInertItemCallback() {
    return xInModalDialog();
}

void xReplaceFiledlgItem_1_5a968CB(_WidgetRec*, void*, void*) {
    xSetDialogResult(CONFIRM);
}
void xReplaceFiledlgItem_2_50290CB(_WidgetRec*, void*, void*) {
    xSetDialogResult(CANCEL);
}
void xErrordlgItem_1_5a9f547bCB(_WidgetRec*, void*, void*) {
    xSetDialogResult(CONFIRM);
}
void xInfodlgItem_1_5a9f547bCB(_WidgetRec*, void*, void*) {
    xSetDialogResult(CONFIRM);
}
void xoContextHelpdlgItem_1_5aA1CB(_WidgetRec*, void*, void*) {
    xSetDialogResult(CONFIRM);
}
void WebSurfdlgItem_1_f98CB(_WidgetRec*, void*, void*) {
    xSetDialogResult(CONFIRM);
}
void WebSurfdlgItem_2_2e1aCB(_WidgetRec*, void*, void*) {
    xSetDialogResult(CANCEL);
}
void WebSurfErrordlgItem_4_ac5CB(_WidgetRec*, void*, void*) {
    xSetDialogResult(CONFIRM);
}
void WebSurfErrorURLCB(_WidgetRec*, void*, void*) {
    (void)xInertItemCallback();
}
void LoadIntTablesNoNotThisTimeCB(_WidgetRec*, void*, void*) {
    xSetDialogResult(CANCEL);
}
// Going ahead counts only while the question is running, whereas the refusal above is stored
// regardless.
void LoadIntTablesYesGoAheadCB(_WidgetRec*, void*, void*) {
    xSetModalDialogResult(CONFIRM);
}
void BigExpandNoNotThisTimeCB(_WidgetRec*, void*, void*) {
    xSetDialogResult(CANCEL);
}
// The tick is not stored here: RunBigExpand reads the box itself once xModalDialog has returned.
void BigExpandDontAskCB(_WidgetRec*, void*, void*) {
    (void)xInertItemCallback();
}
void BigExpandDoItNumericallyCB(_WidgetRec*, void*, void*) {
    xSetModalDialogResult(BIG_EXPAND_NUMERICALLY);
}
void BigExpandYesGoAheadCB(_WidgetRec*, void*, void*) {
    xSetModalDialogResult(BIG_EXPAND_YES);
}
void TransformAmbiguityCancelCB(_WidgetRec*, void*, void*) {
    xSetDialogResult(CANCEL);
}
// Paging ends the dialog run with its own value, distinct from the results of the candidate boxes,
// which are index + 1 and so 1 to 4.
void TransformAmbiguityForwardCB(_WidgetRec*, void*, void*) {
    xSetModalDialogResult(TRANSFORM_FORWARD);
}
void TransformAmbiguityBackwardCB(_WidgetRec*, void*, void*) {
    xSetModalDialogResult(TRANSFORM_BACKWARD);
}
void AckdlgItem_1CB(_WidgetRec*, void*, void*) {
    xSetDialogResult(CONFIRM);
}
void Aboutbut3CB(_WidgetRec*, void*, void*) {
    xSetDialogResult(CONFIRM);
}
void Aboutbut2CB(_WidgetRec*, void*, void*) {
    xSetModalDialogResult(ABOUT_ACKNOWLEDGEMENTS);
}
void ChangeLanguageChangeCB(_WidgetRec*, void*, void*) {
    xSetDialogResult(CONFIRM);
}
void ChangeLanguageCancelCB(_WidgetRec*, void*, void*) {
    xSetDialogResult(CANCEL);
}

} // namespace qv
