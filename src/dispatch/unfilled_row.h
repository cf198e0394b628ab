#pragma once

// The row a key starts for what it types: a key with nothing selected, or on a whole statement
// row, makes a new statement and types into its placeholder. When the key's command ends
// without putting anything there (a selection move, a template with nothing to hold, a question
// cancelled), the row goes again: a command that changes nothing adds no row.

#include <cstdint>

#include "math/forward.h"

namespace qv {

class Notebook;

// Deletes `row` from `notebook` when it is still one of its rows and holds only a placeholder;
// true when it did. When the notebook is current its deletion goes with the command's changes
// (the row's own insertion taken back); the notebook that is current stays current.
bool DropUnfilledRow(Notebook* notebook, MathObj row);

// Applies `key`, the key being dispatched, to `placeholder`, the expression of a statement row
// just made for it. The row goes again when the key leaves it holding nothing but its
// placeholder (a typed '?' asks for just that) or when the key's command throws; true when it
// went.
bool KeyIntoNewRow(MathObj placeholder, int32_t key);

} // namespace qv
