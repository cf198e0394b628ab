#include "display/worded_rows.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "display/disp_metrics.h"
#include "display/layout_fixture.h"
#include "math/numbers.h"
#include "math/store.h"
#include "support/assertion_expectations.h"
#include "support/math_dump.h"

namespace qv {
namespace {

using test::LayoutTest;
using test::ObjPtr;

// Worded text is the level-1 text font: 13 pixels, 6 per character, 6 above the axis and
// 6 below it. A one-letter name at level 0 is 16 wide.
constexpr int32_t CHAR = 6;
constexpr int32_t LINE_PITCH = 6 + 6 + 1;

TEST_F(LayoutTest, SentenceWithoutSlotsNeverWraps) {
    const std::string text(200, 'a');
    std::vector<WordyLine> lines(3);
    std::vector<WordyArg> args;
    const int32_t bottom = dwSize(0, text.c_str(), 1, lines, args);
    EXPECT_EQ(bottom, LINE_PITCH);
    EXPECT_EQ(_dispMetrics[M_WIDTH], 1 + 200 * CHAR);
    EXPECT_EQ(_dispMetrics[M_BASELINE], 6);
    EXPECT_EQ(lines[0].start, 0);
    EXPECT_EQ(lines[1].start, -1);
}

TEST_F(LayoutTest, SentenceBreaksAtTheLastSlotThatFits) {
    // The wrap width is at least 16 F(0) = 288: 40 letters and x (256) fit, the next run
    // of 41 does not and starts the second line, which is indented two cells.
    const std::string first(40, 'a');
    const std::string second = " " + std::string(40, 'b');
    const std::string text = first + "&1t" + second + "&2t";
    ObjPtr x(NewNameObj("x"));
    ObjPtr y(NewNameObj("y"));
    std::vector<WordyLine> lines(3);
    std::vector<WordyArg> args(2);
    args[0].obj = x.get();
    args[1].obj = y.get();
    const int32_t bottom = dwSize(5, text.c_str(), 1, lines, args);
    EXPECT_EQ(lines[0].start, 0);
    EXPECT_EQ(lines[1].start, static_cast<int32_t>(first.size() + 3));
    EXPECT_EQ(lines[2].start, -1);
    EXPECT_EQ(Blk(x.get()).box[0], 1 + 40 * CHAR);
    EXPECT_EQ(Blk(y.get()).box[0], 2 * 16 + 41 * CHAR);
    // x (axis 9, descent 8) sets the first line's ascent; its axis lies on the line.
    EXPECT_EQ(lines[0].baseline, 5 + 9);
    EXPECT_EQ(Blk(x.get()).box[1] + Blk(x.get()).box[4], lines[0].baseline);
    EXPECT_EQ(lines[1].top, 5 + 9 + 8 + 1);
    EXPECT_EQ(bottom, lines[1].top + 9 + 8 + 1);
    // With one line allowed, nothing wraps.
    std::vector<WordyLine> one(1);
    dwSize(5, text.c_str(), 1, one, args);
    EXPECT_EQ(_dispMetrics[M_WIDTH], 1 + 81 * CHAR + 2 * 16);
}

TEST_F(LayoutTest, TwoDigitSlotsAndBadLetters) {
    ObjPtr x(NewNameObj("x"));
    std::vector<WordyLine> lines(1);
    std::vector<WordyArg> args(12);
    args[11].obj = x.get();
    dwSize(0, "ab&12t", 0, lines, args);
    EXPECT_EQ(Blk(x.get()).box[0], 1 + 2 * CHAR);
    EXPECT_NE(Blk(x.get()).flags & OBJ_LAID_OUT, 0);

    test::expectAssertion("No letter after digit: 0123456789");
    dwSize(0, "0123456789&1q", 0, lines, args);
    EXPECT_EQ(_dispMetrics[M_WIDTH], 1 + 10 * CHAR);
}

TEST_F(LayoutTest, TooManyLinesOrArgumentsAreLogged) {
    std::vector<WordyLine> lines(16);
    std::vector<WordyArg> args(21);
    test::expectAssertion("dwSize");
    test::expectAssertion("dwSize beyond MaxArgs");
    dwSize(0, "abc", 0, lines, args);
    EXPECT_EQ(lines[0].start, 0);
}

} // namespace
} // namespace qv
