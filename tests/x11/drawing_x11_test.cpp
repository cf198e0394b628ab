#include <array>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

// clang-format off
// Xlib comes after the test framework, whose own type None its macro None would replace.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

// clang-format on

#include "base/error_stack.h"
#include "framework/colour.h"
#include "framework/memory_stream.h"
#include "framework/pixel_format.h"
#include "framework/thin_outlines.h"
#include "framework/zone.h"
#include "gen/atlas_rects.h"
#include "support/alert_log.h"
#include "support/assertion_expectations.h"
#include "support/colours.h"
#include "support/test_paths.h"
#include "support/x_display.h"
#include "x11/colour_manager.h"
#include "x11/font_table.h"
#include "x11/graphics.h"
#include "x11/native_port.h"
#include "x11/picture_port.h"
#include "x11/pixmap.h"
#include "x11/pixmap_refusals.h"
#include "x11/region.h"
#include "x11/resources.h"

namespace qv {
namespace {

using test::BLACK;
using test::WHITE;

class Drawing : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(test::openTestDisplay()) << "no X display"; }

    // A white picture of w x h at the screen resolution in the display's format.
    static std::unique_ptr<oPixMap> blank(int32_t w, int32_t h) {
        std::unique_ptr<oPixMap> p =
            xNewPixMap(oZone{0, 0, w, h, 0, 0}, _screenResolution, OCC_DISPLAY | OCC_COLOR);
        p->paintZone(p->bounds, &WHITE);
        return p;
    }

    // The picture as rows of '#' (not white) and '.' (white).
    static std::vector<std::string> ink(oPixMap& p) {
        std::vector<std::string> rows;
        for (int32_t y = 0; y < p.height; ++y) {
            std::string row;
            for (int32_t x = 0; x < p.width; ++x) {
                row += p.colourAt(x, y) == WHITE ? '.' : '#';
            }
            rows.push_back(row);
        }
        return rows;
    }
};

TEST_F(Drawing, GraphicsGlobalsOfThePinnedServer) {
    EXPECT_EQ(xgGraph.screenDpi, 95);
    EXPECT_EQ(_screenResolution, 21);
    EXPECT_EQ(_screenScale, 1);
    EXPECT_EQ(_rootDepth, 24);
    EXPECT_EQ(xgGraph.displayPixelFormat, 0x390);
    EXPECT_EQ(_colorLevels, 255);
    EXPECT_EQ(_MaxLinesPerPolygon, 32766);
    EXPECT_EQ(_useXrender, 1);
}

TEST_F(Drawing, FrameOfWidthTwoStaysInsideItsZone) {
    // The zone {2, 2, 12, 12} is stroked as the X rectangle (3, 3, 8, 8) two pixels wide:
    // exactly the ring of the zone's outer two pixels, nothing outside it or inside.
    std::unique_ptr<oPixMap> p = blank(14, 14);
    p->frameZone(oZone{2, 2, 12, 12, 0, 0}, 2, &BLACK, LineStyle::DASH_SOLID,
                 TransferMode::TM_COPY);
    const std::vector<std::string> expected = {
        "..............", "..............", "..##########..", "..##########..", "..##......##..",
        "..##......##..", "..##......##..", "..##......##..", "..##......##..", "..##......##..",
        "..##########..", "..##########..", "..............", "..............",
    };
    EXPECT_EQ(ink(*p), expected);
}

TEST_F(Drawing, FrameAtTheOriginFillsTheRingFromZeroToNine) {
    std::unique_ptr<oPixMap> p = blank(12, 12);
    p->frameZone(oZone{0, 0, 10, 10, 0, 0}, 2, &BLACK, LineStyle::DASH_SOLID,
                 TransferMode::TM_COPY);
    const std::vector<std::string> rows = ink(*p);
    EXPECT_EQ(rows[0], "##########..");
    EXPECT_EQ(rows[1], "##########..");
    EXPECT_EQ(rows[2], "##......##..");
    EXPECT_EQ(rows[9], "##########..");
    EXPECT_EQ(rows[10], "............");
}

TEST_F(Drawing, WideLineCoversThePixelsBelowAndRightOfTheIdealLine) {
    // Width 3 from (0, 0) to (10, 0) is the X line (1, 1)-(11, 1): rows 0 to 2, with
    // projecting caps from x 0 to 12.
    std::unique_ptr<oPixMap> p = blank(16, 5);
    p->startDeluxeLine(3, &BLACK, LineStyle::DASH_SOLID, TransferMode::TM_COPY);
    p->moveTo(0, 0);
    p->lineTo(10, 0);
    p->endLine();
    const std::vector<std::string> rows = ink(*p);
    EXPECT_EQ(rows[0], "#############...");
    EXPECT_EQ(rows[1], "#############...");
    EXPECT_EQ(rows[2], "#############...");
    EXPECT_EQ(rows[3], "................");
}

