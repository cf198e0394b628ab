#pragma once

// The colour image atlas: every colour picture of the interface, a colour image resource being
// a rectangle of it. Each picture is also compiled into the program as a PNG of its own, and
// only the pictures shown are decoded, each when first needed: start-up shows its first window
// sooner, and nothing of the atlas that is not shown stays in memory.

#include <cstddef>
#include <cstdint>
#include <optional>

namespace qv {

struct AtlasRect;

// A new pixmap of the root depth holding only `rect` of the atlas (for the splash and the
// window icon); 0 when it cannot be made. The caller owns it.
[[nodiscard]] unsigned long xAtlasRectPixmap(const AtlasRect& rect);
// The pixmap of the picture, made on its first use and kept for the program's life (pictures
// drawn in windows and dialogs); 0 when it cannot be made.
[[nodiscard]] unsigned long xAtlasPicturePixmap(const AtlasRect& rect);
// Pictures decoded so far; for tests.
[[nodiscard]] size_t xAtlasPicturesDecoded() noexcept;
// The rectangle of the colour image with this index in the image table; null when it has
// none.
[[nodiscard]] const AtlasRect* xAtlasRect(int32_t imageIndex);

} // namespace qv
