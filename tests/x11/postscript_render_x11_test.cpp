// Every drawing operation of the PostScript port, rendered by ghostscript, against the same
// drawing on an off-screen X picture. The port writes at the screen's resolution and
// ghostscript renders at the matching dpi, so one device unit is one pixel in both. The
// pictures go to <build>/test-output/ps-<case>-x.png and ps-<case>-gs.png.

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/file_stream.h"
#include "framework/pixel_format.h"
#include "framework/png_codec.h"
#include "framework/postscript_port.h"
#include "support/afm_folders.h"
#include "support/colours.h"
#include "support/test_paths.h"
#include "support/x_display.h"
#include "x11/font_table.h"
#include "x11/graphics.h"
#include "x11/pixmap.h"
#include "x11/resources.h"

namespace qv {
namespace {

using test::BLACK;
using test::WHITE;
constexpr oColor RED{200, 30, 30, 255};
constexpr oColor BLUE{20, 40, 180, 255};
constexpr oColor GREY{128, 128, 128, 255};
// The resource type sits in the upper 16 bits and the number 1 in the lower ones.
constexpr int32_t SPLASH_RID = (RT_CImage << 16) | 1;

using PortDrawing = std::function<void(oGraphPort&)>;

// The folder is made on demand, and a folder that already exists is no error, so each writer can
// simply call this.
std::filesystem::path outputFolder() {
    std::filesystem::path folder = std::filesystem::path(qv::test::ProgramFolder()) / "test-output";
    std::filesystem::create_directories(folder);
    return folder;
}

// RGB pixels, three bytes each.
struct Raster {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> rgb;