TEST_F(Drawing, LineStateMisuseIsLoggedAndIgnored) {
    test::expectAssertion("lineTo");
    test::expectAssertion("missing endLine");
    test::expectAssertion("endLine");
    std::unique_ptr<oPixMap> p = blank(6, 6);
    p->lineTo(5, 5); // outside a line: nothing drawn
    constexpr oColor RED{255, 0, 0, 255};
    p->startDeluxeLine(1, &BLACK, LineStyle::DASH_SOLID, TransferMode::TM_COPY);
    p->startDeluxeLine(1, &RED, LineStyle::DASH_SOLID, TransferMode::TM_COPY); // ignored
    p->moveTo(0, 2);
    p->lineTo(4, 2);
    p->endLine();
    p->endLine();
    EXPECT_EQ(p->colourAt(5, 5), WHITE);
    EXPECT_EQ(p->colourAt(2, 2), BLACK);
}

// Inside a ThinOutlines scope a 1-pixel outline of the named port is an X thin line: an
// upright one covers the same pixels as before, and a slanted one nearly so. Wider
// outlines, inverted ones and other ports keep the wide line.
TEST_F(Drawing, ThinOutlinesCoverThePixelsOfOnePixelOutlines) {
    const std::array<oPoint, 4> upright{{{2, 2}, {13, 2}, {13, 9}, {2, 9}}};
    const std::array<oPoint, 4> slanted{{{1, 3}, {14, 1}, {12, 13}, {3, 10}}};
    // The outline drawn on a white picture, thin or not; answers its ink and the thin count.
    const auto outline = [](std::span<const oPoint> shape, int32_t width, TransferMode mode,
                            bool thin, bool otherPort) {
        std::unique_ptr<oPixMap> p = blank(16, 16);
        std::unique_ptr<oPixMap> other = blank(2, 2);
        const uint64_t before = xThinOutlinesDrawn();
        {
            const ThinOutlines scope(otherPort ? *other : *p);
            if (!thin) {
                // An inner scope names the other port: the picture's outline is wide again.
                const ThinOutlines inner(*other);
                p->paintPolygon(shape, nullptr, mode, width, 0);
            } else {
                p->paintPolygon(shape, nullptr, mode, width, 0);
            }
        }
        return std::pair{ink(*p), xThinOutlinesDrawn() - before};
    };
    const auto [wide, wideCount] = outline(upright, 1, TransferMode::TM_COPY, false, false);
    const auto [thin, thinCount] = outline(upright, 1, TransferMode::TM_COPY, true, false);
    EXPECT_EQ(wideCount, 0U);
    EXPECT_EQ(thinCount, 1U);
    EXPECT_EQ(thin, wide);
    EXPECT_EQ(thin[2], "..############..");
    EXPECT_EQ(thin[5], "..#..........#..");
    // A slanted outline: at most a few pixels on each edge differ.
    const auto [slantWide, n0] = outline(slanted, 1, TransferMode::TM_COPY, false, false);
    const auto [slantThin, n1] = outline(slanted, 1, TransferMode::TM_COPY, true, false);
    EXPECT_EQ(n1 - n0, 1U);
    int32_t differing = 0;
    int32_t inked = 0;
    for (size_t y = 0; y < slantThin.size(); ++y) {
        for (size_t x = 0; x < slantThin[y].size(); ++x) {
            differing += slantThin[y][x] != slantWide[y][x] ? 1 : 0;
            inked += slantWide[y][x] == '#' ? 1 : 0;
        }
    }
    EXPECT_GT(inked, 40);
    EXPECT_LE(differing, 8);
    // Kept wide: a 2-pixel outline, an inverted one, and one while another port is named.
    EXPECT_EQ(outline(upright, 2, TransferMode::TM_COPY, true, false).second, 0U);
    EXPECT_EQ(outline(upright, 1, TransferMode::TM_INVERT, true, false).second, 0U);
    EXPECT_EQ(outline(upright, 1, TransferMode::TM_COPY, true, true).second, 0U);
    // After the scope the picture's outlines are wide again.
    std::unique_ptr<oPixMap> p = blank(16, 16);
    const uint64_t before = xThinOutlinesDrawn();
    p->paintPolygon(upright, nullptr, TransferMode::TM_COPY, 1, 0);
    EXPECT_EQ(xThinOutlinesDrawn(), before);
}

