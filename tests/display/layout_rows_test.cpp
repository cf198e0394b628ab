#include <memory>
#include <utility>

#include <gtest/gtest.h>

#include "base/error_codes.h"
#include "display/decl_name_size.h"
#include "display/disp_metrics.h"
#include "display/invalidate.h"
#include "display/layout.h"
#include "display/layout_fixture.h"
#include "display/layout_notebook.h"
#include "math/conclusions.h"
#include "math/declarations.h"
#include "math/numbers.h"
#include "math/statement.h"
#include "math/steps.h"
#include "math/store.h"
#include "math/theory.h"
#include "math/type_chars.h"
#include "math/types.h"
#include "notebook/notebook.h"
#include "support/expr_text.h"
#include "support/math_dump.h"

namespace qv {
namespace {

using test::LayoutTest;
using test::ObjPtr;
using test::ReadExpr;
using test::VAR_FONTS;

// Statement rows at 96 dpi: cell 16, half cell 8, pen 1. The expression x is 16 wide, 17
// high with its axis 9 below its top.
constexpr int32_t X_ROW_HEIGHT = (1 + 8) + (1 + 9);
constexpr int32_t X_ROW_WIDTH = 16 + 16 + 18;

class RowLayoutTest : public LayoutTest {
protected:
    RowLayoutTest() {
        const NotebookSettings fonts = settings;
        notebook->settings = fonts;
    }
    ~RowLayoutTest() override = default;
    RowLayoutTest(const RowLayoutTest&) = delete;
    RowLayoutTest& operator=(const RowLayoutTest&) = delete;
    RowLayoutTest(RowLayoutTest&&) = delete;
    RowLayoutTest& operator=(RowLayoutTest&&) = delete;

    MathObj addStatement(const char* text, uint8_t indent = 0) {
        const MathObj row = NewStatementObj(ReadExpr(text));
        AppendRow(row, notebook->root);
        Blk(row).indent = indent;
        return row;
    }
    void layout() { LayoutNotebook(*port, *notebook); }