    // Rows are packed with no padding between them: in a raster 420 wide, the pixel (70, 150)
    // starts at byte (150 * 420 + 70) * 3 = 189210. The position must lie inside the raster, since
    // nothing is checked here.
    [[nodiscard]] oColor at(int32_t x, int32_t y) const {
        const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(width) + x) * 3;
        return oColor{rgb[i], rgb[i + 1], rgb[i + 2], 255};
    }
    // A pixel counts as ink when its channels average below 200. The test colours red (sum 260),
    // blue (240) and grey (384) are ink, white (765) is not. Positions outside the raster count as
    // blank, which lets `strayInk` search past the edges.
    [[nodiscard]] bool inked(int32_t x, int32_t y) const {
        if (x < 0 || y < 0 || x >= width || y >= height) {
            return false;
        }
        const oColor c = at(x, y);
        return c.red + c.green + c.blue < 3 * 200;
    }
};

// The extremes start reversed, so the first ink pixel sets all four. With no ink they stay that
// way, and `count` is 0. Right and bottom are one past the last ink pixel, as in a zone.
struct InkBox {
    int32_t left = INT32_MAX;
    int32_t top = INT32_MAX;
    int32_t right = INT32_MIN;
    int32_t bottom = INT32_MIN;
    int32_t count = 0;
};

InkBox inkBox(const Raster& r, const oZone& within) {
    InkBox box;
    for (int32_t y = within.top; y < within.bottom; ++y) {
        for (int32_t x = within.left; x < within.right; ++x) {
            if (r.inked(x, y)) {
                box.left = std::min(box.left, x);
                box.top = std::min(box.top, y);
                box.right = std::max(box.right, x + 1);
                box.bottom = std::max(box.bottom, y + 1);
                ++box.count;
            }
        }
    }
    return box;
}

// Ink of `a` with no ink of `b` within `reach` pixels.
int32_t strayInk(const Raster& a, const Raster& b, int32_t reach) {
    int32_t stray = 0;
    for (int32_t y = 0; y < a.height; ++y) {
        for (int32_t x = 0; x < a.width; ++x) {
            if (!a.inked(x, y)) {
                continue;
            }
            bool near = false;
            // The search covers a square around the pixel and ends at the first ink found. A reach
            // of 1 looks at 3 x 3 pixels, a reach of 2 at 5 x 5, so shapes shifted by up to that
            // many pixels still match.
            for (int32_t dy = -reach; dy <= reach && !near; ++dy) {
                for (int32_t dx = -reach; dx <= reach && !near; ++dx) {
                    near = b.inked(x + dx, y + dy);
                }
            }
            stray += near ? 0 : 1;
        }
    }
    return stray;
}

void writeFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

// The drawing goes to a picture in the display's format, which is then copied into an RGB one
// whose rows can be read directly. Those rows fill the raster and are also saved as a PNG, to be
// looked at beside the ghostscript picture.
Raster drawOnX(const std::string& name, oSize size, const PortDrawing& draw) {
    std::unique_ptr<oPixMap> p = xNewPixMap(oZone{0, 0, size.width, size.height, 0, 0},
                                            _screenResolution, OCC_DISPLAY | OCC_COLOR);
    // The paper has to be painted first: a new X pixmap has undefined contents, and dark leftovers
    // would count as ink.
    p->paintZone(p->bounds, &WHITE);
    draw(*p);
    std::unique_ptr<oPixMap> rgb = xNewPixMap(p->bounds, p->resolution, OCC_RGB_ROWS);
    rgb->restorePix(0, 0, *p);
    PixelRows rows = rgb->getPixels();
    Raster r{size.width, size.height, {}};
    for (int32_t y = 0; y < size.height; ++y) {
        const uint8_t* row = rows.data + static_cast<size_t>(y) * rows.rowBytes;
        // Just the pixels of the row are taken. `rowBytes` may be larger than three times the
        // width, and the raster has no room for padding.
        r.rgb.insert(r.rgb.end(), row, row + static_cast<size_t>(size.width) * 3);
    }
    // This has to come before the rows are moved back into the picture, since it still reads
    // `rows.data`.
    writeFile(outputFolder() / ("ps-" + name + "-x.png"),
              oPNGEncode(rows.data, size.width, size.height, rows.rowBytes, name, PngAlpha::RGB));
    (void)rgb->setPixels(std::move(rows), /*apply=*/false);
    return r;
}

// Computed in floating point, because a whole number would drop the fraction and scale the
// ghostscript picture away from one pixel per device unit.
std::string dpiForScreen() {
    std::ostringstream dpi;
    dpi << 72.0 * _screenResolution / RESOLUTION_POINTS;
    return dpi.str();
}

// The drawing is written to an EPS file, rendered by an external `gs` process, and the resulting
// PNG is decoded into a raster of the same layout as the one from `drawOnX`. The size comes from
// the PNG itself, so the caller has to compare it with the one asked for.
Raster drawInPostScript(const std::string& name, oSize size, const PortDrawing& draw) {
    const std::filesystem::path eps = outputFolder() / ("ps-" + name + ".eps");
    const std::filesystem::path png = outputFolder() / ("ps-" + name + "-gs.png");
    {
        oOFileStream out(eps.c_str(), false);
        {
            // The port gets a block of its own so that it is destroyed before `out` is closed.
            // Anything it writes as it ends still reaches the file, and ghostscript starts on a
            // finished one.
            auto port = oNewPostScriptPort(out, oZone{0, 0, size.width, size.height, 0, 0}, nullptr,
                                           nullptr, _screenResolution, 0, true, 0, true);
            draw(*port);
        }
        out.close();
    }
    // Without this, a failed run of ghostscript could leave the picture of an earlier run to be
    // compared.
    std::filesystem::remove(png);
    // `-dEPSCrop` makes the page as large as the bounding box of the EPS, so that the PNG has the
    // size of the drawing, and `png16m` gives 24-bit colour. Error output is joined to the normal
    // output.
    const std::string command = "gs -q -dSAFER -dEPSCrop -dNOPAUSE -dBATCH -sDEVICE=png16m -r" +
                                dpiForScreen() + " -o '" + png.string() + "' '" + eps.string() +
                                "' 2>&1";
    // An `ASSERT_` macro cannot be used here, since it returns without a value and this function
    // returns a raster.
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream in(png, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                     std::istreambuf_iterator<char>());
    const PngPicture picture = oPNGDecode(bytes);
    Raster r{picture.width, picture.height, {}};
    for (int32_t y = 0; y < picture.height; ++y) {
        const uint8_t* row = picture.pixels.data() + static_cast<size_t>(y) * picture.rowBytes;
        for (int32_t x = 0; x < picture.width; ++x) {
            // Pixels are four bytes apart when the PNG has alpha, but three are copied, so the
            // raster is plain RGB either way.
            const uint8_t* px = row + static_cast<size_t>(x) * (picture.hasAlpha ? 4 : 3);
            r.rgb.insert(r.rgb.end(), px, px + 3);
        }
    }
    return r;
}

class PostScriptRender : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(test::openTestDisplay()) << "no X display";
        // The dpi given to ghostscript is derived from this resolution, and the tests were written
        // for this one value, so a display set up otherwise stops the test here.
        ASSERT_EQ(_screenResolution, 21);
    }

    // Both renderings of one drawing, with the count of stray ink pixels each way.
    struct Pair {
        Raster x;
        Raster ps;
        int32_t strayX = 0;
        int32_t strayPS = 0;
        InkBox inkX;
    };
    // `draw` runs twice, first on the X picture and then on the PostScript port, so it must not
    // change anything it captures in a way that alters the second run. The returned counts are
    // left for each test to judge, because the tolerance depends on the shape.
    static Pair render(const std::string& name, oSize size, const PortDrawing& draw,
                       int32_t reach = 1) {
        Pair p{drawOnX(name, size, draw), drawInPostScript(name, size, draw), 0, 0, {}};
        EXPECT_EQ(p.ps.width, size.width) << name;
        EXPECT_EQ(p.ps.height, size.height) << name;
        // Rasters of different sizes cannot be compared pixel by pixel. The counts then stay 0 and
        // `inkX` stays empty, while the size checks above have already failed the test.
        if (p.ps.width != size.width || p.ps.height != size.height) {
            return p;
        }
        p.strayX = strayInk(p.x, p.ps, reach);
        p.strayPS = strayInk(p.ps, p.x, reach);
        p.inkX = inkBox(p.x, oZone{0, 0, size.width, size.height, 0, 0});
        // Two blank pictures would have no stray ink at all, so some ink is required before the
        // counts mean anything.
        EXPECT_GT(p.inkX.count, 50) << name;
        return p;
    }

    // Built together with the fixture, so it is in place before `SetUp` and lasts until the
    // drawing is done.
    test::AFMFolders fonts{test::URW_FONT_FOLDER};
};

