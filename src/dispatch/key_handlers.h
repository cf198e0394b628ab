#pragma once

// What a key means for each type of selected object: the per-type key handler table and the
// handlers, and the selection and row commands they share.

#include "notebook/selection.h"

namespace qv {

// Calls the key handler of the entry's object type with the entry; the handler reads
// _curKey.
void KeyObj(const SelRec& entry);

void KeyOnNumberText(const SelRec& entry);
void KeyOnReal(const SelRec& entry);
void KeyOnInteger(const SelRec& entry);
void KeyOnPlaceholder(const SelRec& entry);
void KeyOnName(const SelRec& entry);
void KeyOnVariable(const SelRec& entry);
void KeyOnWildcard(const SelRec& entry);
void KeyOnNary(const SelRec& entry);
void KeyOnOperator(const SelRec& entry);
void KeyOnMatrix(const SelRec& entry);
void KeyOnRow(const SelRec& entry);

// Deletes the entry's row with the rest of its outline group.
void DeleteRows(const SelRec& entry);
// Selects the row that holds the entry's object.
void SelectWholeObj(const SelRec& entry);
// Selects every row of the notebook root, one per outline group.
void SelectEverything();
// Runs the selection commands every object answers alike (in, first, out, row, everything);
// false when `key` is none of them.
bool RunSelectCommand(const SelRec& entry, int32_t key);

} // namespace qv
