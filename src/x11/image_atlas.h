#pragma once

// The colour image atlas: every colour picture of the interface in one picture compiled
// into the program as PNG. A colour image resource is a rectangle of it. Nothing of it is
// decoded, converted or sent to the server before something shown needs it: start-up shows
// its first window sooner.

#include <cstdint>
#include <optional>

namespace qv {

struct AtlasRect;

// The pixmap holding the whole atlas; 0 until xLoadImageAtlas ran.
extern unsigned long _imageAtlas;

// Decodes the compiled PNG (once) and puts it into a new pixmap of the root depth,
// converting each colour to the display's pixel. Runs once; later calls do nothing. Only
// drawing of interface pictures calls it.
void xLoadImageAtlas();
// A new pixmap of the root depth holding only `rect` of the atlas (for the splash and the
// window icon, which need no more); 0 when it cannot be made. The caller owns it.
[[nodiscard]] unsigned long xAtlasRectPixmap(const AtlasRect& rect);
// The rectangle of the colour image with this index in the image table; null when it has
// none.
[[nodiscard]] const AtlasRect* xAtlasRect(int32_t imageIndex);

} // namespace qv