constexpr oSize PAGE{420, 210};

// Straight edges have to agree to within one pixel, with no stray ink either way. The colour
// probes then check what ink alone cannot: that the erased zone has the back colour, and that the
// frame 3 pixels wide is red at y = 21, just inside its top edge at 20.
TEST_F(PostScriptRender, FramesAndRectangles) {
    const Pair p = render("frames", PAGE, [](oGraphPort& port) {
        port.frameZone(oZone{20, 20, 200, 100, 0, 0}, 1, &BLACK, LineStyle::DASH_SOLID,
                       TransferMode::TM_COPY);
        port.frameZone(oZone{220, 20, 400, 100, 0, 0}, 3, &RED, LineStyle::DASH_SOLID,
                       TransferMode::TM_COPY);
        port.paintZone(oZone{20, 120, 120, 190, 0, 0}, &BLUE);
        port.setColors(&BLACK, &GREY);
        port.eraseZone(oZone{140, 120, 240, 190, 0, 0});
    });
    EXPECT_LE(p.strayX, 0);
    EXPECT_LE(p.strayPS, 0);
    EXPECT_EQ(p.ps.at(70, 150), BLUE);
    EXPECT_EQ(p.ps.at(190, 150), GREY);
    EXPECT_EQ(p.ps.at(300, 21), RED);
}