TEST_F(Drawing, InvertedFrameDrawnTwiceRestoresThePicture) {
    std::unique_ptr<oPixMap> p = blank(10, 10);
    constexpr oColor RED{255, 0, 0, 255};
    p->paintZone(oZone{0, 0, 5, 10, 0, 0}, &RED);
    const std::vector<std::string> before = ink(*p);
    for (int i = 0; i < 2; ++i) {
        p->frameZone(oZone{2, 2, 8, 8, 0, 0}, 1, &BLACK, LineStyle::DASH_DASHED,
                     TransferMode::TM_INVERT);
    }
    EXPECT_EQ(ink(*p), before);
    EXPECT_EQ(p->colourAt(1, 1), RED);
}

TEST_F(Drawing, HornsAndIntegralSignsLandAtThePortOrigin) {
    // Port coordinates start at (100, 100): the glyphs must be moved by the origin.
    std::unique_ptr<oPixMap> p =
        xNewPixMap(oZone{100, 100, 160, 130, 0, 0}, _screenResolution, OCC_DISPLAY | OCC_COLOR);
    p->paintZone(p->bounds, &WHITE);
    p->paintHorn(oZone{100, 100, 120, 120, 0, 0}, 3, 2, 0);
    // Quadrant 2 around the top left corner, four pixels thick along the top edge.
    EXPECT_EQ(p->colourAt(18, 1), BLACK);
    EXPECT_EQ(p->colourAt(5, 5), WHITE);   // inside the inner arc
    EXPECT_EQ(p->colourAt(19, 19), WHITE); // outside the outer arc
    p->integralSign(oZone{125, 100, 133, 130, 0, 0}, 12, 3, 0, 1, false);
    for (int32_t sign = 0; sign < 3; ++sign) {
        SCOPED_TRACE(sign);
        int32_t inked = 0;
        for (int32_t y = 0; y < 30; ++y) {
            for (int32_t x = 25 + 12 * sign; x < 33 + 12 * sign && x < 60; ++x) {
                inked += p->colourAt(x, y) == BLACK ? 1 : 0;
            }
        }
        EXPECT_GT(inked, 20);
    }
    std::unique_ptr<oPixMap> none = blank(20, 20);
    none->integralSign(oZone{0, 0, 8, 20, 0, 0}, 12, 3, 0, 1, /*noDraw=*/true);
    none->integralSign(oZone{0, 0, 8, 20, 0, 0}, 12, 0, 0, 1, false);
    EXPECT_EQ(ink(*none), std::vector<std::string>(20, std::string(20, '.')));
}

TEST_F(Drawing, UnderlinedTextIsUnderlinedAcrossItsWidth) {
    const int32_t font = xFontIndexFor("Helvetica", 12, FONT_UNDERLINE);
    ASSERT_NE(font, 0);
    std::unique_ptr<oPixMap> p = blank(60, 20);
    p->drawDeluxeString("", font, 2, 12, &BLACK, TransferMode::TM_COPY);
    EXPECT_EQ(ink(*p), std::vector<std::string>(20, std::string(60, '.')));
    p->drawDeluxeString("mm", font, 2, 12, &BLACK, TransferMode::TM_COPY);
    const int32_t w = p->stringWidth("mm", font);
    ASSERT_GT(w, 4);
    const std::string underline = ink(*p)[13];
    EXPECT_EQ(underline.substr(2, static_cast<size_t>(w)),
              std::string(static_cast<size_t>(w), '#'));
    EXPECT_EQ(underline[static_cast<size_t>(2 + w)], '.');
    EXPECT_EQ(underline[1], '.');
}

TEST_F(Drawing, ColoursOnTheTrueColourScreen) {
    EXPECT_EQ(xColourMode(), ColourMode::DIRECT);
    EXPECT_EQ(xPixelForRGB(0x12, 0x34, 0x56), 0x123456u);
    std::unique_ptr<oPixMap> p = blank(4, 1);
    const oColor colours[] = {{0x12, 0x34, 0x56, 255}, {255, 0, 16, 255}, {7, 200, 9, 0}};
    for (int32_t i = 0; i < 3; ++i) {
        p->paintZone(oZone{i, 0, i + 1, 1, 0, 0}, &colours[i]);
    }
    EXPECT_EQ(p->colourAt(0, 0), colours[0]);
    EXPECT_EQ(p->colourAt(1, 0), colours[1]);
    EXPECT_EQ(p->colourAt(2, 0), WHITE); // alpha 0 draws in the white pixel
    oOMemoryStream hex(0);
    std::unique_ptr<oPixMap> one = blank(1, 1);
    one->paintZone(one->bounds, &colours[1]);
    one->writeHexData(hex);
    EXPECT_EQ(hex.takeData(), "ff0010");
}

