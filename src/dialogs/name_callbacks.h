#pragma once

// Button and option callbacks of the declaration and naming dialogs. Motif calls them by name.

struct _WidgetRec; // NOLINT(bugprone-reserved-identifier): an X type

namespace qv {

// Declaring a name: declare 2, stop asking 3; the built-in meanings 1, 5 and 6 and the
// user's own meaning 2 only while a dialog runs.
void DeclareNormaluDefCB(_WidgetRec*, void*, void*);
void DeclareNormaldlgItem_2CB(_WidgetRec*, void*, void*);
void DeclareSpecialdlgItem_2CB(_WidgetRec*, void*, void*);
void DeclareSpecialuserDefinedCB(_WidgetRec*, void*, void*);
void DeclareSpecialpreDefCB(_WidgetRec*, void*, void*);
void DeclareSpecial2dlgItem_3CB(_WidgetRec*, void*, void*);
void DeclareSpecial2userDefinedCB(_WidgetRec*, void*, void*);
void DeclareSpecial2preDef2CB(_WidgetRec*, void*, void*);
void DeclareSpecial2preDefCB(_WidgetRec*, void*, void*);
void DeclareSpecial3dlgItem_4CB(_WidgetRec*, void*, void*);
void DeclareSpecial3userDefinedCB(_WidgetRec*, void*, void*);
void DeclareSpecial3preDef3CB(_WidgetRec*, void*, void*);
void DeclareSpecial3preDef2CB(_WidgetRec*, void*, void*);
void DeclareSpecial3preDefCB(_WidgetRec*, void*, void*);
// The class menus: the chosen class goes into their own dialog's record, also outside the
// modal loop, but never into another dialog's record.
void DeclareNormalvarClassCB(_WidgetRec*, void*, void*);
void DeclareSpecialvarClassCB(_WidgetRec*, void*, void*);
void DeclareSpecial2varClassCB(_WidgetRec*, void*, void*);
void DeclareSpecial3varClassCB(_WidgetRec*, void*, void*);
// Naming a built-in symbol: use 1, cancel 0, another name 2 while it runs; the typed name is
// read after the loop.
void ConfirmPredefNamedlgItem_1CB(_WidgetRec*, void*, void*);
void ConfirmPredefNamedlgItem_2CB(_WidgetRec*, void*, void*);
void ConfirmPredefNamedlgItem_3CB(_WidgetRec*, void*, void*);
void ChoosePredefNamedlgItem_1CB(_WidgetRec*, void*, void*);
void ChoosePredefNamedlgItem_2CB(_WidgetRec*, void*, void*);
void ChoosePredefNameShortNameCB(_WidgetRec*, void*, void*);

} // namespace qv