TEST_F(PostScriptRender, Polylines) {
    const Pair p = render("lines", PAGE, [](oGraphPort& port) {
        port.startDeluxeLine(2, &BLACK, LineStyle::DASH_SOLID, TransferMode::TM_COPY);
        port.moveTo(20, 20);
        port.lineTo(200, 20);
        port.lineTo(200, 100);
        // A relative step: from (200, 100) it leads to (100, 180).
        port.line(-100, 80);
        port.endLine();
        port.startDeluxeLine(1, &BLUE, LineStyle::DASH_SOLID, TransferMode::TM_COPY);
        port.moveTo(220, 190);
        port.lineTo(400, 30);
        port.endLine();
    });
    EXPECT_LE(p.strayX, 2);
    EXPECT_LE(p.strayPS, 2);
}

TEST_F(PostScriptRender, DottedAndDashedLines) {
    const Pair p = render(
        "dashes", PAGE,
        [](oGraphPort& port) {
            port.startDeluxeLine(1, &BLACK, LineStyle::DASH_DOTTED, TransferMode::TM_COPY);
            port.moveTo(20, 40);
            port.lineTo(400, 40);
            port.endLine();
            port.startDeluxeLine(1, &BLACK, LineStyle::DASH_DASHED, TransferMode::TM_COPY);
            port.moveTo(20, 120);
            port.lineTo(400, 120);
            port.endLine();
        },
        2);
    // The screen's patterns follow the line width, the printer's the resolution, and the
    // printer's square caps lengthen every dash: each line keeps its place and stays broken.
    EXPECT_LE(p.strayPS, 0);
    EXPECT_LE(p.strayX, p.inkX.count / 4);
    for (const int32_t y : {40, 120}) {
        // The band takes in five rows on each side of the line, so the two lines, 80 pixels apart,
        // are measured separately.
        const oZone band{0, y - 5, PAGE.width, y + 6, 0, 0};
        const InkBox x = inkBox(p.x, band);
        const InkBox ps = inkBox(p.ps, band);
        EXPECT_NEAR(ps.left, x.left, 2) << y;
        EXPECT_NEAR(ps.right, x.right, 2) << y;
        EXPECT_NEAR(ps.top, x.top, 1) << y;
        int32_t gaps = 0;
        for (int32_t col = ps.left; col < ps.right; ++col) {
            gaps += p.ps.inked(col, ps.top) ? 0 : 1;
        }
        EXPECT_GT(gaps, (ps.right - ps.left) / 8) << y;
    }
}

TEST_F(PostScriptRender, Polygons) {
    const Pair p = render("polygons", PAGE, [](oGraphPort& port) {
        const oPoint triangle[] = {{20, 190}, {110, 20}, {200, 190}};
        port.paintPolygon(triangle, &RED, TransferMode::TM_COPY, 0, 3);
        const oPoint star[] = {{310, 20},  {324, 60},  {366, 60}, {332, 84}, {346, 126},
                               {310, 100}, {274, 126}, {288, 84}, {254, 60}, {296, 60}};
        port.setColors(&BLACK, &WHITE);
        port.paintPolygon(star, &BLUE, TransferMode::TM_COPY, 2, 1);
    });
    // Slanted edges are rounded differently by the two renderers, so one ink pixel in a hundred
    // may stray. The probes make sure that both shapes are filled and not just outlined.
    EXPECT_LE(p.strayX, p.inkX.count / 100);
    EXPECT_LE(p.strayPS, p.inkX.count / 100);
    EXPECT_EQ(p.ps.at(110, 150), RED);
    EXPECT_EQ(p.ps.at(310, 70), BLUE);
}

TEST_F(PostScriptRender, CirclesAndDots) {
    const Pair p = render(
        "circles", PAGE,
        [](oGraphPort& port) {
            port.setColors(&RED, &WHITE);
            port.paintCircle(oZone{20, 20, 100, 100, 0, 0});
            port.setColors(&BLACK, &WHITE);
            port.paintCircle(oZone{140, 40, 160, 60, 0, 0});
            // The dot takes its size from the line width, so it has to be drawn between
            // `startDeluxeLine` and `endLine`.
            port.startDeluxeLine(8, &BLACK, LineStyle::DASH_SOLID, TransferMode::TM_COPY);
            port.dotAt(300, 100);
            port.endLine();
        },
        2);
    // The printer's circles are a device pixel smaller; its dot is round, the screen's square.
    EXPECT_LE(p.strayX, p.inkX.count / 100);
    EXPECT_LE(p.strayPS, p.inkX.count / 100);
    EXPECT_EQ(p.ps.at(60, 60), RED);
}

