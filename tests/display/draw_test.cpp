#include "display/draw.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "display/disp_metrics.h"
#include "display/draw_fixture.h"
#include "display/layout.h"
#include "display/layout_fixture.h"
#include "math/store.h"
#include "math/type_chars.h"
#include "support/assertion_expectations.h"
#include "support/expr_text.h"
#include "support/recording_port.h"
#include "support/scripted_pane.h"
#include "x11/dialog.h"
#include "x11/pane.h"

namespace qv {
namespace {

using test::CountStarting;
using test::ObjPtr;
using test::ReadOwned;
using test::RecordingPort;

constexpr int32_t PORT_SIZE = 2000;

bool DrewText(const std::vector<std::string>& lines, const std::string& text) {
    return CountStarting(lines, "drawDeluxeString(" + test::quoted(text) + ",") > 0;
}

class DrawTest : public test::RecordedDrawTest<PORT_SIZE> {};

TEST_F(DrawTest, AProductOfNumbersDrawsTheDotAndOfNamesNone) {
    ObjPtr numbers = ReadOwned("2*3");
    ASSERT_EQ(ObjType(numbers.get()), OBJ_PRODUCT);
    const std::vector<std::string> lines = Draw(numbers.get());
    EXPECT_EQ(CountStarting(lines, "dotAt("), 1U);
    EXPECT_TRUE(DrewText(lines, "2"));
    EXPECT_TRUE(DrewText(lines, "3"));

    ObjPtr names = ReadOwned("x*y");
    EXPECT_EQ(CountStarting(Draw(names.get()), "dotAt("), 0U);
}

// A sum of 1,001 terms is wider than X's 16-bit coordinates reach. Only what meets the update
// box is drawn, operators included, so no drawing call gets a coordinate X would wrap.
TEST_F(DrawTest, ARowWiderThanXCoordinatesDrawsOnlyWhatMeetsTheUpdateBox) {
    constexpr int32_t TERMS = 1001;
    std::string text = "abcd";
    for (int32_t i = 1; i < TERMS; ++i) {
        text += "+abcd";
    }
    ObjPtr sum = ReadOwned(text);
    ASSERT_EQ(SubObjCount(sum.get()), TERMS);
    const std::vector<std::string> lines = Draw(sum.get());
    const ObjBlock& box = Blk(sum.get());
    ASSERT_GT(box.box[BOX_RIGHT] - box.box[BOX_LEFT], 40000)
        << "the row must be wider than X reaches";
    for (const std::string& line : lines) {
        for (size_t at = 0; at < line.size();) {
            const size_t start = line.find_first_of("-0123456789", at);
            if (start == std::string::npos) {
                break;
            }
            size_t end = start + 1;
            while (end < line.size() && std::isdigit(static_cast<unsigned char>(line[end])) != 0) {
                ++end;
            }
            if (end > start + 1 || line[start] != '-') {
                const long value = std::stol(line.substr(start, end - start));
                EXPECT_GE(value, -32768) << line;
                EXPECT_LE(value, 32767) << line;
            }
            at = end;
        }
    }
    // The terms and operators in the box are drawn, and only those.
    const size_t terms = CountStarting(lines, "drawDeluxeString(\"abcd\",");
    const size_t plusses = CountStarting(lines, "drawDeluxeString(\"+\",");
    EXPECT_GT(terms, 20U);
    EXPECT_LT(terms, 200U);
    EXPECT_GE(plusses + 1, terms);
    EXPECT_LE(plusses, terms + 1);
}

TEST_F(DrawTest, ANegatedTermDrawsItsMinusAndNoPlus) {
    ObjPtr sum = ReadOwned("x+(-y)");
    ASSERT_EQ(ObjType(GetSubObj(sum.get(), 1)), OBJ_NEG);
    const std::vector<std::string> lines = Draw(sum.get());
    EXPECT_FALSE(DrewText(lines, "+"));
    EXPECT_TRUE(DrewText(lines, "-"));
    // The same sum with a plain second term shows its plus.
    ObjPtr plain = ReadOwned("x+y");
    EXPECT_TRUE(DrewText(Draw(plain.get()), "+"));
}

TEST_F(DrawTest, ParenthesisStyleThreeAssertsAndDrawsNothing) {
    test::expectAssertion("Bad Paren Style");
    port.clear();
    DrawParenStroke(oZone{0, 0, 10, 40, 20, 20}, ParenSide::LEFT, 3, 20);
    EXPECT_TRUE(port.lines().empty());
}

TEST_F(DrawTest, ParenthesesAreStrokedInTheShapeOfTheirStyle) {
    struct Case {
        int32_t style;
        size_t lineTos; // per side
    };
    // Round: 4 segments on a short side; square: 3; curly: 6.
    for (const Case c : {Case{0, 4}, Case{1, 3}, Case{2, 6}}) {
        SCOPED_TRACE(c.style);
        port.clear();
        DrawParenStroke(oZone{0, 0, 10, 30, 15, 15}, ParenSide::RIGHT, c.style, 15);
        EXPECT_EQ(CountStarting(port.lines(), "moveTo("), 1U);
        EXPECT_EQ(CountStarting(port.lines(), "lineTo("), c.lineTos);
    }
    // a + (b + c): one pair of strokes around the inner sum, with the thin pen.
    ObjPtr nested = ReadOwned("a+(b+c)");
    const std::vector<std::string> lines = Draw(nested.get());
    EXPECT_EQ(CountStarting(lines, "moveTo("), 2U);
    EXPECT_EQ(CountStarting(lines, "startDeluxeLine(1,"), 1U);
}

// c = height / 16 + S / 4: from 9 on the parentheses are the editor's fence glyphs, of the
// kind the child's nesting style selects; below, strokes.
TEST_F(DrawTest, TallParenthesesAreFenceGlyphs) {
    ObjPtr nested = ReadOwned("a+(b+c)");
    ResizeObj(nested.get(), 0);
    MathObj inner = GetSubObj(nested.get(), 1);
    const int32_t quarter = _dispMetrics[M_QUARTER_SCALE];
    struct Case {
        int32_t c;
        int32_t style;
        const char* first; // the first drawing call
        size_t horns;
    };
    const std::vector<Case> cases = {
        {8, 0, "startDeluxeLine(", 0},
        {9, 0, "paintHorn(", 4},       // round: two horns a side
        {9, 1, "startDeluxeLine(", 0}, // square: strokes, no horns
        {9, 2, "paintHorn(", 8},       // curly: four horns a side
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.c) + " style " + std::to_string(k.style));
        Blk(inner).display =
            static_cast<uint8_t>((Blk(inner).display & ~DISPLAY_PAREN_STYLE_MASK) | k.style);
        const int32_t height = (k.c - quarter) * PAREN_HEIGHT_DIVISOR;
        _dispMetrics[M_ABS_LEFT] = 100;
        _dispMetrics[M_ABS_TOP] = 100;
        _dispMetrics[M_ABS_RIGHT] = 200;
        _dispMetrics[M_ABS_BOTTOM] = 100 + height;
        port.clear();
        DrawChildParens(nested.get(), inner);
        ASSERT_FALSE(port.lines().empty());
        EXPECT_EQ(port.lines().front().rfind(k.first, 0), 0U) << port.lines().front();
        EXPECT_EQ(CountStarting(port.lines(), "paintHorn("), k.horns);
        if (k.c >= TALL_PAREN_WIDTH && k.style == 1) {
            // Square brackets: a thick vertical and two thin serifs a side.
            EXPECT_EQ(CountStarting(port.lines(), "startDeluxeLine("), 6U);
        }
    }
}

