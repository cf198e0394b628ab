#include "x11/image_atlas.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "base/assert_log.h"
#include "framework/png_codec.h"
#include "gen/atlas_rects.h"
#include "x11/colour_manager.h"
#include "x11/graphics.h"

namespace qv {

namespace {

// An XImage whose pixel memory comes from the C heap, as XDestroyImage expects.
struct ImageDeleter {
    void operator()(XImage* image) const {
        if (image != nullptr) {
            XDestroyImage(image);
        }
    }
};

XImage* newScreenImage(Display* d, int width, int height) {
    const int screen = DefaultScreen(d);
    const int depth = DefaultDepth(d, screen);
    XImage* image =
        XCreateImage(d, DefaultVisual(d, screen), static_cast<unsigned>(depth), ZPixmap, 0, nullptr,
                     static_cast<unsigned>(width), static_cast<unsigned>(height), X_BITMAP_PAD, 0);
    if (image == nullptr) {
        return nullptr;
    }
    image->data = static_cast<char*>(
        std::malloc(static_cast<size_t>(image->bytes_per_line) * static_cast<size_t>(height)));
    if (image->data == nullptr) {
        XDestroyImage(image);
        return nullptr;
    }
    return image;
}

// Pictures decoded so far.
size_t _picturesDecoded = 0;

// The picture's own PNG decoded; nullopt (after an assertion) when it is not the size its
// rectangle says.
std::optional<PngPicture> decodedPicture(const AtlasRect& rect) {
    PngPicture picture =
        oPNGDecode(std::span<const uint8_t>(ATLAS_PICTURES_PNG + rect.pngOffset, rect.pngSize));
    ++_picturesDecoded;
    if (picture.width != rect.width || picture.height != rect.height) {
        xAssertFailed(__FILE__, __LINE__, "atlas picture size");
        return std::nullopt;
    }
    return picture;
}

// True when 32-bit pixels can be stored straight into the image's rows.
bool storesWholeWords(const XImage& image) {
    const int hostOrder = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;
    return image.bits_per_pixel == 32 && image.byte_order == hostOrder;
}

// Converts the width x height rectangle at (left, top) of the picture into `image`.
void fillImage(XImage* image, const PngPicture& picture, int32_t left, int32_t top) {
    const size_t step = picture.hasAlpha ? RGB_BYTES + 1 : RGB_BYTES;
    ChannelTables tables;
    const bool direct = xDirectChannelTables(tables);
    const bool words = direct && storesWholeWords(*image);
    for (int32_t y = 0; y < image->height; ++y) {
        const uint8_t* p = picture.pixels.data() + static_cast<size_t>(top + y) * picture.rowBytes +
                           static_cast<size_t>(left) * step;
        if (words) {
            // A direct-colour pixel is the sum of its channels' places; no lookup per pixel.
            auto* out = reinterpret_cast<uint32_t*>(image->data + static_cast<ptrdiff_t>(y) *
                                                                      image->bytes_per_line);
            for (int32_t x = 0; x < image->width; ++x, p += step) {
                out[x] = tables.base + tables.channel[0][p[0]] + tables.channel[1][p[1]] +
                         tables.channel[2][p[2]];
            }
            continue;
        }
        for (int32_t x = 0; x < image->width; ++x, p += step) {
            const unsigned long pixel = direct
                                            ? tables.base + tables.channel[0][p[0]] +
                                                  tables.channel[1][p[1]] + tables.channel[2][p[2]]
                                            : xPixelForRGB(p[0], p[1], p[2]);
            XPutPixel(image, x, y, pixel);
        }
    }
}

// A new pixmap of the root depth holding the picture of the rectangle, decoded from its own
// PNG (the rest of the atlas is not touched, and nothing of it is kept); 0 when it cannot be
// made.
Pixmap pixmapOfRect(const AtlasRect& rect) {
    Display* d = xgGraph.xoDisplay;
    if (d == nullptr || rect.width == 0 || rect.height == 0) {
        return 0;
    }
    const std::optional<PngPicture> picture = decodedPicture(rect);
    if (!picture) {
        return 0;
    }
    const int width = rect.width;
    const int height = rect.height;
    std::unique_ptr<XImage, ImageDeleter> image(newScreenImage(d, width, height));
    if (!image) {
        xAssertFailed(__FILE__, __LINE__, "x_image");
        return 0;
    }
    fillImage(image.get(), *picture, 0, 0);
    const int screen = DefaultScreen(d);
    const Pixmap pixmap = XCreatePixmap(d, RootWindow(d, screen), static_cast<unsigned>(width),
                                        static_cast<unsigned>(height),
                                        static_cast<unsigned>(DefaultDepth(d, screen)));
    GC gc = XCreateGC(d, pixmap, 0, nullptr);
    XPutImage(d, pixmap, gc, image.get(), 0, 0, 0, 0, static_cast<unsigned>(width),
              static_cast<unsigned>(height));
    XFreeGC(d, gc);
    return pixmap;
}

// The pixmaps of the pictures drawn so far, by image index.
std::unordered_map<int32_t, Pixmap>& picturePixmaps() {
    static std::unordered_map<int32_t, Pixmap> pixmaps;
    return pixmaps;
}

} // namespace

unsigned long xAtlasRectPixmap(const AtlasRect& rect) {
    return pixmapOfRect(rect);
}

unsigned long xAtlasPicturePixmap(const AtlasRect& rect) {
    auto [at, made] = picturePixmaps().try_emplace(rect.index, 0);
    if (made) {
        at->second = pixmapOfRect(rect);
    }
    return at->second;
}

size_t xAtlasPicturesDecoded() noexcept {
    return _picturesDecoded;
}

const AtlasRect* xAtlasRect(int32_t imageIndex) {
    const auto* const it =
        std::lower_bound(ATLAS_RECTS.begin(), ATLAS_RECTS.end(), imageIndex,
                         [](const AtlasRect& r, int32_t index) { return r.index < index; });
    if (it == ATLAS_RECTS.end() || it->index != imageIndex) {
        return nullptr;
    }
    return &*it;
}

} // namespace qv
