// The palette's button pictures: every button that shows a picture has one at 24 and at 48
// pixels in the interface file, the toggles a second pair, and codes drawn otherwise none.

#include "editor/palette_pictures.h"

#include <set>
#include <string>

#include <gtest/gtest.h>

#include "editor/palette_grid.h"
#include "gen/rids.h"
#include "x11/resources.h"

namespace qv::test {
namespace {

// Codes drawn from a picture: what is not a character, digit, "e", key, style, style cell,
// colour, sub-palette or label.
bool DrawnFromPicture(int32_t code) {
    const int32_t high = code >> 8;
    if (code <= 0x3FFF || code == 0x5330) {
        return false;
    }
    static const std::set<int32_t> OWN_DRAWING = {0x49, 0x55, 0x56, 0x60, 0x64, 0x67, 0x68, 0x69};
    return !OWN_DRAWING.contains(high);
}

std::set<int32_t> CodesWithPictures() {
    std::set<int32_t> codes;
    const auto collect = [&codes](const PaletteGrid& grid) {
        for (const PaletteCell& cell : grid.cells) {
            if (cell.code != 0 && DrawnFromPicture(cell.code)) {
                codes.insert(cell.code);
            }
        }
    };
    collect(kBuiltInMainGrid());
    for (int32_t nn = 0; nn < SUB_PALETTE_COUNT; ++nn) {
        collect(kBuiltInSubPalette(nn));
    }
    return codes;
}

void ExpectSize(int32_t rid, int32_t side, const std::string& what) {
    int32_t width = 0;
    int32_t height = 0;
    ASSERT_TRUE(xResImageSize(rid, width, height)) << what;
    EXPECT_EQ(width, side) << what;
    EXPECT_EQ(height, side) << what;
}

TEST(PalettePictures, EveryPictureButtonHasOneAtBothSizes) {
    const std::set<int32_t> codes = CodesWithPictures();
    ASSERT_FALSE(codes.empty());
    std::set<int32_t> rids;
    for (const int32_t code : codes) {
        const std::string what = "code " + std::to_string(code);
        const int32_t small = kPalettePicture(code, false);
        const int32_t large = kPalettePicture(code, true);
        ASSERT_NE(small, 0) << what;
        ASSERT_NE(large, 0) << what;
        ExpectSize(small, 24, what);
        ExpectSize(large, 48, what);
        // No two buttons share a picture.
        EXPECT_TRUE(rids.insert(small).second) << what;
        EXPECT_TRUE(rids.insert(large).second) << what;
    }
}

TEST(PalettePictures, TogglesHaveASecondPairAndOtherCodesNone) {
    for (const int32_t toggle : {0x6203, 0x6208, 0x6209}) {
        const int32_t on = kPalettePicture(toggle, false, true);
        ASSERT_NE(on, 0) << toggle;
        EXPECT_NE(on, kPalettePicture(toggle, false));
        ExpectSize(on, 24, "on");
        ExpectSize(kPalettePicture(toggle, true, true), 48, "on, large");
    }
    // A character, a colour, a sub-palette and a code that is no button.
    for (const int32_t code : {0x0F31, 0x6764, 0x6807, 0x7521, 0}) {
        EXPECT_EQ(kPalettePicture(code, false), 0) << code;
        EXPECT_EQ(kPalettePicture(code, true), 0) << code;
    }
    EXPECT_EQ(kPalettePicture(0x7001, false, true), 0);
}

TEST(PalettePictures, GridsGetThePicturesOfTheirSize) {
    PaletteGrid grid = kBuiltInSubPalette(0x0F);
    kSetGridPictures(grid, true);
    EXPECT_EQ(grid.at(0, 0).picture, kPalettePicture(0x4304, true));
    EXPECT_EQ(grid.at(0, 2).picture, kPalettePicture(0x4303, true));
    kSetGridPictures(grid, false);
    EXPECT_EQ(grid.at(0, 0).picture, kPalettePicture(0x4304, false));
}

} // namespace
} // namespace qv::test