TEST_F(PostScriptRender, Horns) {
    const Pair p = render(
        "horns", PAGE,
        [](oGraphPort& port) {
            // Each value of `q` has a column of its own, 90 pixels from the last: the zone runs
            // from 20 to 80 for 1 and from 290 to 350 for 4. The upper row passes 0 as the last
            // argument and the lower row 1, so eight combinations are compared in one picture.
            for (int32_t q = 1; q <= 4; ++q) {
                port.paintHorn(oZone{20 + 90 * (q - 1), 20, 80 + 90 * (q - 1), 90, 0, 0}, 8, q, 0);
                port.paintHorn(oZone{20 + 90 * (q - 1), 110, 80 + 90 * (q - 1), 190, 0, 0}, 8, q,
                               1);
            }
        },
        2);
    EXPECT_LE(p.strayX, p.inkX.count / 20);
    EXPECT_LE(p.strayPS, p.inkX.count / 20);
}

TEST_F(PostScriptRender, IntegralSigns) {
    const Pair p = render(
        "integrals", PAGE,
        [](oGraphPort& port) {
            port.integralSign(oZone{40, 20, 60, 190, 0, 0}, 30, 2, 0, 4, false);
            port.integralSign(oZone{240, 20, 264, 190, 0, 0}, 0, 1, 0, 6, false);
        },
        3);
    // The screen draws the sign from polygons, the printer from curves: the shapes agree
    // in place and size, not pixel for pixel.
    const InkBox inkPS = inkBox(p.ps, oZone{0, 0, PAGE.width, PAGE.height, 0, 0});
    EXPECT_NEAR(inkPS.left, p.inkX.left, 4);
    EXPECT_NEAR(inkPS.right, p.inkX.right, 4);
    EXPECT_NEAR(inkPS.top, p.inkX.top, 4);
    EXPECT_NEAR(inkPS.bottom, p.inkX.bottom, 4);
    // Stray ink is limited in one direction here: up to a fifth of the screen's ink count may be
    // printed away from the screen's shape. Ink missing from the print shows up through the box
    // edges above.
    EXPECT_LE(p.strayPS, p.inkX.count / 5);
}

TEST_F(PostScriptRender, Pictures) {
    // A monochrome picture in the fore colour and a colour one, each at its own size.
    std::unique_ptr<oPixMap> mono = xNewPixMap(oZone{0, 0, 40, 30, 0, 0}, _screenResolution, 0);
    mono->paintZone(mono->bounds, &WHITE);
    mono->frameZone(oZone{0, 0, 40, 30, 0, 0}, 3, &BLACK, LineStyle::DASH_SOLID,
                    TransferMode::TM_COPY);
    mono->paintZone(oZone{10, 10, 25, 20, 0, 0}, &BLACK);
    std::unique_ptr<oPixMap> colour =
        xNewPixMap(oZone{0, 0, 50, 40, 0, 0}, _screenResolution, OCC_DISPLAY | OCC_COLOR);
    colour->paintZone(colour->bounds, &RED);
    colour->paintZone(oZone{10, 10, 40, 30, 0, 0}, &BLUE);
    const Pair p = render("pictures", PAGE, [&](oGraphPort& port) {
        port.setColors(&BLACK, &WHITE);
        port.restorePix(20, 20, *mono);
        port.restorePix(100, 20, *colour);
        port.restoreStretch(oZone{200, 20, 300, 100, 0, 0}, *colour, STRETCH_BILINEAR);
    });
    EXPECT_LE(p.strayX, 0);
    EXPECT_LE(p.strayPS, 0);
    // The probes are picture positions plus the place of the picture. (21, 21) is in the frame of
    // the monochrome one, (32, 35) in its black box, and (32, 25) in the white between them. The
    // stretched picture is doubled, so (250, 60) is its point (25, 20), inside the blue.
    EXPECT_EQ(p.ps.at(21, 21), BLACK);
    EXPECT_EQ(p.ps.at(32, 35), BLACK);
    EXPECT_EQ(p.ps.at(32, 25), WHITE);
    EXPECT_EQ(p.ps.at(102, 22), RED);
    EXPECT_EQ(p.ps.at(125, 40), BLUE);
    EXPECT_EQ(p.ps.at(250, 60), BLUE);
}

