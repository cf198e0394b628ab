// The selection highlight of the editor drawn by inversion into an off-screen picture and
// read back: a range inverts its rectangle, a caret a one-pixel line, and showing the
// highlight twice gives the picture back as it was.

#include <cstdint>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "editor/highlight.h"
#include "editor/layout.h"
#include "editor_fixture.h"
#include "framework/colour.h"
#include "framework/measure_port.h"
#include "framework/pixel_format.h"
#include "support/x_display.h"
#include "x11/pixmap.h"

namespace qv {
namespace {

using test::plain;
using test::word;

std::vector<oColor> PixelsOf(oPixMap& picture) {
    std::vector<oColor> out;
    for (int32_t y = 0; y < picture.height; ++y) {
        for (int32_t x = 0; x < picture.width; ++x) {
            out.push_back(picture.colourAt(x, y));
        }
    }
    return out;
}

class HighlightPicture : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(test::openTestDisplay()) << "no X display"; }
    void TearDown() override {
        _editorPane = nullptr;
        _caretShown = false;
    }
};

TEST_F(HighlightPicture, InversionReadsBackFromAnOffScreenPicture) {
    test::ExprPtr header = oMake<eHeader>(
        plain(word("one", test::timesStyle()), eNewSpace(), word("two", test::timesStyle())),
        nullptr);
    test::EditScope scope(header.get());
    {
        const std::unique_ptr<oMeasurePort> measure = oNewMeasurePort(RESOLUTION_POINTS, false);
        eLayoutIn(*header, *measure, 0, 0, 0, 0);
    }
    const int32_t margin = 4;
    const oZone box{0, 0, header->boxWidth() + 2 * margin, header->boxHeight() + 2 * margin, 0, 0};
    std::unique_ptr<oPixMap> picture = xNewPixMap(box, RESOLUTION_POINTS, OCC_DISPLAY);
    ASSERT_NE(picture, nullptr);
    const oColor white{255, 255, 255, 0};
    picture->setColors(nullptr, &white);
    picture->eraseZone(picture->bounds);
    drawAt(*header, *picture, 0, 0, 0, 0, margin, margin);
    const std::vector<oColor> drawn = PixelsOf(*picture);

    _editorPane = picture.get();
    _editOrigin = oPoint{margin, margin};
    eExpr* line = header->getSlot(0);
    const auto at = [&](const std::vector<oColor>& p, int32_t x, int32_t y) {
        return p[static_cast<size_t>(y * picture->width + x)];
    };
    eComputeScreenBox(*line->getSlot(0));
    const eDrawBox first = _drawRect;
    eComputeScreenBox(*line->getSlot(2));
    const int32_t caretX = _drawRect.left;
    const int32_t middle = (first.top + first.bottom) / 2;

    // The first word selected whole: every pixel of its box changes, nothing beside it.
    eAddSelection(line, 0, 1, 0, 0);
    _caretShown = true;
    eToggleHilite();
    const std::vector<oColor> range = PixelsOf(*picture);
    int32_t changed = 0;
    for (int32_t x = first.left; x < first.right; ++x) {
        changed += at(range, x, middle) != at(drawn, x, middle) ? 1 : 0;
    }
    EXPECT_EQ(changed, first.right - first.left);
    EXPECT_EQ(at(range, 1, 1), at(drawn, 1, 1));
    EXPECT_EQ(at(range, caretX + 2, middle), at(drawn, caretX + 2, middle));
    // Inverting again gives the picture back.
    eToggleHilite();
    EXPECT_EQ(PixelsOf(*picture), drawn);

    // A caret before the second word is a one-pixel line.
    scope.context.clearSelections();
    eAddSelection(line, 2, 2, 0, 0);
    eToggleHilite();
    const std::vector<oColor> caret = PixelsOf(*picture);
    EXPECT_NE(at(caret, caretX, middle), at(drawn, caretX, middle));
    EXPECT_EQ(at(caret, caretX + 1, middle), at(drawn, caretX + 1, middle));
    EXPECT_EQ(at(caret, caretX - 1, middle), at(drawn, caretX - 1, middle));
    eToggleHilite();
    EXPECT_EQ(PixelsOf(*picture), drawn);
    _editOrigin = oPoint{0, 0};
}

} // namespace
} // namespace qv
