#pragma once

// The information texts of the palette's buttons: what the context help shows for the
// button under the pointer.

#include <cstdint>

namespace qv {

// The string id of the information text of a palette code for the palette kind; 0 for a
// code without one. A code of its own has its text whatever the kind; the others take it
// from their group in the kind's table (one for kinds 0, 1 and 3, another for 2 and 4).
[[nodiscard]] int32_t kPaletteInfoText(int32_t code, int32_t kind);

} // namespace qv