    std::unique_ptr<Notebook> notebook = std::make_unique<Notebook>();
};

TEST_F(RowLayoutTest, StatementRowAroundItsExpression) {
    const MathObj row = addStatement("x");
    layout();
    EXPECT_EQ(Blk(row).box[3] - Blk(row).box[1], X_ROW_HEIGHT);
    EXPECT_EQ(Blk(row).box[2] - Blk(row).box[0], X_ROW_WIDTH);
    EXPECT_EQ(Blk(row).box[4], 1 + 9);
    const MathObj expr = GetSubObj(row, 0);
    // one cell and a quarter font size in; its axis on the row's
    EXPECT_EQ(Blk(expr).box[0], 16 + 4);
    EXPECT_EQ(Blk(expr).box[1], 1);
    // The root is moved by half the port's base size.
    EXPECT_EQ(Blk(notebook->root).box[0], 10);
    EXPECT_EQ(Blk(notebook->root).box[1], 10);
}

TEST_F(RowLayoutTest, RowsStackWithIndentsAndContinuations) {
    const MathObj first = addStatement("x");
    const MathObj indented = addStatement("x", 2);
    const MathObj beside = addStatement("x/y", ROW_CONTINUES);
    const MathObj last = addStatement("x");
    layout();
    EXPECT_EQ(Blk(first).box[1], 0);
    EXPECT_EQ(Blk(indented).box[0], 2 * 16);
    EXPECT_EQ(Blk(indented).box[1], X_ROW_HEIGHT);
    // A continuation goes to the right on the same line, which grows to its height.
    EXPECT_EQ(Blk(beside).box[0], 2 * 16 + X_ROW_WIDTH);
    EXPECT_EQ(Blk(beside).box[1], X_ROW_HEIGHT);
    EXPECT_EQ(Blk(last).box[1], X_ROW_HEIGHT + Blk(beside).box[3] - Blk(beside).box[1]);
    const ObjBlock& root = Blk(notebook->root);
    EXPECT_EQ(root.box[2] - root.box[0],
              2 * 16 + X_ROW_WIDTH + Blk(beside).box[2] - Blk(beside).box[0]);
    EXPECT_EQ(root.box[3] - root.box[1], Blk(last).box[3]);
    EXPECT_EQ(root.box[4], 8);
}

TEST_F(RowLayoutTest, RowsUnderACollapsedRowAreHidden) {
    const MathObj head = addStatement("x");
    const MathObj hidden = addStatement("x", 1);
    const MathObj besideHidden = addStatement("x", ROW_CONTINUES);
    const MathObj next = addStatement("x");
    Blk(head).flags |= OBJ_COLLAPSED;
    layout();
    EXPECT_NE(Blk(hidden).flags & OBJ_HIDDEN, 0);
    EXPECT_EQ(Blk(hidden).flags & OBJ_LAID_OUT, 0);
    EXPECT_NE(Blk(besideHidden).flags & OBJ_HIDDEN, 0);
    // The collapsed row's line keeps 3 pixels for its mark.
    EXPECT_EQ(Blk(next).box[1], X_ROW_HEIGHT + 3);
    Blk(head).flags &= static_cast<uint8_t>(~OBJ_COLLAPSED);
    InvalObj(head);
    layout();
    EXPECT_EQ(Blk(hidden).flags & OBJ_HIDDEN, 0);
    EXPECT_EQ(Blk(next).box[1], 2 * X_ROW_HEIGHT);
}

TEST_F(RowLayoutTest, OnlyTheChangedRowIsLaidOutAgain) {
    const MathObj untouched = addStatement("a+b");
    const MathObj edited = addStatement("x");
    layout();
    // A mark no layout would leave: if the untouched row were measured again, its
    // expression's box would be recomputed.
    const MathObj sum = GetSubObj(untouched, 0);
    Blk(sum).box[2] += 1000;
    SetSubObj(edited, 0, ReadExpr("x+y+z"));
    InvalObj(GetSubObj(edited, 0));
    layout();
    EXPECT_EQ(Blk(sum).box[2] - Blk(sum).box[0], 2 * 16 + 13 + 1000);
    EXPECT_NE(Blk(GetSubObj(edited, 0)).flags & OBJ_LAID_OUT, 0);
    EXPECT_EQ(Blk(edited).box[2] - Blk(edited).box[0], 16 + (3 * 16 + 2 * 13) + 18);
}

TEST_F(RowLayoutTest, AnotherResolutionOrFontSizeStartsAfresh) {
    const MathObj row = addStatement("x");
    layout();
    // 14 points at 72 dots per inch (scale 15): F(0) = 13.
    const std::unique_ptr<oMeasurePort> print = oNewMeasurePort(15, false);
    metrics.setSize(VAR_FONTS[0], 13);
    LayoutNotebook(*print, *notebook);
    const MathObj expr = GetSubObj(row, 0);
    EXPECT_EQ(Blk(expr).box[2] - Blk(expr).box[0], 6 + 2 * 1 + 1 + 2);
    notebook->settings.mainSize = 20;
    LayoutNotebook(*print, *notebook);
    EXPECT_EQ(_dispMetrics[M_FONT], 20 * 15 / 16);
    EXPECT_NE(Blk(expr).flags & OBJ_LAID_OUT, 0);
    metrics.setSize(VAR_FONTS[0], 18);
}

TEST_F(RowLayoutTest, ConclusionsShowTheirStepRelationAndRoomForErrors) {
    const MathObj row = addStatement("x=1");
    txconc(row, nullptr);
    layout();
    const int32_t plain = Blk(row).box[BOX_RIGHT] - Blk(row).box[BOX_LEFT];
    // A row-reduction step shows an arrow (symbol font, 9 + 1) instead of "=" (9).
    std::unique_ptr<StepNode> step = NewStepNode(STEP_ROW_REDUCE, 0, 0, {});
    step->resultMark = STEP_MARK_ROW_REDUCE;
    AppendStep(row, std::move(step));
    InvalObj(GetSubObj(row, 0));
    layout();
    EXPECT_EQ(Blk(row).box[BOX_RIGHT] - Blk(row).box[BOX_LEFT], plain + 1);
    // A failed conclusion keeps 30 level-1 font sizes for its message, four lines high.
    StatementFields(row).error = CascadingErrorError;
    InvalObj(row);
    layout();
    EXPECT_EQ(Blk(row).box[BOX_RIGHT] - Blk(row).box[BOX_LEFT], plain + 1 + 30 * 13);
    // line height of the 13-pixel font: ascent 9 + descent 3
    EXPECT_EQ(Blk(row).box[BOX_BOTTOM] - Blk(row).box[BOX_TOP], 4 * (9 + 3));
}

TEST_F(RowLayoutTest, PageBreakAndSubTheory) {
    const MathObj pageBreak = NewBlankRowObj();
    AppendRow(pageBreak, notebook->root);
    const MathObj theory = NewSubTheoryObj();
    AppendRow(theory, notebook->root);
    AppendRow(NewStatementObj(ReadExpr("x")), theory);
    layout();
    EXPECT_EQ(Blk(pageBreak).box[3] - Blk(pageBreak).box[1], 16 + 2);
    EXPECT_EQ(Blk(pageBreak).box[2] - Blk(pageBreak).box[0], 16 + 2);
    // The rows start a quarter font size and a pen in; the width rounds up to 32s.
    EXPECT_EQ(Blk(theory).box[2] - Blk(theory).box[0], (4 + 1 + X_ROW_WIDTH + 34) / 32 * 32);
    EXPECT_EQ(Blk(theory).box[3] - Blk(theory).box[1], 4 + 4 + X_ROW_HEIGHT);
}

TEST_F(RowLayoutTest, FramedSubTheoriesIndentTheirFirstRows) {
    notebook->settings.showIcons = SHOW_ICONS_ALWAYS;
    const MathObj theory = NewSubTheoryObj();
    AppendRow(theory, notebook->root);
    const MathObj row = NewStatementObj(ReadExpr("x"));
    AppendRow(row, theory);
    layout();
    EXPECT_EQ(Blk(row).box[0], 4 + 1 + 16 + 2);
}

TEST_F(LayoutTest, DeclaredNamesAreMeasuredWhenDeclared) {
    ObjPtr decl(NewDeclObj(NewNameObj("x"), CLASS_VARIABLE));
    const DeclPayload& fields = DeclFields(decl.get());
    ASSERT_EQ(fields.sizesValid, 1);
    // level 0: 16 wide, 17 high, axis 9; level 2 (11-pixel fonts): 5 + 2 + 1 + 2 wide,
    // 8 + 2 high, axis 8 - 2
    const std::array<uint16_t, 3> level0 = {17, 16, 9};
    const std::array<uint16_t, 3> level2 = {10, 10, 6};
    EXPECT_EQ(fields.nameSizes[0], level0);
    EXPECT_EQ(fields.nameSizes[2], level2);
    EXPECT_EQ(fields.nameSizes[3], level2);
    ObjPtr var(NewVarObj(decl.get()));
    ResizeObj(var.get(), 2);
    EXPECT_EQ(LastMeasure().width, 10);
    // A placeholder name is not measured.
    ObjPtr blank(NewDeclObj(NewPlaceholderObj(), CLASS_VARIABLE));
    EXPECT_EQ(DeclFields(blank.get()).sizesValid, 0);
}

TEST_F(LayoutTest, DeclarationRowIsASentenceAroundItsName) {
    // "&4i &2t is declared as &1p &3p": the row's icon U in from the row's left, a space at
    // 6 a character, then the name.
    ObjPtr decl(NewDeclObj(NewNameObj("x"), CLASS_VARIABLE));
    ResizeObj(decl.get(), 0);
    const Measure row = LastMeasure();
    const MathObj name = GetSubObj(decl.get(), 0);
    const int32_t cell = _dispMetrics[M_CELL];
    EXPECT_EQ(Blk(name).box[0], 1 + cell + 6);
    // 16 for x, then " is declared as " at 6 a character, then the two fields.
    EXPECT_GT(row.width, 1 + cell + 6 + 16 + 16 * 6);
    EXPECT_GE(row.height, 1 + 17);
}

TEST_F(LayoutTest, MeasuringANameKeepsTheLayoutInProgress) {
    ObjPtr decl(NewDeclObj(NewNameObj("x"), CLASS_VARIABLE));
    DeclFields(decl.get()).sizesValid = 0;
    _sizeLevel = 1;
    _dispMetrics[M_PAREN_STYLE] = 2;
    _dispMetrics[M_WIDTH] = 77;
    MeasureDeclName(decl.get(), nullptr);
    EXPECT_EQ(_sizeLevel, 1);
    EXPECT_EQ(_dispMetrics[M_PAREN_STYLE], 2);
    EXPECT_EQ(_dispMetrics[M_WIDTH], 77);
    EXPECT_EQ(_drawPane, port.get());
    _sizeLevel = 0;
}

} // namespace
} // namespace qv