TEST_F(PostScriptRender, RelativeMovesClipsAndColourisedPictures) {
    std::unique_ptr<oPixMap> mono = xNewPixMap(oZone{0, 0, 40, 30, 0, 0}, _screenResolution, 0);
    mono->paintZone(mono->bounds, &WHITE);
    mono->paintZone(oZone{10, 5, 30, 25, 0, 0}, &BLACK);
    const Pair p = render("clips", PAGE, [&](oGraphPort& port) {
        port.startDeluxeLine(2, &BLACK, LineStyle::DASH_SOLID, TransferMode::TM_COPY);
        port.moveTo(20, 20);
        // The two strokes run along y = 20 and y = 60: to (120, 20), then a move without ink to
        // (120, 60), then back to (20, 60).
        port.line(100, 0);
        port.move(0, 40);
        port.line(-100, 0);
        port.endLine();
        // Only the part of the square inside the clip is painted; then the clip is lifted.
        const oZone clip{200, 20, 260, 80, 0, 0};
        port.clipToZone(&clip);
        port.paintZone(oZone{180, 0, 300, 120, 0, 0}, &BLUE);
        port.clipToZone(nullptr);
        port.paintZone(oZone{300, 20, 320, 40, 0, 0}, &BLUE);
        // A monochrome picture in the colours given: the dark pixels red on grey.
        port.restoreColorize(20, 120, *mono, &RED, &GREY);
    });
    EXPECT_LE(p.strayX, 0);
    EXPECT_LE(p.strayPS, 0);
    // The relative move leaves no line between the two strokes.
    EXPECT_EQ(p.ps.at(70, 40), WHITE);
    // The blue square covers the first three of these points, but just (230, 50) is also inside
    // the clip. (310, 30) was painted after the clip was lifted and lies outside it, so it shows
    // that the lifting worked.
    EXPECT_EQ(p.ps.at(230, 50), BLUE);
    EXPECT_EQ(p.ps.at(190, 50), WHITE);
    EXPECT_EQ(p.ps.at(230, 100), WHITE);
    EXPECT_EQ(p.ps.at(310, 30), BLUE);
    // (40, 135) is the point (20, 15) of the picture, inside its black square, and (22, 122) is
    // the point (2, 2) on its white ground.
    EXPECT_EQ(p.ps.at(40, 135), RED);
    EXPECT_EQ(p.ps.at(22, 122), GREY);
}

TEST_F(PostScriptRender, ImageResources) {
    const Pair p = render("image", oSize{520, 280}, [](oGraphPort& port) {
        port.drawImage(SPLASH_RID, oZone{10, 10, 510, 268, 0, 0}, nullptr, nullptr,
                       TransferMode::TM_COPY);
    });
    // The zone has the picture's own size, so no scaling is involved and pixels can be compared
    // one to one. A difference of up to 6 over the three channels together is let through, such as
    // 2 in each; no pixel may exceed it.
    int32_t differing = 0;
    for (int32_t y = 10; y < 268; ++y) {
        for (int32_t x = 10; x < 510; ++x) {
            const oColor a = p.x.at(x, y);
            const oColor b = p.ps.at(x, y);
            differing +=
                std::abs(a.red - b.red) + std::abs(a.green - b.green) + std::abs(a.blue - b.blue) >
                        6
                    ? 1
                    : 0;
        }
    }
    EXPECT_EQ(differing, 0);
}