TEST_F(Drawing, EraseAreaClipsToTheRegionAndMovesIt) {
    std::unique_ptr<oPixMap> p =
        xNewPixMap(oZone{10, 10, 20, 14, 0, 0}, _screenResolution, OCC_DISPLAY | OCC_COLOR);
    p->paintZone(p->bounds, &BLACK);
    constexpr oZone A{10, 10, 12, 12, 0, 0};
    constexpr oZone B{18, 12, 20, 14, 0, 0};
    RegionPtr r = xNewEraseRegion(&A);
    xRegionUnionRect(*r, B);
    p->eraseArea(*r);
    const std::vector<std::string> expected = {"..########", "..########", "########..",
                                               "########.."};
    EXPECT_EQ(ink(*p), expected);
    EXPECT_EQ(xRegionBounds(*r), (oZone{0, 0, 10, 4, 0, 0}));
    // The clip is the port's again afterwards.
    p->paintZone(p->bounds, &BLACK);
    EXPECT_EQ(p->colourAt(0, 0), BLACK);
}

// Making a server pixmap waits for the server's answer (it may be out of memory), and a row
// being typed into gets a new picture on every key: a picture that goes away leaves its
// pixmap for the next one of about its size, which then waits for nothing. A kept pixmap
// larger than the picture shows only the picture's size: its old ink does not come along.
TEST_F(Drawing, ANewPictureTakesTheLastOnesPixmapWithoutWaitingAndShowsOnlyItsSize) {
    Display* d = xgGraph.xoDisplay;
    {
        std::unique_ptr<oPixMap> gone = blank(30, 12);
        gone->paintZone(gone->bounds, &BLACK);
    }
    // A request the server has not been asked to finish.
    XNoOp(d);
    const unsigned long known = LastKnownRequestProcessed(d);
    ASSERT_LT(known, NextRequest(d) - 1);
    std::unique_ptr<oPixMap> next = blank(20, 10);
    EXPECT_EQ(LastKnownRequestProcessed(d), known) << "waited for the server";
    std::unique_ptr<oPixMap> target = blank(40, 16);
    target->restorePix(0, 0, *next);
    const std::vector<std::string> white(16, std::string(40, '.'));
    EXPECT_EQ(ink(*target), white);
    EXPECT_EQ(ink(*next), std::vector<std::string>(10, std::string(20, '.')));
}

// A bilinear filter reads a little past the picture's edge: a kept pixmap larger than the
// picture must not lend the enlargement the ink of the picture it held before. A copy, whose
// pixmap is of its own size (the clipboard hands it to other programs whole), is enlarged
// the same.
TEST_F(Drawing, AKeptPixmapLendsNoInkToABilinearEnlargementNorToACopy) {
    const oColor red{200, 0, 0, 255};
    {
        std::unique_ptr<oPixMap> gone = blank(30, 12);
        gone->paintZone(gone->bounds, &red);
    }
    std::unique_ptr<oPixMap> kept = blank(4, 4);
    kept->paintZone(oZone{0, 0, 2, 4, 0, 0}, &BLACK);
    std::unique_ptr<oPixMap> copy = kept->duplicate();
    Window root = 0;
    int x = 0;
    int y = 0;
    unsigned w = 0;
    unsigned h = 0;
    unsigned border = 0;
    unsigned depth = 0;
    ASSERT_NE(XGetGeometry(xgGraph.xoDisplay, copy->half().getDrawable(), &root, &x, &y, &w, &h,
                           &border, &depth),
              0);
    EXPECT_EQ(w, 4U);
    EXPECT_EQ(h, 4U);
    std::unique_ptr<oPixMap> fromKept = blank(8, 8);
    fromKept->restoreStretch(oZone{0, 0, 8, 8, 0, 0}, *kept, STRETCH_BILINEAR);
    std::unique_ptr<oPixMap> fromCopy = blank(8, 8);
    fromCopy->restoreStretch(oZone{0, 0, 8, 8, 0, 0}, *copy, STRETCH_BILINEAR);
    for (int32_t row = 0; row < 8; ++row) {
        for (int32_t column = 0; column < 8; ++column) {
            SCOPED_TRACE(testing::Message() << column << ", " << row);
            const oColor a = fromKept->colourAt(column, row);
            const oColor b = fromCopy->colourAt(column, row);
            EXPECT_EQ(a.red, b.red);
            EXPECT_EQ(a.green, b.green);
            EXPECT_EQ(a.blue, b.blue);
        }
    }
}

