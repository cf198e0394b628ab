#pragma once

// The colour image atlas: every colour picture of the interface in one server pixmap, made
// at start-up from the PNG compiled into the program. A colour image resource is a rectangle
// of it.

#include <cstdint>
#include <optional>

namespace qv {

struct AtlasRect;

// The pixmap holding the atlas; 0 until xLoadImageAtlas ran.
extern unsigned long _imageAtlas;

// Decodes the compiled PNG and puts it into a new pixmap of the root depth, converting each
// colour to the display's pixel. Runs once; later calls do nothing.
void xLoadImageAtlas();
// The rectangle of the colour image with this index in the image table; null when it has
// none.
[[nodiscard]] const AtlasRect* xAtlasRect(int32_t imageIndex);

} // namespace qv
