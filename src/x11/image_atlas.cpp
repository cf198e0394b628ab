#include "x11/image_atlas.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <optional>
#include <span>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "app/assert_log.h"
#include "framework/png_codec.h"
#include "gen/atlas_rects.h"
#include "x11/colour_manager.h"
#include "x11/graphics.h"

namespace qv {

unsigned long _imageAtlas = 0;

namespace {

constexpr int BITMAP_PAD = 32;
constexpr size_t RGB_BYTES = 3;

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
                     static_cast<unsigned>(width), static_cast<unsigned>(height), BITMAP_PAD, 0);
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

// The atlas decoded from the compiled PNG, once, on first need.
const PngPicture* decodedAtlas() {
    static std::optional<PngPicture> picture;
    if (!picture) {
        picture = oPNGDecode(std::span<const uint8_t>(IMAGE_ATLAS_PNG, IMAGE_ATLAS_PNG_SIZE));
        if (picture->width != IMAGE_ATLAS_WIDTH || picture->height != IMAGE_ATLAS_HEIGHT) {
            xAssertFailed(__FILE__, __LINE__, "image atlas size");
        }
    }
    return picture->width == IMAGE_ATLAS_WIDTH && picture->height == IMAGE_ATLAS_HEIGHT ? &*picture
                                                                                        : nullptr;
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

// A new pixmap of the root depth holding the rectangle of the atlas; 0 when it cannot be
// made.
Pixmap pixmapOfRect(int32_t left, int32_t top, int32_t width, int32_t height) {
    Display* d = xgGraph.xoDisplay;
    const PngPicture* picture = decodedAtlas();
    if (d == nullptr || picture == nullptr || width <= 0 || height <= 0 ||
        left + width > picture->width || top + height > picture->height) {
        return 0;
    }
    std::unique_ptr<XImage, ImageDeleter> image(newScreenImage(d, width, height));
    if (!image) {
        xAssertFailed(__FILE__, __LINE__, "x_image");
        return 0;
    }
    fillImage(image.get(), *picture, left, top);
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

} // namespace

void xLoadImageAtlas() {
    if (_imageAtlas != 0 || xgGraph.xoDisplay == nullptr) {
        return;
    }
    _imageAtlas = pixmapOfRect(0, 0, IMAGE_ATLAS_WIDTH, IMAGE_ATLAS_HEIGHT);
}

unsigned long xAtlasRectPixmap(const AtlasRect& rect) {
    return pixmapOfRect(rect.x, rect.y, rect.width, rect.height);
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