TEST_F(Drawing, ClipOutsideTheBoundsClipsEverything) {
    std::unique_ptr<oPixMap> p = blank(6, 6);
    const oZone outside{20, 20, 30, 30, 0, 0};
    p->clipToZone(&outside);
    p->paintZone(p->bounds, &BLACK);
    EXPECT_EQ(p->colourAt(3, 3), WHITE);
    p->clipToZone(nullptr);
    p->paintZone(oZone{5, 5, 3, 3, 0, 0}, &BLACK); // right < left: the mirrored rectangle
    EXPECT_EQ(p->colourAt(3, 3), BLACK);
    EXPECT_EQ(p->colourAt(4, 4), BLACK);
    EXPECT_EQ(p->colourAt(5, 5), WHITE);
}

// The first colour image that is exactly w x h.
int32_t colourImageOfSize(int32_t w, int32_t h) {
    for (const AtlasRect& r : ATLAS_RECTS) {
        if (r.width == w && r.height == h) {
            return (RT_CImage << 16) | r.index;
        }
    }
    return 0;
}

TEST_F(Drawing, StretchedImagesAreCachedAtTheirFirstSize) {
    const int32_t rid = colourImageOfSize(16, 16);
    ASSERT_NE(rid, 0);
    std::unique_ptr<oPixMap> p = blank(40, 40);
    p->stretchImage(rid, oZone{0, 0, 16, 16, 0, 0});
    EXPECT_EQ(xScaledImageCached(rid), (oSize{0, 0})); // own size: drawn, not cached
    // A placeholder has a grey frame on a light ground.
    EXPECT_NE(p->colourAt(0, 0), WHITE);
    EXPECT_EQ(p->colourAt(0, 0), p->colourAt(15, 15));

    std::unique_ptr<oPixMap> big = blank(40, 40);
    big->stretchImage(rid, oZone{0, 0, 32, 32, 0, 0});
    EXPECT_EQ(xScaledImageCached(rid), (oSize{32, 32}));
    std::unique_ptr<oPixMap> again = blank(40, 40);
    again->stretchImage(rid, oZone{4, 4, 36, 36, 0, 0});
    EXPECT_EQ(xScaledImageCached(rid), (oSize{32, 32}));
    for (int32_t y = 0; y < 32; y += 5) {
        for (int32_t x = 0; x < 32; x += 3) {
            EXPECT_EQ(again->colourAt(x + 4, y + 4), big->colourAt(x, y)) << x << "," << y;
        }
    }
    std::unique_ptr<oPixMap> mid = blank(40, 40);
    mid->stretchImage(rid, oZone{0, 0, 24, 24, 0, 0});
    EXPECT_EQ(xScaledImageCached(rid), (oSize{32, 32}));
    EXPECT_NE(mid->colourAt(23, 23), WHITE);
    EXPECT_EQ(mid->colourAt(24, 24), WHITE);
}

TEST_F(Drawing, ImagesWithoutPicturesDrawNothing) {
    test::expectAssertion("res");
    test::expectAssertion("image_res");
    std::unique_ptr<oPixMap> p = blank(4, 4);
    p->drawImage(0x150000, p->bounds, nullptr, nullptr, TransferMode::TM_COPY); // index 0
    // A monochrome image row without its bitmap yet.
    p->drawImage((RT_MImage << 16) | 716, p->bounds, nullptr, nullptr, TransferMode::TM_COPY);
    EXPECT_EQ(ink(*p), std::vector<std::string>(4, "...."));
}

TEST_F(Drawing, SoftwareScalerWritesEveryPixelNearestNeighbour) {
    std::unique_ptr<oPixMap> src = blank(10, 1);
    for (int32_t x = 0; x < 10; ++x) {
        const oColor c{static_cast<uint8_t>(x * 20), 0, 0, 255};
        src->paintZone(oZone{x, 0, x + 1, 1, 0, 0}, &c);
    }
    const int32_t useRender = _useXrender;
    _useXrender = 0;
    std::unique_ptr<oPixMap> dst = blank(5, 2);
    dst->restoreStretch(oZone{0, 0, 5, 2, 0, 0}, *src, STRETCH_BILINEAR);
    _useXrender = useRender;
    for (int32_t x = 0; x < 5; ++x) {
        SCOPED_TRACE(x);
        // Source pixels 1, 3, 5, 7, 9.
        EXPECT_EQ(dst->colourAt(x, 0).red, (2 * x + 1) * 20);
        EXPECT_EQ(dst->colourAt(x, 1).red, (2 * x + 1) * 20);
    }
}