TEST_F(DrawTest, ObjectsOutsideTheUpdateBoxAreSkippedButMarkedDrawn) {
    ObjPtr sum = ReadOwned("a+b");
    ResizeObj(sum.get(), 0);
    OffsetObj(sum.get(), 500, 500);
    _updateBox = oZone{0, 0, 100, 100, 0, 0};
    port.clear();
    DrawObjAtOrigin(sum.get());
    EXPECT_TRUE(port.lines().empty());
    EXPECT_NE(Blk(sum.get()).flags & OBJ_DRAWN, 0);
}

TEST_F(DrawTest, ACollapsedObjectIsADottedMarkTwoFontSizesWide) {
    ObjPtr power = ReadOwned("(a+b)^2");
    Blk(power.get()).flags |= OBJ_COLLAPSED;
    const std::vector<std::string> lines = Draw(power.get());
    // 2F = 36 pixels, a dot every 5: 8 dots and nothing else.
    EXPECT_EQ(CountStarting(lines, "dotAt("), 8U);
    EXPECT_EQ(CountStarting(lines, "drawDeluxeString("), 0U);
}

TEST_F(DrawTest, EveryStructuredTypeDrawsThroughThePort) {
    for (const char* text : {"x/(y+1)",
                             "sqrt(x^2+1)",
                             "root(x+1):(3)",
                             "Integral(x):(0):(1)",
                             "Integral(y)",
                             "Summation(k):(1):(n)",
                             "PiProduct(k):(1):(n):(k)",
                             "Limit(x):(0):(1/x)",
                             "EvaluateAt(x^2):(x=1)",
                             "DOverDx(t)",
                             "Derivative(x)",
                             "abs(x-1)",
                             "z^*",
                             "n!",
                             "(1,2;3,4)",
                             "(1,2,3)",
                             "Conditional(1,(x<0);2,(x>=0))",
                             "x_1",
                             "f(x)",
                             "1.5e-7",
                             "xDOTBAR+vVEC+aHAT+bTIL",
                             "?",
                             "?a",
                             "a<=b"}) {
        SCOPED_TRACE(text);
        ObjPtr obj = ReadOwned(text);
        const std::vector<std::string> lines = Draw(obj.get());
        EXPECT_FALSE(lines.empty());
        EXPECT_NE(Blk(obj.get()).flags & OBJ_DRAWN, 0);
    }
}

