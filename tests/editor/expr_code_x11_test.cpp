/*
 * Checks that a picture item keeps its pixels when a tree is written as expression code and read
 * back, and that a copied item has a pixmap of its own. The fixture opens the test display before
 * each test, because the pixmaps come from xNewPixMap, and one small two-colour image serves both
 * tests. Code goes from tree to text to tree twice, so that the second text can be compared with
 * the first.
 */
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "editor_fixture.h"
#include "framework/colour.h"
#include "framework/pixel_format.h"
#include "framework/zone.h"
#include "support/x_display.h"
#include "x11/graphics.h"
#include "x11/pixmap.h"

namespace qv {
namespace {

using test::ExprPtr;
using test::plain;
using test::readCode;
using test::word;

class ExprCodePictures : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(test::openTestDisplay()) << "no X display"; }

    static std::unique_ptr<oPixMap> picture() {
        constexpr oColor WHITE{255, 255, 255, 255};
        constexpr oColor TEAL{22, 110, 128, 255};
        std::unique_ptr<oPixMap> p =
            xNewPixMap(oZone{0, 0, 9, 5, 0, 0}, _screenResolution, OCC_DISPLAY | OCC_COLOR);
        p->paintZone(p->bounds, &WHITE);
        // The teal block leaves two white columns on the left and three on the right, so a shifted
        // or mirrored row changes some pixel.
        p->paintZone(oZone{2, 1, 6, 4, 0, 0}, &TEAL);
        return p;
    }
};

TEST_F(ExprCodePictures, PicturesRoundTripWithTheirPixels) {
    auto itemOwned = oMake<eUFO>(picture(), nullptr, 7);
    auto* item = itemOwned.get();
    const ExprPtr root(plain(word("a"), std::move(itemOwned), word("b")));
    const std::string code = etExprCodeText(static_cast<const eString&>(*root), "\n",
                                            ExprBackground{}, /*picturePng=*/true, false);
    EXPECT_NE(code.find("`g"), std::string::npos);
    const ExprPtr back = readCode(code);
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->slotCount(), 3);
    ASSERT_TRUE(back->getSlot(1)->isPicture());
    const auto* read = static_cast<eUFO*>(back->getSlot(1));
    EXPECT_EQ(read->colour, 255); // pictures come back in colour 255
    ASSERT_NE(read->picture, nullptr);
    EXPECT_EQ(read->picture->width, 9);
    EXPECT_EQ(read->picture->height, 5);
    for (int32_t y = 0; y < 5; ++y) {
        for (int32_t x = 0; x < 9; ++x) {
            EXPECT_EQ(read->picture->colourAt(x, y), item->picture->colourAt(x, y))
                << x << "," << y;
        }
    }
    // Starts from the tree that was read, not from root: the item's colour has gone from 7 to 255
    // by now, and from here on the text must no longer change.
    const std::string again = etExprCodeText(static_cast<const eString&>(*back), "\n",
                                             ExprBackground{}, /*picturePng=*/true, false);
    const ExprPtr third = readCode(again);
    EXPECT_EQ(
        etExprCodeText(static_cast<const eString&>(*third), "\n", ExprBackground{}, true, false),
        again);
}

TEST_F(ExprCodePictures, CopiesOwnTheirOwnPicture) {
    const ExprPtr original(oMake<eUFO>(picture(), nullptr, 0));
    const ExprPtr copied(original->copy());
    const auto* a = static_cast<eUFO*>(original.get());
    const auto* b = static_cast<eUFO*>(copied.get());
    ASSERT_NE(b->picture, nullptr);
    EXPECT_NE(a->picture.get(), b->picture.get());
    // Pixel (3, 2) lies inside the teal block, so a copy left plain white would not pass.
    EXPECT_EQ(b->picture->colourAt(3, 2), a->picture->colourAt(3, 2));
}

} // namespace
} // namespace qv