TEST_F(Drawing, SoftwareScalerEnlargesWithoutWritingPastTheRows) {
    std::unique_ptr<oPixMap> src = blank(3, 2);
    src->paintZone(oZone{0, 0, 1, 2, 0, 0}, &BLACK);
    const int32_t useRender = _useXrender;
    _useXrender = 0;
    std::unique_ptr<oPixMap> dst = blank(7, 5);
    dst->restoreStretch(oZone{0, 0, 7, 5, 0, 0}, *src, 0);
    _useXrender = useRender;
    EXPECT_EQ(ink(*dst), std::vector<std::string>(5, "##....."));
}

TEST_F(Drawing, RenderAndSoftwareScalersAgreeOnDoubling) {
    std::unique_ptr<oPixMap> src = blank(4, 4);
    src->paintZone(oZone{0, 0, 2, 4, 0, 0}, &BLACK);
    std::unique_ptr<oPixMap> byRender = blank(8, 8);
    byRender->restoreStretch(oZone{0, 0, 8, 8, 0, 0}, *src, 0);
    const int32_t useRender = _useXrender;
    _useXrender = 0;
    std::unique_ptr<oPixMap> bySoftware = blank(8, 8);
    bySoftware->restoreStretch(oZone{0, 0, 8, 8, 0, 0}, *src, 0);
    _useXrender = useRender;
    EXPECT_EQ(ink(*byRender), ink(*bySoftware));
    EXPECT_EQ(ink(*bySoftware)[0], "####....");
}

TEST_F(Drawing, BitmapTextAndMonochromeHexData) {
    std::unique_ptr<oPixMap> mono = xNewPixMap(oZone{0, 0, 7, 2, 0, 0}, 16, 0); // monochrome
    const std::string text = {static_cast<char>(32 + 0b000101), static_cast<char>(32 + 0b100000),
                              static_cast<char>(32 + 0b000011)};
    mono->setBitmapText(text);
    EXPECT_EQ(mono->getBitmapText(), text);
    std::unique_ptr<oPixMap> white = blank(7, 2);
    EXPECT_EQ(white->getBitmapText(), "   ");

    std::unique_ptr<oPixMap> ten = xNewPixMap(oZone{0, 0, 10, 2, 0, 0}, 16, 0);
    ten->paintZone(ten->bounds, &WHITE);
    ten->paintZone(oZone{0, 0, 1, 1, 0, 0}, &BLACK);
    ten->paintZone(oZone{9, 1, 10, 2, 0, 0}, &BLACK);
    oOMemoryStream hex(0);
    ten->writeHexData(hex);
    EXPECT_EQ(hex.takeData(), "8000"
                              "0040");
}

TEST_F(Drawing, BitmapFilesSetTheDarkPixels) {
    std::unique_ptr<oPixMap> p = blank(10, 3);
    p->paintZone(oZone{0, 0, 1, 1, 0, 0}, &BLACK);
    p->paintZone(oZone{9, 2, 10, 3, 0, 0}, &BLACK);
    const std::filesystem::path folder =
        std::filesystem::path(qv::test::ProgramFolder()) / "test-output";
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "bitmap-file.xbm").string();
    xWriteBitmapFile(path.c_str(), *p);
    unsigned width = 0;
    unsigned height = 0;
    unsigned char* bits = nullptr;
    int hotX = 0;
    int hotY = 0;
    ASSERT_EQ(XReadBitmapFileData(path.c_str(), &width, &height, &bits, &hotX, &hotY),
              BitmapSuccess);
    EXPECT_EQ(width, 10u);
    EXPECT_EQ(height, 3u);
    const std::vector<uint8_t> read(bits, bits + 6);
    XFree(bits);
    EXPECT_EQ(read, (std::vector<uint8_t>{0x01, 0x00, 0x00, 0x00, 0x00, 0x02}));
}

