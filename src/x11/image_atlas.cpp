#include "x11/image_atlas.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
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
        std::calloc(static_cast<size_t>(image->bytes_per_line), static_cast<size_t>(height)));
    if (image->data == nullptr) {
        XDestroyImage(image);
        return nullptr;
    }
    return image;
}

void fillImage(XImage* image, const PngPicture& picture) {
    const size_t step = picture.hasAlpha ? RGB_BYTES + 1 : RGB_BYTES;
    for (int32_t y = 0; y < picture.height; ++y) {
        const uint8_t* row = picture.pixels.data() + static_cast<size_t>(y) * picture.rowBytes;
        for (int32_t x = 0; x < picture.width; ++x) {
            const uint8_t* p = row + static_cast<size_t>(x) * step;
            XPutPixel(image, x, y, xPixelForRGB(p[0], p[1], p[2]));
        }
    }
}

} // namespace

void xLoadImageAtlas() {
    Display* d = xgGraph.xoDisplay;
    if (_imageAtlas != 0 || d == nullptr) {
        return;
    }
    const PngPicture picture =
        oPNGDecode(std::span<const uint8_t>(IMAGE_ATLAS_PNG, IMAGE_ATLAS_PNG_SIZE));
    if (picture.width != IMAGE_ATLAS_WIDTH || picture.height != IMAGE_ATLAS_HEIGHT) {
        xAssertFailed(__FILE__, __LINE__, "image atlas size");
        return;
    }
    std::unique_ptr<XImage, ImageDeleter> image(newScreenImage(d, picture.width, picture.height));
    if (!image) {
        xAssertFailed(__FILE__, __LINE__, "x_image");
        return;
    }
    fillImage(image.get(), picture);
    const int screen = DefaultScreen(d);
    const Pixmap atlas =
        XCreatePixmap(d, RootWindow(d, screen), IMAGE_ATLAS_WIDTH, IMAGE_ATLAS_HEIGHT,
                      static_cast<unsigned>(DefaultDepth(d, screen)));
    GC gc = XCreateGC(d, atlas, 0, nullptr);
    XPutImage(d, atlas, gc, image.get(), 0, 0, 0, 0, IMAGE_ATLAS_WIDTH, IMAGE_ATLAS_HEIGHT);
    XFreeGC(d, gc);
    _imageAtlas = atlas;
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
