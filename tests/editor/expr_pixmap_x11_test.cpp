// An editor tree rendered into a picture: its pixels are dark where the same layout's
// strokes go on a recording port, and the background elsewhere.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "editor/expr_pixmap.h"
#include "editor/layout.h"
#include "editor_fixture.h"
#include "framework/colour.h"
#include "framework/measure_port.h"
#include "framework/pixel_format.h"
#include "framework/png_codec.h"
#include "support/recording_port.h"
#include "support/test_paths.h"
#include "support/x_display.h"
#include "x11/pixmap.h"

namespace qv {
namespace {

using test::plain;
using test::word;

size_t countStarting(const std::vector<std::string>& lines, const std::string& prefix) {
    size_t n = 0;
    for (const std::string& line : lines) {
        n += line.rfind(prefix, 0) == 0 ? 1 : 0;
    }
    return n;
}

bool dark(const oColor& c) {
    return c.red + c.green + c.blue < 3 * 128;
}

void savePng(oPixMap& picture, const std::string& name) {
    std::unique_ptr<oPixMap> rgb = xNewPixMap(picture.bounds, picture.resolution, OCC_RGB_ROWS);
    rgb->restorePix(0, 0, picture);
    PixelRows rows = rgb->getPixels();
    const std::vector<uint8_t> png = oPNGEncode(rows.data, picture.width, picture.height,
                                                rows.rowBytes, name.c_str(), PngAlpha::RGB);
    (void)rgb->setPixels(std::move(rows), /*apply=*/false);
    const std::filesystem::path folder =
        std::filesystem::path(qv::test::ProgramFolder()) / "test-output";
    std::filesystem::create_directories(folder);
    std::ofstream file(folder / name, std::ios::binary);
    file.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
}

class ExprPictures : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(test::openTestDisplay()) << "no X display"; }
};

TEST_F(ExprPictures, FractionBarAndRadicalLieWhereTheirStrokesGo) {
    auto tree = plain(oMake<eFraction>(plain(word("a")), plain(word("b+1"))), word("="),
                      oMake<eRoot>(plain(word("xyz")), plain()));
    constexpr oColor WHITE{255, 255, 255, 255};
    const std::unique_ptr<oPixMap> picture = xExprToPixMap(*tree, WHITE, false);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->width, tree->boxWidth());
    EXPECT_EQ(picture->height, tree->boxHeight());
    savePng(*picture, "expr-picture.png");

    // The same layout drawn on a recording port: where does the bar go?
    test::RecordingPort port(picture->width, picture->height, RESOLUTION_POINTS);
    drawAt(*tree, port, 0, 0, 0, 0, 0, 0);
    const eExpr* fraction = tree->getSlot(0);
    const int32_t barY = fraction->boxTop + fraction->referenceLine;
    const int32_t t = 1;
    const std::string bar =
        "moveTo(" + std::to_string(fraction->boxLeft + t) + ", " + std::to_string(barY) + ")";
    ASSERT_GE(countStarting(port.lines(), bar), 1U);
    const int32_t middle = (fraction->boxLeft + fraction->boxRight) / 2;
    EXPECT_TRUE(dark(picture->colourAt(middle, barY)));
    // Just above and below the bar, between the numerator and the denominator, is background.
    EXPECT_FALSE(dark(picture->colourAt(fraction->boxLeft + t, barY - 2)));
    // The radical's bar runs along its top, over the radicand.
    const eExpr* root = tree->getSlot(2);
    const eExpr* radicand = root->getSlot(0);
    EXPECT_TRUE(dark(picture->colourAt(root->boxLeft + radicand->boxLeft + radicand->boxWidth() / 2,
                                       root->boxTop)));
    // The top left corner is background.
    EXPECT_FALSE(dark(picture->colourAt(0, 0)));
}

// A picture of 16 laid out on a port of 32 is laid out twice as large.
TEST_F(ExprPictures, APictureOfHalfThePortResolutionIsDoubled) {
    std::unique_ptr<oPixMap> pix =
        xNewPixMap(oZone{0, 0, 10, 6, 0, 0}, RESOLUTION_POINTS, OCC_DISPLAY | OCC_COLOR);
    ASSERT_NE(pix, nullptr);
    auto tree = plain(oMake<eUFO>(std::move(pix), nullptr, 0));
    for (const int32_t resolution : {RESOLUTION_POINTS, 2 * RESOLUTION_POINTS}) {
        const std::unique_ptr<oMeasurePort> port = oNewMeasurePort(resolution, false);
        eInvalidateTree(*tree);
        eLayoutIn(*tree, *port, 0, 0, 0, 0);
        const int32_t f = resolution / RESOLUTION_POINTS;
        EXPECT_EQ(tree->getSlot(0)->boxWidth(), 10 * f);
        EXPECT_EQ(tree->getSlot(0)->boxHeight(), 6 * f);
    }
}

} // namespace
} // namespace qv