TEST_F(Drawing, EmptyPictureUsesTheRescuePixmapAndDrawsNothing) {
    std::unique_ptr<oPixMap> empty = xNewPixMap(oZone{0, 0, 0, 5, 0, 0}, 16, OCC_DISPLAY);
    empty->paintZone(oZone{0, 0, 3, 3, 0, 0}, &BLACK);
    EXPECT_TRUE(empty->half().holdsRescuePixmap());
    std::unique_ptr<oPixMap> target = blank(3, 3);
    target->restorePix(0, 0, *empty);
    EXPECT_EQ(ink(*target)[0], "...");
}

// The server refuses a pixmap wider than 32767 (BadAlloc), as it refuses one when out of
// memory. The picture is drawn without waiting for the answer; once the refusal has come, the
// picture counts as purged (caches draw it again), its next use waits for the server, and when
// that fails too it draws into the rescue pixmap and the user is told, once. The first pixmap
// made after that succeeds ends the waiting.
TEST_F(Drawing, APixmapTheServerRefusesIsMadeAgainWaitingThenRescued) {
    Display* d = xgGraph.xoDisplay;
    test::AlertLog alerts;
    const uint64_t refusals = xPixmapRefusals();
    std::unique_ptr<oPixMap> huge =
        xNewPixMap(oZone{0, 0, 40000, 10, 0, 0}, 16, OCC_DISPLAY | OCC_COLOR);
    XNoOp(d);
    const unsigned long known = LastKnownRequestProcessed(d);
    huge->paintZone(oZone{0, 0, 10, 10, 0, 0}, &BLACK);
    EXPECT_EQ(LastKnownRequestProcessed(d), known) << "waited for the server";
    EXPECT_FALSE(huge->half().holdsRescuePixmap());
    XSync(d, False);
    EXPECT_EQ(xPixmapRefusals(), refusals + 1);
    EXPECT_TRUE(huge->isPurged());
    EXPECT_TRUE(alerts.entries().empty());

    test::expectAssertion("out of pixmap memory?");
    huge->paintZone(oZone{0, 0, 10, 10, 0, 0}, &BLACK);
    EXPECT_TRUE(huge->half().holdsRescuePixmap());
    ASSERT_EQ(alerts.entries().size(), 1u);
    EXPECT_EQ(alerts.entries()[0].kind, AlertKind::ERROR);
    EXPECT_TRUE(xPixmapsScarce());

    // The next new pixmap (of a size no kept one serves) waits for its answer, exists, and
    // ends the scarcity.
    std::unique_ptr<oPixMap> small = blank(4, 900);
    small->paintZone(oZone{0, 0, 2, 900, 0, 0}, &BLACK);
    EXPECT_FALSE(xPixmapsScarce());
    EXPECT_FALSE(small->isPurged());
    EXPECT_EQ(ink(*small), std::vector<std::string>(900, "##.."));
    XNoOp(d);
    const unsigned long later = LastKnownRequestProcessed(d);
    std::unique_ptr<oPixMap> next = blank(70, 30);
    EXPECT_EQ(LastKnownRequestProcessed(d), later) << "waited for the server";
}

// A picture whose pixmap is refused after it went away leaves no kept pixmap behind: the next
// picture of its size gets a pixmap that exists.
TEST_F(Drawing, ARefusedPixmapIsNotKeptForTheNextPicture) {
    Display* d = xgGraph.xoDisplay;
    const uint64_t refusals = xPixmapRefusals();
    {
        std::unique_ptr<oPixMap> gone =
            xNewPixMap(oZone{0, 0, 32760, 4, 0, 0}, 16, OCC_DISPLAY | OCC_COLOR);
        gone->paintZone(gone->bounds, &BLACK);
    }
    XSync(d, False);
    ASSERT_EQ(xPixmapRefusals(), refusals + 1);
    std::unique_ptr<oPixMap> next =
        xNewPixMap(oZone{0, 0, 32704, 4, 0, 0}, 16, OCC_DISPLAY | OCC_COLOR);
    next->paintZone(next->bounds, &WHITE);
    XSync(d, False);
    EXPECT_FALSE(next->isPurged());
    xSetPixmapsScarce(false);
}
TEST_F(Drawing, PixelRowsRoundTripThroughRgbRows) {
    std::unique_ptr<oPixMap> p = xNewPixMap(oZone{0, 0, 3, 2, 0, 0}, 16, OCC_RGB_ROWS);
    PixelRows rows = p->getPixels();
    ASSERT_NE(rows.data, nullptr);
    EXPECT_EQ(rows.rowBytes, 9u);
    for (size_t i = 0; i < 18; ++i) {
        rows.data[(i / 9) * rows.rowBytes + i % 9] = static_cast<uint8_t>(i * 13);
    }
    EXPECT_EQ(p->setPixels(std::move(rows), /*apply=*/true), 0);
    EXPECT_EQ(p->colourAt(1, 1), (oColor{12 * 13, 13 * 13, 14 * 13, 255}));
    // Drawing after the pixels were read is seen by the next read.
    p->paintZone(oZone{0, 0, 1, 1, 0, 0}, &BLACK);
    EXPECT_EQ(p->colourAt(0, 0), BLACK);
    EXPECT_EQ(p->colourAt(2, 0), (oColor{6 * 13, 7 * 13, 8 * 13, 255}));

    // A picture in the display's own format hands out its image memory.
    std::unique_ptr<oPixMap> own = blank(2, 2);
    PixelRows ownRows = own->getPixels();
    EXPECT_TRUE(ownRows.converted.empty());
    EXPECT_NE(ownRows.data, nullptr);
    (void)own->setPixels(std::move(ownRows), /*apply=*/false);
}

