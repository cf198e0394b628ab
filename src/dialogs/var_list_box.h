#pragma once

// The variable lists of dialogs whose rows are variables: the declarations visible from the
// current theory, prepared once, then shown by up to seven list boxes at a time, optionally
// under an extra first row (such as "Arbitrary variable").

#include <cstdint>
#include <string>

#include "math/forward.h"

namespace qv {

class oListBox;

// Collects the visible variables (and constants or matrices when asked), each name once,
// in the order of the knowledge records: outer theories first, each in row order. Throws
// 66201 when no theory is current or it has no record. With `elements` the elements of
// subscripted variables would follow their variable; they are not listed (see the .cpp).
void PrepVarListBox(bool elements, bool constants, bool matrices, bool extraRow);
// The number of variables prepared (the extra row not counted).
[[nodiscard]] int32_t VarListCount();
// The list position of var (the extra row counted as position 0 when there is one); the
// extra row, or -1 without one, when var is not listed.
[[nodiscard]] int32_t VarListPositionOf(MathObj var);
// The list box of `itemRid` with var chosen; `extraText` is drawn in the extra row.
[[nodiscard]] oListBox* VarListBox(int32_t itemRid, MathObj var, const std::string& extraText);
// Draws a row of a prepared list.
void drawNameItem(oListBox* list, int32_t row);
// A new variable for the item at the position (position 0 is the extra row when there is
// one, which has no item); null outside the list.
[[nodiscard]] MathObj VarListItem(int32_t position);
// Forgets the prepared list.
void DisposeVarList();

} // namespace qv
