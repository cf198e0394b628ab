#include "display/arrow_keys.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/command_codes.h"
#include "display/invalidate.h"
#include "display/layout_fixture.h"
#include "display/layout_notebook.h"
#include "math/statement.h"
#include "math/store.h"
#include "math/theory.h"
#include "math/type_chars.h"
#include "math/types.h"
#include "notebook/graph_objects.h"
#include "notebook/notebook.h"
#include "notebook/selection.h"
#include "support/expr_text.h"

namespace qv {
namespace {

using test::ReadExpr;

SelPos Caret(int32_t k) {
    return (k << SEL_RANGE_SHIFT) | k;
}

SelPos Block(int32_t rowStart, int32_t colStart, int32_t rowEnd, int32_t colEnd) {
    return SelBlock{colStart, rowStart, colEnd, rowEnd}.pack();
}

class ArrowKeyTest : public test::LayoutTest {
protected:
    ArrowKeyTest() {
        notebook->settings = settings;
        notebook->makeCurrent();
    }
    ~ArrowKeyTest() override {
        notebook.reset();
        ClearCurrentNotebook();
    }
    ArrowKeyTest(const ArrowKeyTest&) = delete;
    ArrowKeyTest& operator=(const ArrowKeyTest&) = delete;
    ArrowKeyTest(ArrowKeyTest&&) = delete;
    ArrowKeyTest& operator=(ArrowKeyTest&&) = delete;

    // A laid-out statement row of `text`; its expression.
    MathObj statement(const std::string& text) {
        const MathObj row = NewStatementObj(ReadExpr(text));
        AppendRow(row, notebook->root);
        LayoutNotebook(*port, *notebook);
        return GetSubObj(row, 0);
    }
    // One arrow on the single entry (obj, position), as the dispatcher runs it: the entry
    // leaves the list and the command selects the result.
    static SelRec arrow(int32_t direction, MathObj obj, SelPos position) {
        UnselectAll();
        ArrowKeyCmd(CMD_ARROW_LEFT + direction, obj, position);
        SelList list;
        GetSelection(list);
        EXPECT_EQ(SelectionCount(), 1);
        return list[0];
    }