TEST_F(Drawing, PictureRecordRoundTripKeepsEveryPixel) {
    std::unique_ptr<oPixMap> p = blank(13, 7);
    constexpr oColor TEAL{22, 110, 128, 255};
    p->paintZone(oZone{2, 1, 9, 6, 0, 0}, &TEAL);
    p->frameZone(oZone{0, 0, 13, 7, 0, 0}, 1, &BLACK, LineStyle::DASH_DOTTED,
                 TransferMode::TM_COPY);
    oOMemoryStream out(0);
    oWritePixMapRecord(out, "\n", *p, /*withData=*/true);
    const std::string text = out.takeData();
    oIMemoryStream in(text.data(), text.size());
    std::unique_ptr<oPixMap> back = oReadPixMapRecord(in);
    ASSERT_EQ(back->width, 13);
    ASSERT_EQ(back->height, 7);
    EXPECT_EQ(back->colorCap & OCC_FORMAT_MASK, 0x390u);
    for (int32_t y = 0; y < 7; ++y) {
        for (int32_t x = 0; x < 13; ++x) {
            EXPECT_EQ(back->colourAt(x, y), p->colourAt(x, y)) << x << "," << y;
        }
    }
    // Without data the record reads as a white picture of its size, as copies write them.
    oOMemoryStream bare(0);
    oWritePixMapRecord(bare, "\n", *p, /*withData=*/false);
    const std::string bareText = bare.takeData();
    oIMemoryStream bareIn(bareText.data(), bareText.size());
    std::unique_ptr<oPixMap> blankBack = oReadPixMapRecord(bareIn);
    ASSERT_EQ(blankBack->width, 13);
    ASSERT_EQ(blankBack->height, 7);
    EXPECT_EQ(blankBack->colourAt(5, 3), (oColor{255, 255, 255, 255}));
}

TEST_F(Drawing, PictPortsConvertTheZoneAndStretchOnDenserPorts) {
    std::unique_ptr<oPictPort> port = xNewPictPort(oZone{0, 0, 210, 105, 0, 0}, OCC_DISPLAY, 72);
    EXPECT_EQ(port->resolution, 16);
    EXPECT_EQ(port->bounds, (oZone{0, 0, 160, 80, 0, 0}));
    std::unique_ptr<oPictPort> screen = xNewPictPort(oZone{0, 0, 10, 10, 7, 8}, OCC_DISPLAY, 0);
    EXPECT_EQ(screen->resolution, _screenResolution);
    EXPECT_EQ(screen->scale, _screenScale);
    EXPECT_EQ(screen->bounds, (oZone{0, 0, 10, 10, 7, 8}));

    std::unique_ptr<oPixMap> small = blank(10, 10);
    small->paintZone(oZone{0, 0, 5, 10, 0, 0}, &BLACK);
    std::unique_ptr<oPixMap> dense = blank(48, 48);
    dense->resolution = 64;
    dense->scale = 4;
    xDrawPixMap(*small, *dense, 0, 0);
    // Stretched to 40 x 40 with bilinear filtering: look away from the edges.
    EXPECT_EQ(dense->colourAt(10, 20), BLACK);
    EXPECT_EQ(dense->colourAt(30, 20), WHITE);
    EXPECT_EQ(dense->colourAt(10, 44), WHITE);

    screen->paintZone(screen->bounds, &BLACK);
    std::unique_ptr<oPixMap> taken = screen->takePicture();
    EXPECT_EQ(taken->colourAt(9, 9), BLACK);
    EXPECT_EQ(taken->bounds, (oZone{0, 0, 10, 10, 0, 0}));
}

} // namespace
} // namespace qv
