#pragma once

// The four object-information dialogs of Get Info: the description of one object, and the
// pages with a variable's knowledge, a built-in symbol's declaration, or the rows an object
// depends on. Pressing an object shown on a page ends the page with that object's number.

#include <cstdint>

#include "dialogs/dialog_items.h"

struct _WidgetRec; // NOLINT(bugprone-reserved-identifier): an X type

namespace qv {

class oDlgWidget;

// The object described is the dialog object, which the caller sets.
struct InfoRecord {
    oDlgWidget* expressionPort = nullptr;
};
// The symbol's declaration is the dialog object, which the caller sets.
struct MorePdefInfoRecord {
    oDlgWidget* namePort = nullptr;
};

// 1 for OK, 2 for More.
int32_t RunGetInfoDialog(InfoRecord& record);
// The variable's declaration, definition, range minimum and maximum, increment and order
// statements in item order. 1 for OK; k + 1 for a press on the k-th object.
int32_t RunMoreVarInfoDialog(InfoObjectsRecord& record);
// 1 for OK; 2 for a press on the symbol's declaration.
int32_t RunMorePdefInfoDialog(MorePdefInfoRecord& record);
// Up to seven rows the object depends on. 1 for OK; k + 1 for a press on the k-th row.
int32_t RunMoreContigInfoDialog(InfoObjectsRecord& record);

// The buttons: Get Info's OK 1 and More 2 (More only while it runs); each page's OK 1.
void GetInfodlgItem_1CB(_WidgetRec*, void*, void*);
void GetInfoMoreCB(_WidgetRec*, void*, void*);
void MoreVarInfodlgItem_1CB(_WidgetRec*, void*, void*);
void MorePdefInfodlgItem_1CB(_WidgetRec*, void*, void*);
void MoreContigInfodlgItem_1CB(_WidgetRec*, void*, void*);

} // namespace qv
