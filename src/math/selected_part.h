#pragma once

// The parts of an expression a selection entry names, as new objects, and putting a part back.

#include "math/forward.h"
#include "math/selection_record.h"

namespace qv {

// A new copy of the selected part, or null. Throws 66167 when a manipulation would take a
// factor past one it does not commute with.
[[nodiscard]] MathObj ExtractSelPart(MathObj obj, SelPos position, bool forManipulation);
// Puts `part` in place of the selected part; answers the object that now stands in obj's
// place (the caller stores it in the parent).
[[nodiscard]] MathObj ReplaceSelPart(MathObj obj, SelPos position, MathObj part);
// Whether two factors of a product may change places.
[[nodiscard]] bool FactorsCommute(MathObj a, MathObj b);
// The text of a name or number text cut to its characters [start, end); null when empty
// (obj is then disposed).
[[nodiscard]] MathObj CutTextRange(MathObj obj, SelPos position);

} // namespace qv