TEST_F(PostScriptRender, StretchedImageResources) {
    // The splash picture (500 x 258) at half its size and at twice its width.
    const Pair p = render("stretched", oSize{520, 420}, [](oGraphPort& port) {
        port.stretchImage(SPLASH_RID, oZone{10, 10, 260, 139, 0, 0});
        port.stretchImage(SPLASH_RID, oZone{10, 150, 510, 410, 0, 0});
    });
    // The screen and the printer sample the picture differently, so colours are compared
    // as averages over 5 x 5 blocks: the same picture in the same place.
    int32_t blocks = 0;
    int32_t differing = 0;
    for (const oZone& zone : {oZone{10, 10, 260, 139, 0, 0}, oZone{10, 150, 510, 410, 0, 0}}) {
        for (int32_t y = zone.top; y + 5 <= zone.bottom; y += 5) {
            for (int32_t x = zone.left; x + 5 <= zone.right; x += 5) {
                // The sum keeps its sign, so a pixel that is too bright makes up for one that is
                // too dark in the same block, and what remains is the difference of the averages.
                int32_t sum = 0;
                for (int32_t dy = 0; dy < 5; ++dy) {
                    for (int32_t dx = 0; dx < 5; ++dx) {
                        const oColor a = p.x.at(x + dx, y + dy);
                        const oColor b = p.ps.at(x + dx, y + dy);
                        sum += a.red - b.red + a.green - b.green + a.blue - b.blue;
                    }
                }
                ++blocks;
                // The limit is an average of 24 per channel: 25 pixels times 3 channels times 24
                // is 1800.
                differing += std::abs(sum) > 25 * 3 * 24 ? 1 : 0;
            }
        }
    }
    // The two zones give 50 x 25 = 1250 and 100 x 52 = 5200 blocks, 6450 together. The check makes
    // sure that the loops really compared something.
    EXPECT_GT(blocks, 6000);
    EXPECT_EQ(differing, 0) << "of " << blocks;
}

TEST_F(PostScriptRender, TextInEachStandardFamily) {
    struct Family {
        const char* name;
        uint8_t style;
        const char* text;
    };
    const Family families[] = {
        {"Times", 0, "Quorvane Times 1234"},       {"Times", FONT_BOLD, "Bold Times 1234"},
        {"Helvetica", 0, "Quorvane Helvetica 56"}, {"Helvetica", FONT_ITALIC, "Oblique Helvetica"},
        {"Courier", 0, "Courier 7890 xyz"},        {"Symbol", 0, "abgdpSW"},
    };
    for (const Family& f : families) {
        xFontDesc desc;
        desc.family = f.name;
        desc.size = 12;
        desc.style = f.style;
        // The index from the font table is passed to both ports, so the screen and the printer
        // start from the same description.
        const int32_t font = xAddFont(desc);
        // The suffix keeps the pictures of the bold Times from overwriting those of the plain one.
        const std::string name = std::string("text-") + f.name + (f.style != 0 ? "-styled" : "");
        const Pair p = render(name, oSize{420, 60},
                              [&](oGraphPort& port) { port.drawString(f.text, font, 20, 40); });
        const InkBox inkPS = inkBox(p.ps, oZone{0, 0, 420, 60, 0, 0});
        // Bitmap fonts and the printer's outlines differ in shape, not in place and size.
        EXPECT_NEAR(inkPS.left, p.inkX.left, 3) << name;
        EXPECT_NEAR(inkPS.top, p.inkX.top, 3) << name;
        EXPECT_NEAR(inkPS.bottom, p.inkX.bottom, 3) << name;
        // Widths add up over the text: the X 12-point Courier is 6 pixels longer over 16
        // characters.
        const int32_t slack = (p.inkX.right - p.inkX.left) / 25 + 2;
        EXPECT_NEAR(inkPS.right, p.inkX.right, slack) << name;
    }
}

} // namespace
} // namespace qv
