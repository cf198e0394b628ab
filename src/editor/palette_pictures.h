#pragma once

// The pictures of the palette's buttons: for every command code that shows a picture, one at
// 24 and one at 48 pixels in the interface file, and a second pair for the toggles' "on"
// state.

#include <cstdint>

#include "editor/palette_grid.h"

namespace qv {

// The picture of `code` at the size (large: 48 pixels), 0 when the code has none. `on`
// asks for a toggle's second picture.
[[nodiscard]] int32_t kPalettePicture(int32_t code, bool large, bool on = false);
// Gives every cell of the grid the picture of its code at the size.
void kSetGridPictures(PaletteGrid& grid, bool large);

} // namespace qv
