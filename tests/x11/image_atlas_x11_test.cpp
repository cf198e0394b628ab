#include <memory>
#include <span>

#include <gtest/gtest.h>

#include "x11/image_atlas.h"

// clang-format off
// Xlib comes after the test framework, whose own type None its macro None would replace.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

// clang-format on

#include "framework/png_codec.h"
#include "gen/atlas_rects.h"
#include "support/app_display.h"
#include "x11/colour_manager.h"
#include "x11/graphics.h"

namespace qv {
namespace {

// Colour set-up decodes nothing of the atlas, and a picture drawn decodes that picture only,
// once.
TEST(ImageAtlas, OnlyThePicturesShownAreDecodedEachOnce) {
    ASSERT_TRUE(test::openAppDisplay()) << "no X display";
    const size_t before = xAtlasPicturesDecoded();
    EXPECT_TRUE(xColourInit());
    EXPECT_EQ(xAtlasPicturesDecoded(), before);
    const AtlasRect& rect = ATLAS_RECTS[ATLAS_RECTS.size() / 2];
    const unsigned long first = xAtlasPicturePixmap(rect);
    ASSERT_NE(first, 0U);
    EXPECT_LE(xAtlasPicturesDecoded(), before + 1);
    EXPECT_EQ(xAtlasPicturePixmap(rect), first);
    EXPECT_LE(xAtlasPicturesDecoded(), before + 1);
}

// A rectangle's own pixmap holds exactly the atlas pixels of that rectangle, converted to
// the display's pixels.
TEST(ImageAtlas, RectanglePixmapHoldsTheRectangle) {
    ASSERT_TRUE(test::openAppDisplay()) << "no X display";
    Display* d = xgGraph.xoDisplay;
    const PngPicture atlas =
        oPNGDecode(std::span<const uint8_t>(IMAGE_ATLAS_PNG, IMAGE_ATLAS_PNG_SIZE));
    const size_t step = atlas.hasAlpha ? 4 : 3;
    for (const AtlasRect& rect : {ATLAS_RECTS[0], ATLAS_RECTS[ATLAS_RECTS.size() / 2],
                                  ATLAS_RECTS[ATLAS_RECTS.size() - 1]}) {
        SCOPED_TRACE(rect.index);
        const unsigned long pixmap = xAtlasRectPixmap(rect);
        ASSERT_NE(pixmap, 0U);
        XImage* image = XGetImage(d, pixmap, 0, 0, rect.width, rect.height, AllPlanes, ZPixmap);
        ASSERT_NE(image, nullptr);
        int mismatches = 0;
        for (int y = 0; y < rect.height; ++y) {
            for (int x = 0; x < rect.width; ++x) {
                const uint8_t* p = atlas.pixels.data() +
                                   static_cast<size_t>(rect.y + y) * atlas.rowBytes +
                                   static_cast<size_t>(rect.x + x) * step;
                mismatches += XGetPixel(image, x, y) != xPixelForRGB(p[0], p[1], p[2]) ? 1 : 0;
            }
        }
        EXPECT_EQ(mismatches, 0);
        XDestroyImage(image);
        XFreePixmap(d, pixmap);
    }
}

} // namespace
} // namespace qv