// The bare operator d/dx, applied by a product as in dy/dx = z, shows its d above the bar
// as well as the d of dx below it.
TEST_F(DrawTest, TheBareDOverDxOperatorShowsItsDAboveTheBar) {
    ObjPtr op = ReadOwned("DOverDx(t)");
    const std::vector<std::string> lines = Draw(op.get());
    std::vector<int32_t> rows;
    const std::string prefix = "drawDeluxeString(\"d\", ";
    for (const std::string& line : lines) {
        if (line.rfind(prefix, 0) == 0) {
            // The arguments after the text: font, x, y.
            const size_t y = line.find(", ", line.find(", ", prefix.size()) + 2) + 2;
            rows.push_back(std::stoi(line.substr(y)));
        }
    }
    ASSERT_EQ(rows.size(), 2U) << ::testing::PrintToString(lines);
    EXPECT_NE(rows[0], rows[1]);
}

TEST_F(DrawTest, ANullObjectAssertsAndDrawsNothing) {
    test::expectAssertion("DrawObj");
    port.clear();
    DrawObj(nullptr);
    EXPECT_TRUE(port.lines().empty());
}

TEST_F(DrawTest, AHighlightIsAnInvertedBoxWithItsParentheses) {
    ObjPtr sum = ReadOwned("a+(b+c)");
    ResizeObj(sum.get(), 0);
    port.clear();
    HiliteObj(GetSubObj(sum.get(), 1));
    ASSERT_EQ(port.lines().size(), 1U);
    EXPECT_NE(port.lines()[0].find("invert"), std::string::npos) << port.lines()[0];
    EXPECT_EQ(port.lines()[0].rfind("paintPolygon(", 0), 0U);
}

TEST_F(DrawTest, ADialogObjectIsCentredAndNotPushedOffTheLeft) {
    ObjPtr x = ReadOwned("x");
    _dialogObj = x.get();
    RecordingPort wide(400, 100, test::RESOLUTION_96_DPI);
    DrawDialogObj(wide);
    ASSERT_EQ(wide.lines().size(), 1U);
    RecordingPort narrow(4, 4, test::RESOLUTION_96_DPI);
    DrawDialogObj(narrow);
    _dialogObj = nullptr;
    // x is 16 x 17 with its glyph 3 in and 13 down: (400 - 16) / 2 = 192, (100 - 17) / 2 = 41.
    EXPECT_EQ(wide.lines()[0], "drawDeluxeString(\"x\", 111, 195, 54, rgba(0,0,0,255), copy)");
    ASSERT_EQ(narrow.lines().size(), 1U);
    EXPECT_EQ(narrow.lines()[0], "drawDeluxeString(\"x\", 111, 3, 13, rgba(0,0,0,255), copy)");
    EXPECT_EQ(_curPort, &port);
}

