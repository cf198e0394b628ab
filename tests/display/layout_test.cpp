#include "display/layout.h"

#include <initializer_list>
#include <string>

#include <gtest/gtest.h>

#include "base/error_codes.h"
#include "display/disp_metrics.h"
#include "display/layout_fixture.h"
#include "display/leaf_text.h"
#include "display/math_text.h"
#include "math/declarations.h"
#include "math/numbers.h"
#include "math/store.h"
#include "math/type_chars.h"
#include "math/types.h"
#include "support/assertion_expectations.h"
#include "support/expr_text.h"
#include "support/math_dump.h"
#include "support/thrown_code.h"

namespace qv {
namespace {

using test::LayoutTest;
using test::ObjPtr;
using test::ReadExpr;
using test::ReadOwned;

MathObj At(MathObj obj, std::initializer_list<int32_t> path) {
    for (const int32_t index : path) {
        obj = GetSubObj(obj, index);
    }
    return obj;
}

int32_t Width(MathObj obj) {
    return Blk(obj).box[2] - Blk(obj).box[0];
}

// Lays out a top-level object at level 0 and answers M[0], M[5], M[10].
Measure Lay(MathObj obj, int32_t level = 0) {
    ResizeObj(obj, level);
    return LastMeasure();
}

// A one-letter name at level 0: its letter, 2 max(1, F/8), U and 2 pixels.
constexpr int32_t LETTER_WIDTH = 9 + 2 * 2 + 1 + 2;
// ascent 13 + descent 4 of an 18-pixel font
constexpr int32_t LETTER_HEIGHT = 17;
// the glyph ascent less a quarter font size
constexpr int32_t LETTER_AXIS = 13 - 4;

TEST_F(LayoutTest, MetricsAt96DotsPerInchAnd14Points) {
    const auto& m = _dispMetrics;
    EXPECT_EQ(m[M_SCALE], 21);
    EXPECT_EQ(m[M_UNIT], 1);
    EXPECT_EQ(m[M_FONT], 18);
    EXPECT_EQ(m[M_FONT + 1], 13);
    EXPECT_EQ(m[M_FONT + 2], 11);
    EXPECT_EQ(m[M_CELL], 16);
    EXPECT_EQ(m[M_HALF_CELL], 8);
    EXPECT_EQ(m[M_SIZE_STEP], 1);
    EXPECT_EQ(m[M_SIXTEENTH_FONT + 2], 1);
    EXPECT_EQ(m[M_EIGHTH_FONT], 2);
}

TEST_F(LayoutTest, CellSizeDoublesPerBinaryDigit) {
    // 30 points: F(0) = 39, (39 + 9) / 16 = 3, two doublings.
    settings.mainSize = 30;
    SetNotebookFonts(&settings);
    SetDispMetrics(*port);
    EXPECT_EQ(_dispMetrics[M_CELL], 32);
    EXPECT_EQ(_dispMetrics[M_SIZE_STEP], 2);
}

TEST_F(LayoutTest, LeafNameBox) {
    ObjPtr x = ReadOwned("x");
    const Measure m = Lay(x.get());
    EXPECT_EQ(m.width, LETTER_WIDTH);
    EXPECT_EQ(m.height, LETTER_HEIGHT);
    EXPECT_EQ(m.baseline, LETTER_AXIS);
    // Two letters use the text font and 2U more room.
    ObjPtr ab = ReadOwned("ab");
    EXPECT_EQ(Lay(ab.get()).width, 2 * 9 + 4 + 2 + 2);
}

TEST_F(LayoutTest, ParenthesisStylesCycleWithDepth) {
    ObjPtr power = ReadOwned("((a+b)*c)^2");
    Lay(power.get());
    const MathObj product = At(power.get(), {0});
    const MathObj sum = At(power.get(), {0, 0});
    EXPECT_EQ(ObjParenStyle(product), 0);
    EXPECT_EQ(ObjParenStyle(sum), 1);
    EXPECT_EQ(ObjParenStyle(At(power.get(), {0, 0, 0})), 2);
    EXPECT_EQ(ObjParenStyle(power.get()), 0);
}

TEST_F(LayoutTest, ParenthesesWidenTheParentNotTheChildBox) {
    ObjPtr nested = ReadOwned("a+(b+c)");
    ObjPtr flat = ReadOwned("a+b*c");
    const Measure n = Lay(nested.get());
    const MathObj inner = At(nested.get(), {1});
    // Each parenthesis is height / 16 + S / 4 wide; the child's box lies inside them.
    const int32_t paren = LETTER_HEIGHT / 16 + 21 / 4;
    const int32_t plus = 2 + 9 + 2;
    EXPECT_EQ(Width(inner), 2 * LETTER_WIDTH + plus);
    EXPECT_EQ(n.width, 3 * LETTER_WIDTH + 2 * plus + 2 * paren);
    EXPECT_EQ(Blk(inner).box[0], LETTER_WIDTH + plus + paren);
    // A product inside a sum needs none: b*c is b and c side by side.
    EXPECT_EQ(Lay(flat.get()).width, 3 * LETTER_WIDTH + plus);
}

TEST_F(LayoutTest, NegatedTermShowsNoPlus) {
    ObjPtr sum = ReadOwned("a+(-b)");
    ASSERT_EQ(ObjType(At(sum.get(), {1})), OBJ_NEG);
    // "-" is the symbol font's minus: its width + 1; gaps of 2/16 F on each side.
    const int32_t minus = 4 + 9 + 1;
    EXPECT_EQ(Lay(sum.get()).width, 2 * LETTER_WIDTH + minus);
}

TEST_F(LayoutTest, NumbersNextToFactorsGetRoomForADot) {
    ObjPtr product(NewBinaryObj(OBJ_PRODUCT, NewIntObj(2), NewIntObj(3)));
    EXPECT_EQ(Lay(product.get()).width, 9 + 18 / 4 + 9);
    ObjPtr letters = ReadOwned("x*y");
    EXPECT_EQ(Lay(letters.get()).width, 2 * LETTER_WIDTH);
}

struct CollapseCase {
    const char* name;
    int32_t terms;
    bool relation;
    bool option;
    bool collapsed;
};

std::string WideQuotient(int32_t terms) {
    std::string text = "(a";
    for (int32_t i = 1; i < terms; ++i) {
        text += "+a";
    }
    return text + ")/b";
}

TEST_F(LayoutTest, AutoCollapseAbove32ScalesWide) {
    // A term is 16 wide and each "+" adds 13: 25 terms are 712 pixels, 20 are 567.
    const CollapseCase cases[] = {
        {"wide", 25, false, true, true},
        {"narrow", 20, false, true, false},
        {"option off", 25, false, false, false},
        {"relation", 25, true, true, false},
    };
    for (const CollapseCase& c : cases) {
        SCOPED_TRACE(c.name);
        settings.autoCollapse = c.option ? 1 : 0;
        const std::string text = c.relation ? WideQuotient(c.terms) + "=b" : WideQuotient(c.terms);
        ObjPtr obj = ReadOwned(text);
        Blk(obj.get()).flags |= OBJ_CHECK_SIZE;
        const Measure m = Lay(obj.get());
        EXPECT_EQ((Blk(obj.get()).flags & OBJ_COLLAPSED) != 0, c.collapsed);
        EXPECT_EQ(Blk(obj.get()).flags & OBJ_CHECK_SIZE, 0);
        if (c.collapsed) {
            EXPECT_EQ(m.width, 36);
            EXPECT_EQ(m.height, 18);
            EXPECT_EQ(m.baseline, 9);
            EXPECT_NE(Blk(At(obj.get(), {0})).flags & OBJ_HIDDEN, 0);
        }
    }
}

TEST_F(LayoutTest, AutoCollapseAbove16ScalesHigh) {
    settings.autoCollapse = 1;
    // A tower of n quotients is 20 n + 17 high: 20 levels are far past 336 pixels.
    std::string text = "a";
    for (int32_t i = 0; i < 20; ++i) {
        text = "(" + text + ")/a";
    }
    ObjPtr tall = ReadOwned(text);
    Blk(tall.get()).flags |= OBJ_CHECK_SIZE;
    Lay(tall.get());
    EXPECT_NE(Blk(tall.get()).flags & OBJ_COLLAPSED, 0);
}

// n terms "a" after a name of k letters: 16 (n - 1) + 13 (n - 1) + 9 k + 8 wide.
std::string SumAfterName(int32_t n, int32_t k) {
    std::string text(static_cast<size_t>(k), 'q');
    for (int32_t i = 1; i < n; ++i) {
        text += "+a";
    }
    return text;
}

// n quotients stacked over `inner`: each level adds 20 to its height.
std::string Tower(int32_t n, const std::string& inner) {
    std::string text = inner;
    for (int32_t i = 0; i < n; ++i) {
        text.insert(0, "(").append(")/a");
    }
    return text;
}

struct LimitCase {
    std::string text;
    int32_t width;  // 0: not checked
    int32_t height; // 0: not checked
    bool collapsed;
};

TEST_F(LayoutTest, AutoCollapseStartsJustPastTheLimits) {
    // 32 S = 672 wide and 16 S = 336 high are still shown whole.
    const LimitCase cases[] = {
        {SumAfterName(18, 19), 672, 0, false},
        {SumAfterName(23, 3), 673, 0, true},
        // the integral without bounds is 36 high
        {Tower(15, "Integral(x)"), 0, 336, false},
        {Tower(16, "a"), 0, 337, true},
    };
    for (const LimitCase& c : cases) {
        SCOPED_TRACE(c.text);
        settings.autoCollapse = 0;
        ObjPtr whole = ReadOwned(c.text);
        const Measure m = Lay(whole.get());
        if (c.width != 0) {
            EXPECT_EQ(m.width, c.width);
        }
        if (c.height != 0) {
            EXPECT_EQ(m.height, c.height);
        }
        settings.autoCollapse = 1;
        ObjPtr checked = ReadOwned(c.text);
        Blk(checked.get()).flags |= OBJ_CHECK_SIZE;
        Lay(checked.get());
        EXPECT_EQ((Blk(checked.get()).flags & OBJ_COLLAPSED) != 0, c.collapsed);
    }
}

TEST_F(LayoutTest, CollapsedSumKeepsOneTermBetweenElisionMarks) {
    ObjPtr sum = ReadOwned("a+b+c");
    Blk(sum.get()).flags |= OBJ_COLLAPSED;
    Blk(sum.get()).indent = 7; // clamped to the last term
    const Measure m = Lay(sum.get());
    const int32_t plus = 2 + 9 + 2;
    EXPECT_EQ(m.width, 2 * 18 + plus + LETTER_WIDTH);
    EXPECT_NE(Blk(At(sum.get(), {0})).flags & OBJ_HIDDEN, 0);
    EXPECT_EQ(Blk(At(sum.get(), {0})).flags & OBJ_LAID_OUT, 0);
    EXPECT_EQ(Blk(At(sum.get(), {2})).flags & OBJ_HIDDEN, 0);
}

TEST_F(LayoutTest, AccentSuffixes) {
    const NameAccent both = FindNameAccent("aDOTBAR");
    EXPECT_EQ(both.shown, "aDOT");
    EXPECT_EQ(both.kind, AccentKind::BAR);
    const NameAccent only = FindNameAccent("BAR");
    EXPECT_EQ(only.shown, "BAR");
    EXPECT_EQ(only.kind, AccentKind::NONE);
    EXPECT_EQ(FindNameAccent("vVEC").kind, AccentKind::VECTOR);

    // "aDOT" is set in the text font (four letters, 2U more room than one letter).
    ObjPtr accented(NewNameObj("aDOTBAR"));
    const Measure a = Lay(accented.get());
    EXPECT_EQ(a.width, 4 * 9 + 2 * 2 + 2 + 2);
    // The bar's room goes above the name: height and baseline move together.
    EXPECT_EQ(a.height - LETTER_HEIGHT, a.baseline - LETTER_AXIS);
    ObjPtr word(NewNameObj("BAR"));
    EXPECT_EQ(Lay(word.get()).height, LETTER_HEIGHT);
}

TEST_F(LayoutTest, RealWithExponentShowsTimesTenAndRaisedExponent) {
    ObjPtr real(NewRealObj(1.5e-7));
    ASSERT_EQ(NumberText(real.get()), std::string("1.5") + MATH_EXPONENT_MARK + "-7");
    const Measure m = Lay(real.get());
    // "1.5" (3 x 9), the mark as a times sign and "10" in the symbol font (3 x 9), then at
    // level 2 the symbol minus (5 + 1) and "7" (5).
    EXPECT_EQ(m.width, 27 + 27 + 6 + 5);
    // The exponent rises above the mantissa's glyphs.
    EXPECT_GT(m.height, LETTER_HEIGHT);
    EXPECT_GT(m.baseline, LETTER_AXIS);
}

TEST_F(LayoutTest, NumbersWithoutDescendingDigitsAreAscentHigh) {
    settings.digitsDescend = 0;
    ObjPtr n(NewIntObj(12));
    EXPECT_EQ(Lay(n.get()).height, 13);
}

TEST_F(LayoutTest, ScriptLevels) {
    ObjPtr square = ReadOwned("x^2");
    Lay(square.get());
    EXPECT_EQ(ObjSizeLevel(At(square.get(), {1})), 2);
    EXPECT_EQ(ObjSizeLevel(At(square.get(), {0})), 0);
    ObjPtr sumExponent = ReadOwned("x^(a+b)");
    Lay(sumExponent.get());
    EXPECT_EQ(ObjSizeLevel(At(sumExponent.get(), {1})), 1);
    // A script of a script never goes below level 2.
    ObjPtr tower = ReadOwned("x^(y^(a+b))");
    Lay(tower.get());
    EXPECT_EQ(ObjSizeLevel(At(tower.get(), {1, 1})), 2);

    ObjPtr half = ReadOwned("1/2");
    Lay(half.get());
    EXPECT_EQ(ObjSizeLevel(At(half.get(), {0})), 2);
    EXPECT_EQ(ObjSizeLevel(At(half.get(), {1})), 2);
    ObjPtr xHalf = ReadOwned("x/2");
    Lay(xHalf.get());
    EXPECT_EQ(ObjSizeLevel(At(xHalf.get(), {0})), 0);
    EXPECT_EQ(ObjSizeLevel(At(xHalf.get(), {1})), 0);
}

struct BoxCase {
    const char* text;
    Measure expected; // height, width, baseline at level 0
};

TEST_F(LayoutTest, StructuredTypeBoxes) {
    // Worked by hand from the fixed metrics: a letter is 16 x 17 with its axis at 9; at
    // level 2 a letter is 10 x 10 and a digit 5 x 10, both with the axis at 6.
    const BoxCase cases[] = {
        // B = max(a1/2 + a0, h1) = 12; H = B + d0
        {"x^2", {20, 21, 12}},
        // H = max(h0 + d1, a0 + h1)
        {"x_1", {21, 21, 9}},
        // W = 2a + max; H = h0 + h1 + 3a; the bar's line h0 + a
        {"a/b", {37, 18, 18}},
        {"f(x)", {17, 16 + 16 + 2 * (17 / 16 + 21 / 4), 9}},
        {"n!", {17, 25, 9}},
        {"z^*", {17, 25, 9}},
        {"abs(x)", {19, 26, 10}},
        {"sqrt(x)", {19, 8 + 5 + 16, 11}},
        // bounds at level 1 (6 x 12, axis 6): 2(F/2) + w0 + max(w1 - F/8, F/8 + w2)
        {"Integral(x):(0):(1)", {48, 42, 24}},
        // index row k = 1 (25 wide) under the sign, n above
        {"Summation(k):(1):(n)", {44, 25, 24}},
        {"PiProduct(k):(1):(n):(k)", {45, 46, 24}},
        // "lim" (27) over x -> 0, then 1/x
        {"Limit(x):(0):(1/x)", {39, 60, 18}},
        // x = 1 at level 2 (26 wide) left of the bar, x^2 after it
        {"EvaluateAt(x^2):(x=1)", {23, 68, 12}},
        // the bare operator d/dx: its d above the bar, the d of dt beside the variable below
        {"DOverDx(t)", {37, 27, 18}},
        {"Derivative(x)", {37, 28, 18}},
    };
    for (const BoxCase& c : cases) {
        SCOPED_TRACE(c.text);
        ObjPtr obj = ReadOwned(c.text);
        const Measure m = Lay(obj.get());
        EXPECT_EQ(m.height, c.expected.height);
        EXPECT_EQ(m.width, c.expected.width);
        EXPECT_EQ(m.baseline, c.expected.baseline);
    }
}

TEST_F(LayoutTest, IntegralWithoutBounds) {
    ObjPtr integral = ReadOwned("Integral(x)");
    // 2 (F/2) + the integrand + F/8
    EXPECT_EQ(Lay(integral.get()).width, 2 * 9 + LETTER_WIDTH + 2);
}

TEST_F(LayoutTest, ShortRadicandGetsPadding) {
    // At level 2 the radicand x is 10 high: m 3, e 2, x1 1; 10 + 2U + 2a' + 2m + m/2 + x1
    // and the pad of 10.
    ObjPtr shortRoot = ReadOwned("root(x):(3)");
    EXPECT_EQ(Lay(shortRoot.get(), 2).width, 10 + 2 + 4 + 6 + 1 + 1 + 10);
    // At level 0 it is 17 high: m 4, e 3, x1 0 and no pad.
    ObjPtr tallRoot = ReadOwned("root(x):(3)");
    EXPECT_EQ(Lay(tallRoot.get()).width, LETTER_WIDTH + 2 + 4 + 8 + 2);
}

TEST_F(LayoutTest, MatrixBaselineAndClamp) {
    ObjPtr odd = ReadOwned("(1,2;3,4;5,6)");
    const Measure m = Lay(odd.get());
    // Cells at level 1: 13-pixel digits, ascent 9 and descent 3, the axis a quarter font
    // size (3) above the glyph line: 6 above the axis and 6 below; the pitch adds 2U.
    const int32_t pitch = 6 + 6 + 2;
    EXPECT_EQ(m.height, 3 * pitch);
    // the middle row's axis
    EXPECT_EQ(m.baseline, pitch + 6 + 1);
    ObjPtr even = ReadOwned("(1,2;3,4)");
    EXPECT_EQ(Lay(even.get()).baseline, 2 * pitch / 2);
    // One row is a comma list.
    ObjPtr row = ReadOwned("(1,2,3)");
    Lay(row.get());
    EXPECT_EQ(ObjSizeLevel(At(row.get(), {0})), 0);

    ObjPtr huge(NewMatrixObj(2, 3000));
    for (int32_t i = 0; i < 6000; ++i) {
        SetSubObj(huge.get(), i, NewIntObj(i));
    }
    // Clamped to 16000, then the matrix's own brackets.
    EXPECT_EQ(Lay(huge.get()).width, MAX_LAYOUT_COORD + 2 * (2 * pitch / 16 + 21 / 4));
    EXPECT_EQ(Blk(At(huge.get(), {5999})).box[0], MAX_LAYOUT_COORD);
}

TEST_F(LayoutTest, SummationWithIndexOnlyShowsNoEquals) {
    ObjPtr indexOnly(NewNaryObj(OBJ_SUMMATION, 3));
    SetSubObj(indexOnly.get(), 0, NewNameObj("k"));
    const Measure m = Lay(indexOnly.get());
    // The sign (symbol font, 9) is wider than the index at level 2 (5 + 2 + 1 + 2).
    EXPECT_EQ(m.width, 10);
    EXPECT_EQ(Blk(At(indexOnly.get(), {0})).box[0], 0);
}

TEST_F(LayoutTest, CachedSubtreesAreNotMeasuredAgain) {
    ObjPtr sum = ReadOwned("a+b");
    Lay(sum.get());
    const MathObj b = At(sum.get(), {1});
    // A laid-out child is reused at the same level: its box is taken as it stands.
    Blk(b).box[2] = Blk(b).box[0] + 100;
    Blk(sum.get()).flags &= static_cast<uint8_t>(~OBJ_LAID_OUT);
    EXPECT_EQ(Lay(sum.get()).width, LETTER_WIDTH + 13 + 100);
    // At another level it is laid out afresh.
    EXPECT_EQ(Lay(sum.get(), 1).width, 2 * (6 + 2 + 1 + 2) + 2 * 2 + 6);
}

TEST_F(LayoutTest, BoxesAreRelativeToTheParent) {
    ObjPtr quotient = ReadOwned("a/(b+c)");
    Lay(quotient.get());
    const MathObj c = At(quotient.get(), {1, 1});
    GetObjBox(c);
    EXPECT_EQ(_dispMetrics[M_ABS_LEFT],
              Blk(c).box[0] + Blk(At(quotient.get(), {1})).box[0] + Blk(quotient.get()).box[0]);
    EXPECT_EQ(_dispMetrics[M_ABS_TOP] - Blk(quotient.get()).box[1],
              Blk(c).box[1] + Blk(At(quotient.get(), {1})).box[1]);
    Blk(quotient.get()).flags &= static_cast<uint8_t>(~OBJ_LAID_OUT);
    GetObjBox(c);
    EXPECT_GT(_dispMetrics[M_ABS_LEFT], _dispMetrics[M_ABS_RIGHT]);
}

TEST_F(LayoutTest, TooDeepATreeStopsWithAnError) {
    ObjPtr deep = ReadOwned("x");
    for (int32_t i = 0; i < 20000; ++i) {
        deep.reset(NewNegObj(deep.release()));
    }
    _sizeLevel = 1;
    EXPECT_EQ(test::ThrownCode([&] { ResizeObj(deep.get(), 0); }), RecursiveDefineError);
    EXPECT_EQ(Blk(deep.get()).flags & OBJ_LAID_OUT, 0);
    // The interrupted layout leaves the size level as it found it.
    EXPECT_EQ(_sizeLevel, 1);
    _sizeLevel = 0;
}

TEST_F(LayoutTest, NullAndUnknownTypesAreLogged) {
    test::expectAssertion("obj");
    SizeObj(nullptr);
    ObjPtr list(NewNaryObj(OBJ_LIST, 0));
    test::expectAssertion("UnSize");
    SizeObj(list.get());
}

} // namespace
} // namespace qv
