#pragma once

// Button callbacks of the application's alert, question and information dialogs. Motif
// calls them by name; each sets the dialog's result, sets it only while a dialog runs, or
// does nothing (the runner reads the item after the loop).

#include <cstdint>

struct _WidgetRec; // NOLINT(bugprone-reserved-identifier): an X type

namespace qv {

// The four kinds of button callbacks.
// Stores `result` whether a dialog runs or not.
void xSetDialogResult(int32_t result);
// Stores `result` only while a modal dialog runs.
void xSetModalDialogResult(int32_t result);
// Does nothing; answers whether a modal dialog runs.
bool xInertItemCallback();

// The replace-file question: replace 1, keep 0.
void xReplaceFiledlgItem_1_5a968CB(_WidgetRec*, void*, void*);
void xReplaceFiledlgItem_2_50290CB(_WidgetRec*, void*, void*);
// The alerts' OK.
void xErrordlgItem_1_5a9f547bCB(_WidgetRec*, void*, void*);
void xInfodlgItem_1_5a9f547bCB(_WidgetRec*, void*, void*);
void xoContextHelpdlgItem_1_5aA1CB(_WidgetRec*, void*, void*);
// The question before a help page: go on 1, not now 0.
void WebSurfdlgItem_1_f98CB(_WidgetRec*, void*, void*);
void WebSurfdlgItem_2_2e1aCB(_WidgetRec*, void*, void*);
// The notice that no browser started: OK 1; the address field is inert.
void WebSurfErrordlgItem_4_ac5CB(_WidgetRec*, void*, void*);
void WebSurfErrorURLCB(_WidgetRec*, void*, void*);
// The integral-table question: no 0, yes 1 while it runs.
void LoadIntTablesNoNotThisTimeCB(_WidgetRec*, void*, void*);
void LoadIntTablesYesGoAheadCB(_WidgetRec*, void*, void*);
void BigExpandNoNotThisTimeCB(_WidgetRec*, void*, void*);
void BigExpandDontAskCB(_WidgetRec*, void*, void*);
void BigExpandDoItNumericallyCB(_WidgetRec*, void*, void*);
void BigExpandYesGoAheadCB(_WidgetRec*, void*, void*);
// The rule choice: cancel 0, more 5 and previous 6 while it runs.
void TransformAmbiguityCancelCB(_WidgetRec*, void*, void*);
void TransformAmbiguityForwardCB(_WidgetRec*, void*, void*);
void TransformAmbiguityBackwardCB(_WidgetRec*, void*, void*);
void AckdlgItem_1CB(_WidgetRec*, void*, void*);
// About: OK 1, acknowledgements 2 while it runs.
void Aboutbut3CB(_WidgetRec*, void*, void*);
void Aboutbut2CB(_WidgetRec*, void*, void*);
// The language dialog: change 1, cancel 0.
void ChangeLanguageChangeCB(_WidgetRec*, void*, void*);
void ChangeLanguageCancelCB(_WidgetRec*, void*, void*);

} // namespace qv