// The cells and bracket strokes of a 2 x 3 matrix of the digits 1-6, as offsets from where
// its "1" is drawn: its drawing without the rest of a larger expression's.
std::vector<std::string> MatrixShape(const std::vector<std::string>& lines) {
    std::vector<std::pair<char, oPoint>> marks;
    for (const std::string& line : lines) {
        int x = 0;
        int y = 0;
        char digit = 0;
        if (std::sscanf(line.c_str(), "drawDeluxeString(\"%c\", %*d, %d, %d", &digit, &x, &y) ==
                3 &&
            digit >= '1' && digit <= '6') {
            marks.emplace_back(digit, oPoint{x, y});
        } else if (std::sscanf(line.c_str(), "moveTo(%d, %d)", &x, &y) == 2) {
            marks.emplace_back('m', oPoint{x, y});
        } else if (std::sscanf(line.c_str(), "lineTo(%d, %d)", &x, &y) == 2) {
            marks.emplace_back('l', oPoint{x, y});
        }
    }
    const auto one = std::find_if(marks.begin(), marks.end(),
                                  [](const auto& mark) { return mark.first == '1'; });
    std::vector<std::string> shape;
    if (one == marks.end()) {
        return shape;
    }
    for (const auto& [what, at] : marks) {
        shape.push_back(std::string(1, what) + " " + std::to_string(at.x - one->second.x) + "," +
                        std::to_string(at.y - one->second.y));
    }
    return shape;
}

TEST_F(DrawTest, AMatrixAloneIsShownInItsBracketsAsInsideAnExpression) {
    // Alone, nothing took the brackets' room out of the matrix's box: its cells started at
    // the left bracket and the right one stood off by the width of both.
    ObjPtr alone = ReadOwned("(1,2,3;4,5,6)");
    ObjPtr inSum = ReadOwned("(1,2,3;4,5,6)+7");
    RecordingPort shownAlone(400, 100, test::RESOLUTION_96_DPI);
    RecordingPort shownInSum(400, 100, test::RESOLUTION_96_DPI);
    _dialogObj = alone.get();
    DrawDialogObj(shownAlone);
    _dialogObj = inSum.get();
    DrawDialogObj(shownInSum);
    _dialogObj = nullptr;
    const std::vector<std::string> shape = MatrixShape(shownAlone.lines());
    ASSERT_EQ(shape.size(), 6U + 2 * 6U);
    EXPECT_EQ(shape, MatrixShape(shownInSum.lines()));
    // Laid out alone twice, its box does not grow by the brackets each time.
    ResizeObj(alone.get(), 0);
    const int32_t width = Blk(alone.get()).box[BOX_RIGHT] - Blk(alone.get()).box[BOX_LEFT];
    ResizeObj(alone.get(), 0);
    EXPECT_EQ(Blk(alone.get()).box[BOX_RIGHT] - Blk(alone.get()).box[BOX_LEFT], width);
    // Centred with its brackets: as much room on the left of the left one as on the right of
    // the right one, within the strokes' own insets in their boxes (one and two pixels).
    int left = 400;
    int right = 0;
    for (const std::string& line : shownAlone.lines()) {
        int x = 0;
        int y = 0;
        if (std::sscanf(line.c_str(), "lineTo(%d, %d)", &x, &y) == 2) {
            left = std::min(left, x);
            right = std::max(right, x);
        }
    }
    EXPECT_LE(std::abs(left - (400 - right)), 2) << left << " " << right;
}

TEST_F(DrawTest, PressingADialogObjectInvertsItWhileThePointerIsOverIt) {
    const DialogItemTest always = [](int32_t) {
        return true;
    };
    // In, out, in again, released inside: shown, removed, shown, removed at the end.
    test::ScriptedPane inside({{5, 5}, {60, 5}, {6, 6}}, {7, 7});
    _dialogResult = DIALOG_RUNNING;
    DragDialogObj(always, inside, 3);
    EXPECT_EQ(inside.inversions, 4);
    EXPECT_EQ(_dialogResult, 4);
    // Released outside: the dialog keeps running and the item looks as before.
    test::ScriptedPane outside({{5, 5}}, {80, 5});
    _dialogResult = DIALOG_RUNNING;
    DragDialogObj(always, outside, 3);
    EXPECT_EQ(outside.inversions, 2);
    EXPECT_EQ(_dialogResult, DIALOG_RUNNING);
    // An item its test refuses does not react.
    test::ScriptedPane refused({{5, 5}}, {5, 5});
    DragDialogObj([](int32_t) { return false; }, refused, 3);
    EXPECT_EQ(refused.inversions, 0);
    EXPECT_EQ(_curPort, &port);
}

} // namespace
} // namespace qv