    std::unique_ptr<Notebook> notebook = std::make_unique<Notebook>();
};

constexpr int32_t LEFT = 0;
constexpr int32_t RIGHT = 1;
constexpr int32_t UP = 2;
constexpr int32_t DOWN = 3;

TEST_F(ArrowKeyTest, RightAtTheEndOfALastFactorFindsTheNextTermByItsBox) {
    const MathObj e = statement("x*y+z");
    const MathObj y = GetSubObj(GetSubObj(e, 0), 1);
    const SelRec r = arrow(RIGHT, y, Caret(1));
    EXPECT_EQ(r.obj, GetSubObj(e, 1));
    EXPECT_EQ(r.pos, Caret(0));
}

TEST_F(ArrowKeyTest, CaretsWalkThroughANameAndRangesCollapse) {
    const MathObj e = statement("abc+d");
    const MathObj abc = GetSubObj(e, 0);
    EXPECT_EQ(arrow(RIGHT, abc, Caret(1)).pos, Caret(2));
    EXPECT_EQ(arrow(LEFT, abc, Caret(1)).pos, Caret(0));
    EXPECT_EQ(arrow(RIGHT, abc, (0 << SEL_RANGE_SHIFT) | 2).pos, Caret(2));
    EXPECT_EQ(arrow(LEFT, abc, (1 << SEL_RANGE_SHIFT) | 3).pos, Caret(1));
    // At the end the caret leaves the name for the next operand.
    const SelRec out = arrow(RIGHT, abc, Caret(3));
    EXPECT_EQ(out.obj, GetSubObj(e, 1));
    EXPECT_EQ(out.pos, Caret(0));
    // And back: caret 0 of d goes to the end of abc.
    const SelRec back = arrow(LEFT, GetSubObj(e, 1), Caret(0));
    EXPECT_EQ(back.obj, abc);
    EXPECT_EQ(back.pos, Caret(3));
}

TEST_F(ArrowKeyTest, AnOperandRangeCollapsesToItsEnds) {
    const MathObj e = statement("a+b+c+d");
    EXPECT_EQ(arrow(RIGHT, e, (1 << SEL_RANGE_SHIFT) | 3).pos, (3 << SEL_RANGE_SHIFT) | 3);
    EXPECT_EQ(arrow(LEFT, e, (1 << SEL_RANGE_SHIFT) | 3).pos, (1 << SEL_RANGE_SHIFT) | 1);
    // A caret between operands moves into the operand beside it.
    const SelRec r = arrow(LEFT, e, (2 << SEL_RANGE_SHIFT) | 2);
    EXPECT_EQ(r.obj, GetSubObj(e, 1));
    EXPECT_EQ(r.pos, Caret(1));
}

TEST_F(ArrowKeyTest, ACaretInsideABracketedSumStaysInTheSum) {
    const MathObj e = statement("(a+b)*c");
    const MathObj sum = GetSubObj(e, 0);
    const SelRec r = arrow(LEFT, sum, (1 << SEL_RANGE_SHIFT) | 1);
    EXPECT_EQ(r.obj, GetSubObj(sum, 0));
    EXPECT_EQ(r.pos, Caret(1));
}

TEST_F(ArrowKeyTest, EnteringFromBeforeAndAfter) {
    const MathObj e = statement("(a+b)*c");
    const MathObj sum = GetSubObj(e, 0);
    // A bracketed sum entered from before puts the caret before its first name.
    SelRec r = arrow(RIGHT, sum, SEL_BEFORE);
    EXPECT_EQ(r.obj, GetSubObj(sum, 0));
    EXPECT_EQ(r.pos, Caret(0));
    r = arrow(LEFT, sum, SEL_AFTER);
    EXPECT_EQ(r.obj, GetSubObj(sum, 1));
    EXPECT_EQ(r.pos, Caret(1));

    const MathObj integral = statement("Integral(f):(x):(0):(1)");
    ASSERT_EQ(ObjType(integral), OBJ_INTEGRAL);
    r = arrow(RIGHT, integral, SEL_BEFORE);
    EXPECT_EQ(r.obj, GetSubObj(integral, 1));
    EXPECT_EQ(r.pos, SEL_BEFORE);
}

TEST_F(ArrowKeyTest, AWholePlaceholderStaysWhole) {
    const MathObj e = statement("a+?");
    const MathObj placeholder = GetSubObj(e, 1);
    for (const int32_t d : {LEFT, RIGHT}) {
        const SelRec r = arrow(d, placeholder, SEL_WHOLE);
        EXPECT_EQ(r.obj, placeholder);
        EXPECT_EQ(r.pos, SEL_WHOLE);
    }
}

TEST_F(ArrowKeyTest, LeftFromTheFirstNameOfARowStaysPut) {
    const MathObj e = statement("a+b");
    const SelRec r = arrow(LEFT, GetSubObj(e, 0), Caret(0));
    EXPECT_EQ(r.obj, GetSubObj(e, 0));
    EXPECT_EQ(r.pos, Caret(0));
}

TEST_F(ArrowKeyTest, UpFromADenominatorDescendsIntoTheNumerator) {
    const MathObj e = statement("(a+b)/c");
    ASSERT_EQ(ObjType(e), OBJ_QUOTIENT);
    const SelRec r = arrow(UP, GetSubObj(e, 1), SEL_WHOLE);
    const MathObj numerator = GetSubObj(e, 0);
    ASSERT_NE(r.obj, nullptr);
    EXPECT_EQ(ParentOf(r.obj), numerator);
    EXPECT_EQ(r.pos, Caret(0));
}

TEST_F(ArrowKeyTest, UpAndDownMoveBetweenRows) {
    const MathObj first = statement("a");
    const MathObj second = statement("b");
    SelRec r = arrow(DOWN, first, Caret(0));
    EXPECT_EQ(r.obj, second);
    r = arrow(UP, second, Caret(1));
    EXPECT_EQ(r.obj, first);
}

// Down from the row above a graph passes over the graph while its details are hidden and
// lands among its range lines and element rows while they are shown.
TEST_F(ArrowKeyTest, DownEntersAGraphOnlyWhenItsDetailsAreShown) {
    const MathObj first = statement("a");
    const MathObj graph = NewGraphObj(ReadExpr("0...10"), ReadExpr("0...10"));
    AppendRow(graph, notebook->root);
    const MathObj last = statement("b");
    GraphFields* fields = GraphFieldsOf(graph);
    ASSERT_NE(fields, nullptr);
    ASSERT_EQ(fields->flags & GRAPH_DETAILS_SHOWN, 0);

    SelRec r = arrow(DOWN, first, Caret(0));
    EXPECT_EQ(r.obj, last);

    fields->flags |= GRAPH_DETAILS_SHOWN;
    InvalObj(graph);
    LayoutNotebook(*port, *notebook);
    r = arrow(DOWN, first, Caret(0));
    EXPECT_EQ(GraphOf(r.obj), graph) << ObjType(r.obj);
    EXPECT_NE(r.obj, graph);
    // Further down from inside the details leaves the graph for the next row.
    for (int32_t step = 0; step < 8 && GraphOf(r.obj) == graph; ++step) {
        r = arrow(DOWN, r.obj, r.pos);
    }
    EXPECT_EQ(r.obj, last);
}

TEST_F(ArrowKeyTest, MatrixBlocksMoveAndWrap) {
    const MathObj m = statement("(a,b;c,d)");
    ASSERT_EQ(ObjType(m), OBJ_MATRIX);
    struct Case {
        const char* what;
        SelPos from;
        int32_t direction;
        SelPos to;
    };
    const std::vector<Case> cases = {
        {"down from the last row wraps to rows 0..1", Block(1, 0, 2, 1), DOWN, Block(0, 0, 1, 1)},
        {"down from the first row", Block(0, 1, 1, 2), DOWN, Block(1, 1, 2, 2)},
        {"up from the first row wraps", Block(0, 0, 1, 2), UP, Block(1, 0, 2, 2)},
        {"right past the last column wraps", Block(0, 1, 1, 2), RIGHT, Block(0, 0, 1, 1)},
        {"left before the first column wraps", Block(1, 0, 2, 1), LEFT, Block(1, 1, 2, 2)},
        {"a column line steps right", Block(0, 1, 2, 1), RIGHT, Block(0, 2, 2, 2)},
        {"a column line at the right edge leaves", Block(0, 2, 2, 2), RIGHT, SEL_AFTER},
        {"a column line at the left edge leaves", Block(0, 0, 2, 0), LEFT, SEL_BEFORE},
        {"a column line turns into a row line going down", Block(0, 1, 2, 1), DOWN,
         Block(1, 0, 1, 2)},
    };
    for (const Case& c : cases) {
        const auto r = MatrixArrow(m, c.from, static_cast<ArrowDir>(c.direction));
        ASSERT_TRUE(r.has_value()) << c.what;
        EXPECT_EQ(r->obj, m) << c.what;
        EXPECT_EQ(r->pos, c.to) << c.what;
    }
    // A row line below the last row does not wrap.
    EXPECT_FALSE(MatrixArrow(m, Block(2, 0, 2, 2), ArrowDir::DOWN).has_value());
    EXPECT_FALSE(MatrixArrow(m, Block(0, 0, 0, 2), ArrowDir::UP).has_value());
    // Entering from beside the matrix.
    const auto in = MatrixArrow(m, SEL_BEFORE, ArrowDir::RIGHT);
    ASSERT_TRUE(in.has_value());
    EXPECT_EQ(in->obj, GetSubObj(m, 0));
    const auto back = MatrixArrow(m, SEL_AFTER, ArrowDir::LEFT);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->obj, GetSubObj(m, 1));
}

// Every block and line of matrices with more rows than columns and the other way round,
// moved in every direction, stays inside the matrix's rows 0..R and columns 0..C.
TEST_F(ArrowKeyTest, MatrixMovesStayWithinTheMatrix) {
    for (const char* text : {"(a,b;c,d;e,f)", "(a,b,c;d,e,f)", "(a;b;c;d;e)"}) {
        const MathObj m = statement(text);
        const MatrixDims dims = GetMatrixDims(m);
        for (int32_t rs = 0; rs <= dims.rows; ++rs) {
            for (int32_t re = rs; re <= dims.rows; ++re) {
                for (int32_t cs = 0; cs <= dims.columns; ++cs) {
                    for (int32_t ce = cs; ce <= dims.columns; ++ce) {
                        if (re == rs && ce == cs) {
                            continue;
                        }
                        for (int32_t d = 0; d < 4; ++d) {
                            const auto r =
                                MatrixArrow(m, Block(rs, cs, re, ce), static_cast<ArrowDir>(d));
                            if (!r || r->obj != m || r->pos < 0) {
                                continue;
                            }
                            const SelBlock b = UnpackSelBlock(m, r->pos);
                            EXPECT_LE(b.colStart, b.colEnd) << text;
                            EXPECT_LE(b.colEnd, dims.columns) << text << " d " << d;
                            EXPECT_GE(b.colStart, 0) << text;
                            EXPECT_LE(b.rowStart, b.rowEnd) << text;
                            EXPECT_LE(b.rowEnd, dims.rows) << text << " d " << d;
                        }
                    }
                }
            }
        }
    }
    // Left from the top row line of a 3 x 2 matrix: R - 0 = 3 lies past column line 2.
    const MathObj tall = statement("(a,b;c,d;e,f)");
    const auto r = MatrixArrow(tall, Block(0, 0, 0, 2), ArrowDir::LEFT);
    ASSERT_TRUE(r.has_value());
    const SelBlock b = UnpackSelBlock(tall, r->pos);
    EXPECT_EQ(b.colStart, 2);
    EXPECT_EQ(b.colEnd, 2);
}

// In a piecewise definition's matrix a block stays on the matrix: on the definition itself
// the position would be read as a run of its one child. Leaving the matrix goes to the
// definition.
TEST_F(ArrowKeyTest, BlocksInAPiecewiseMatrixStayOnTheMatrix) {
    const MathObj piecewise = statement("Conditional((x^2,x<0;x,x>=0))");
    ASSERT_EQ(ObjType(piecewise), OBJ_PIECEWISE);
    const MathObj m = GetSubObj(piecewise, 0);
    ASSERT_EQ(ObjType(m), OBJ_MATRIX);
    for (int32_t d = 0; d < 4; ++d) {
        SCOPED_TRACE(d);
        const SelRec r = arrow(d, m, Block(0, 0, 1, 1));
        if (r.pos >= 0) {
            EXPECT_EQ(r.obj, m);
        }
    }
    const SelRec down = arrow(DOWN, m, Block(0, 0, 1, 1));
    EXPECT_EQ(down.obj, m);
    EXPECT_EQ(down.pos, Block(1, 0, 2, 1));
    const SelRec out = arrow(RIGHT, m, Block(0, 2, 2, 2));
    EXPECT_EQ(out.obj, piecewise);
    EXPECT_EQ(out.pos, SEL_AFTER);
}

TEST_F(ArrowKeyTest, TextCaretLengthCountsShownCharacters) {
    const MathObj e = statement("abc+12+?");
    EXPECT_EQ(TextCaretLength(GetSubObj(e, 0)), 3);
    EXPECT_EQ(TextCaretLength(GetSubObj(e, 1)), 2);
    EXPECT_EQ(TextCaretLength(GetSubObj(e, 2)), 0);
    EXPECT_EQ(TextCaretLength(e), 0);
}

} // namespace
} // namespace qv
