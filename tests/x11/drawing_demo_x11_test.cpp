// Draws a picture of what the X drawing layer can do and writes it to
// <build>/test-output/drawing-demo.png, for a person to look at.

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/colour.h"
#include "framework/pixel_format.h"
#include "framework/png_codec.h"
#include "framework/zone.h"
#include "support/colours.h"
#include "support/test_paths.h"
#include "support/x_display.h"
#include "x11/font_table.h"
#include "x11/graphics.h"
#include "x11/native_port.h"
#include "x11/pixmap.h"
#include "x11/resources.h"

namespace qv {
namespace {

using test::WHITE;
constexpr oColor INK{18, 44, 84, 255};
constexpr oColor TEAL{22, 110, 128, 255};
constexpr oColor GOLD{230, 170, 40, 255};
// The resource type sits in the upper 16 bits and the image index, here 1, in the lower.
constexpr int32_t DEMO_SPLASH_RID = (RT_CImage << 16) | 1;
constexpr int32_t DEMO_WIDTH = 760;
constexpr int32_t DEMO_HEIGHT = 580;
// Right and bottom are exclusive, so the splash covers 500 x 258 pixels.
constexpr oZone SPLASH_AT{240, 300, 740, 558, 0, 0};

void drawTexts(oPixMap& p) {
    const int32_t times = xFontIndexFor("Times", 12, FONT_BOLD | FONT_ITALIC);
    struct Line {
        int32_t font;
        const char* text;
    };
    const Line lines[] = {
        {xStdFontIndex('h'), "Helvetica: the quick brown fox jumps over the lazy dog"},
        {xStdFontIndex('c'), "Courier: f(x) = x^2 + 2x + 1"},
        {xStdFontIndex('s'), "abgdpqrs  \xB6\xF2\xE5"},
        {times, "Times bold italic: d/dx sin x = cos x"},
    };
    int32_t y = 24;
    // The baselines fall at 24, 46, 68 and 90, which keeps the text above the glyphs at 120.
    for (const Line& l : lines) {
        p.drawDeluxeString(l.text, l.font, 20, y, &INK, TransferMode::TM_COPY);
        y += 22;
    }
}

void drawGlyphs(oPixMap& p) {
    p.setColors(&INK, &WHITE);
    int32_t x = 20;
    for (int32_t h : {24, 48, 96, 160}) {
        // The zone is h / 4 + 4 wide and x advances by h / 4 + 16, leaving 12 pixels between
        // signs. The tallest ends at y 280, above the shapes at 300.
        p.integralSign(oZone{x, 120, x + h / 4 + 4, 120 + h, 0, 0}, 0, 1, 0, h / 40, false);
        x += h / 4 + 16;
    }
    // Three signs 18 pixels apart start at x 166, 184 and 202; the step of 90 below clears them
    // all.
    p.integralSign(oZone{x, 120, x + 20, 220, 0, 0}, 18, 3, 0x10, 2, false);
    x += 90;
    p.setColors(&TEAL, &WHITE);
    for (int32_t size : {16, 32, 64}) {
        // Quadrants 1 to 4 go to the top right, bottom right, bottom left and top left, so the
        // four quarter arcs close into one ring 2 * size across.
        for (int32_t quadrant = 1; quadrant <= 4; ++quadrant) {
            const int32_t left = x + (quadrant == 1 || quadrant == 2 ? size : 0);
            const int32_t top = 120 + (quadrant == 2 || quadrant == 3 ? size : 0);
            p.paintHorn(oZone{left, top, left + size, top + size, 0, 0}, size / 8, quadrant, 0);
        }
        x += 2 * size + 16;
    }
}

void drawShapes(oPixMap& p) {
    p.frameZone(oZone{20, 300, 220, 380, 0, 0}, 1, &INK, LineStyle::DASH_SOLID,
                TransferMode::TM_COPY);
    // Each frame is inset from the one before, by 8 and then 12 pixels, so the strokes never
    // overlap.
    p.frameZone(oZone{28, 308, 212, 372, 0, 0}, 2, &TEAL, LineStyle::DASH_DASHED,
                TransferMode::TM_COPY);
    p.frameZone(oZone{40, 320, 200, 360, 0, 0}, 3, &GOLD, LineStyle::DASH_DOTTED,
                TransferMode::TM_COPY);
    const oPoint star[] = {{120, 400}, {134, 440}, {176, 440}, {142, 464}, {156, 506},
                           {120, 480}, {84, 506},  {98, 464},  {64, 440},  {106, 440}};
    p.setColors(&INK, &WHITE);
    // Gold is the fill; the 2-pixel outline takes the ink colour set above.
    p.paintPolygon(star, &GOLD, TransferMode::TM_COPY, 2, 1);
    // lineTo draws only between startLine and endLine, and a missing endLine would make the next
    // start be ignored.
    p.startLine(4);
    p.moveTo(20, 540);
    p.lineTo(220, 540);
    p.endLine();
}

// Copies the picture into a second one stored as RGB rows, the layout the encoder is told to
// expect. The rows are encoded before they are moved back, and handed back without applying them
// because nothing changed.
std::vector<uint8_t> asPng(oPixMap& picture) {
    std::unique_ptr<oPixMap> rgb = xNewPixMap(picture.bounds, picture.resolution, OCC_RGB_ROWS);
    rgb->restorePix(0, 0, picture);
    PixelRows rows = rgb->getPixels();
    std::vector<uint8_t> png = oPNGEncode(rows.data, picture.width, picture.height, rows.rowBytes,
                                          "drawing demo", PngAlpha::RGB);
    (void)rgb->setPixels(std::move(rows), /*apply=*/false);
    return png;
}

TEST(DrawingDemo, WritesTheDemoPicture) {
    // The display must be open before the screen resolution is read and the first pixmap is made.
    ASSERT_TRUE(test::openTestDisplay());
    std::unique_ptr<oPixMap> p = xNewPixMap(oZone{0, 0, DEMO_WIDTH, DEMO_HEIGHT, 0, 0},
                                            _screenResolution, OCC_DISPLAY | OCC_COLOR);
    // The checks below count whatever is not white as ink, so the ground must be painted first.
    p->paintZone(p->bounds, &WHITE);
    drawTexts(*p);
    drawGlyphs(*p);
    drawShapes(*p);
    p->drawImage(DEMO_SPLASH_RID, SPLASH_AT, nullptr, nullptr, TransferMode::TM_COPY);

    // The splash lands at its place with its dark frame; text and glyphs left ink.
    EXPECT_EQ(p->colourAt(SPLASH_AT.left, SPLASH_AT.top), (oColor{10, 26, 52, 255}));
    // Column 740 is the first one past the exclusive right edge and must stay white.
    EXPECT_EQ(p->colourAt(SPLASH_AT.right, SPLASH_AT.top), WHITE);
    int32_t inked = 0;
    // Row 20 runs 4 pixels above the first baseline, through the letters of the Helvetica line.
    for (int32_t x = 20; x < 300; ++x) {
        inked += p->colourAt(x, 20) != WHITE ? 1 : 0;
    }
    EXPECT_GT(inked, 20);
    // This point lies well inside the star, away from its outline.
    EXPECT_EQ(p->colourAt(120, 460), GOLD);

    const std::vector<uint8_t> png = asPng(*p);
    // Decoding the bytes again shows that they form a readable PNG of the full size before they
    // are written.
    const PngPicture back = oPNGDecode(png);
    EXPECT_EQ(back.width, DEMO_WIDTH);
    EXPECT_EQ(back.height, DEMO_HEIGHT);
    const std::filesystem::path folder =
        std::filesystem::path(qv::test::ProgramFolder()) / "test-output";
    std::filesystem::create_directories(folder);
    // Opening the file truncates it, so each run replaces the previous picture.
    std::ofstream file(folder / "drawing-demo.png", std::ios::binary);
    file.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    EXPECT_TRUE(file.good());
}

} // namespace
} // namespace qv
