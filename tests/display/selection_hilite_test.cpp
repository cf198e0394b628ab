/*
 * Checks how a selection and the caret are shown, how their rectangles are measured, and what the
 * pointer says over rows and graphs. Drawing goes to a recording port that keeps each call as
 * text, so a test counts inversions and looks for the polygon of an expected box. Rows are added
 * first, then laid out once, which also empties the record; only then are objects selected, shown
 * or pointed at. Whether the highlight is shown is global state, so the fixture resets it on both
 * sides of a test.
 */
#include "display/selection_hilite.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "display/click.h"
#include "display/disp_metrics.h"
#include "display/draw.h"
#include "display/highlight.h"
#include "display/layout.h"
#include "display/layout_fixture.h"
#include "display/layout_notebook.h"
#include "display/pointer_hints.h"
#include "gen/rids.h"
#include "graph/graph_click.h"
#include "graph/graph_geometry.h"
#include "math/statement.h"
#include "math/store.h"
#include "math/theory.h"
#include "math/type_chars.h"
#include "math/types.h"
#include "notebook/graph_objects.h"
#include "notebook/notebook.h"
#include "support/expr_text.h"
#include "support/obj_box.h"
#include "support/recording_port.h"

namespace qv {
namespace {

using test::AbsBox;

using test::LayoutTest;
using test::ReadExpr;
using test::RecordingPort;

// Large enough that a point such as 1500, 1500 is inside the port and yet clear of the rows.
constexpr int32_t PORT_SIZE = 2000;

// The start of the recorded line for a zone's four corners, clockwise from the top left: 1, 2, 3,
// 4 gives "paintPolygon([(1,2) (3,2) (3,4) (1,4)]". The rest of the line is left out, so drew
// compares the shape only.
std::string Inverted(const oZone& z) {
    return "paintPolygon([(" + std::to_string(z.left) + "," + std::to_string(z.top) + ") (" +
           std::to_string(z.right) + "," + std::to_string(z.top) + ") (" + std::to_string(z.right) +
           "," + std::to_string(z.bottom) + ") (" + std::to_string(z.left) + "," +
           std::to_string(z.bottom) + ")]";
}

class HiliteTest : public LayoutTest {
protected:
    HiliteTest() {
        notebook->settings = settings;
        notebook->makeCurrent();
        SetCurPort(&recording);
        // Commands run by earlier tests leave the highlight marked shown.
        _hiliteShown = false;
    }
    // The current port points at a member of this fixture, so it is cleared before that member is
    // destroyed, along with the caret and highlight state.
    ~HiliteTest() override {
        ClearCaretSave();
        _hiliteShown = false;
        _curPort = nullptr;
        notebook.reset();
        ClearCurrentNotebook();
    }
    HiliteTest(const HiliteTest&) = delete;
    HiliteTest& operator=(const HiliteTest&) = delete;
    HiliteTest(HiliteTest&&) = delete;
    HiliteTest& operator=(HiliteTest&&) = delete;

    // Does not lay out: a test adds all its rows and then calls layout once. An indent of 1 puts
    // the row in the group of the row above it.
    MathObj addStatement(const std::string& text, uint8_t indent = 0) {
        const MathObj row = NewStatementObj(ReadExpr(text));
        AppendRow(row, notebook->root);
        Blk(row).indent = indent;
        return row;
    }
    void layout() {
        LayoutNotebook(recording, *notebook);
        // Drops what the layout itself recorded, so that the counts in a test start from zero.
        recording.clear();
    }
    size_t inversions() const {
        const auto& lines = recording.lines();
        // Searching backwards from position 0 matches only at the start of the line; the mode is
        // then looked for anywhere in it.
        return static_cast<size_t>(std::count_if(lines.begin(), lines.end(), [](const auto& l) {
            return l.rfind("paintPolygon(", 0) == 0 && l.find("invert") != std::string::npos;
        }));
    }
    bool drew(const oZone& zone) const {
        const auto& lines = recording.lines();
        return std::any_of(lines.begin(), lines.end(),
                           [&](const auto& l) { return l.rfind(Inverted(zone), 0) == 0; });
    }

    RecordingPort recording{PORT_SIZE, PORT_SIZE, test::RESOLUTION_96_DPI};
    std::unique_ptr<Notebook> notebook = std::make_unique<Notebook>();
};

TEST_F(HiliteTest, ASelectionShownTwiceIsDrawnOnceAndHiddenWhenHiddenDrawsNothing) {
    const MathObj row = addStatement("a+b");
    layout();
    // From the row to its sum, and from there to the second term, b.
    const MathObj term = GetSubObj(GetSubObj(row, 0), 1);
    SelectObj(term, SEL_WHOLE);
    ShowSelection(true);
    ShowSelection(true);
    EXPECT_EQ(inversions(), 1U);
    EXPECT_TRUE(drew(AbsBox(term)));
    ShowSelection(false);
    ShowSelection(false);
    // The second inversion takes the first away.
    EXPECT_EQ(inversions(), 2U);
}

TEST_F(HiliteTest, TheCaretBetweenTermsIsAOnePixelLineMidwayThatBlinks) {
    const MathObj row = addStatement("a+b");
    layout();
    const MathObj sum = GetSubObj(row, 0);
    // A range keeps its start above the shift and its end below it. Here both are 1, an empty
    // range, which is the caret between term 0 and term 1.
    SelectObj(sum, (1 << SEL_RANGE_SHIFT) | 1);
    ShowSelection(true);
    const oZone box = AbsBox(sum);
    const oZone a = AbsBox(GetSubObj(sum, 0));
    const oZone b = AbsBox(GetSubObj(sum, 1));
    const int32_t mid = (a.right + b.left) / 2;
    ASSERT_GT(mid, a.right);
    ASSERT_LT(mid, b.left);
    // The line ends at the middle and is one pixel wide: with a ending at 20 and b starting at 30,
    // it runs from 24 to 25.
    const oZone line{mid - 1, box.top, mid, box.bottom, 0, 0};
    ASSERT_EQ(inversions(), 1U);
    EXPECT_TRUE(drew(line));
    EXPECT_TRUE(_caretOn);
    BlinkCaret();
    EXPECT_FALSE(_caretOn);
    BlinkCaret();
    EXPECT_TRUE(_caretOn);
    // One inversion to show the caret and one for each of the two blinks.
    EXPECT_EQ(inversions(), 3U);
    // Hidden while blinked off, the caret draws nothing more.
    BlinkCaret();
    ShowSelection(false);
    // The third blink made it four and took the line away; hiding must not invert again, or the
    // line would come back.
    EXPECT_EQ(inversions(), 4U);
    EXPECT_TRUE(_caretLines.empty());
}

TEST_F(HiliteTest, ParenthesesAndGroupsWidenTheRectangle) {
    const MathObj head = addStatement("a*(b+c)");
    const MathObj child = addStatement("x", 1);
    addStatement("y");
    layout();
    const MathObj product = GetSubObj(head, 0);
    const MathObj sum = GetSubObj(product, 1);
    oZone rect;
    // The box of b+c does not include its parentheses, which belong to its place in the product;
    // the rectangle is widened by their width on both sides.
    ASSERT_TRUE(ObjHiliteRect(sum, SEL_WHOLE_2, &rect));
    const oZone box = AbsBox(sum);
    const int32_t paren = ParenWidth(product, sum);
    ASSERT_GT(paren, 0);
    EXPECT_EQ(rect.left, box.left - paren);
    EXPECT_EQ(rect.right, box.right + paren);
    ASSERT_TRUE(ObjHiliteRect(head, SEL_WHOLE, &rect));
    // Selecting the head covers its group, so the rectangle ends with the indented x and leaves
    // out y, which is back at indent 0.
    EXPECT_EQ(rect.bottom, AbsBox(child).bottom);
    // A collapsed row inside the group counts its mark.
    Blk(child).flags |= OBJ_COLLAPSED;
    ASSERT_TRUE(ObjHiliteRect(head, SEL_WHOLE, &rect));
    // The flag is set without a new layout, so the child's box is unchanged and the extra 3 comes
    // from the measuring alone.
    EXPECT_EQ(rect.bottom, AbsBox(child).bottom + 3);
}

TEST_F(HiliteTest, HitSelectionAnswersTheFirstEntryHolding) {
    const MathObj row = addStatement("a+b");
    const MathObj other = addStatement("c");
    layout();
    const MathObj sum = GetSubObj(row, 0);
    const MathObj b = GetSubObj(sum, 1);
    SelectObj(b, SEL_WHOLE);
    SelectObj(other, SEL_WHOLE);
    // The second SelectObj adds to the selection instead of replacing it.
    ASSERT_EQ(SelectionCount(), 2);
    const oZone box = AbsBox(b);
    MathObj hit = nullptr;
    oZone rect;
    // The top-left corner itself counts as inside.
    ASSERT_TRUE(HitSelection(oPoint{box.left, box.top}, &rect, &hit));
    EXPECT_EQ(hit, b);
    EXPECT_EQ(rect.right, box.right);
    const oZone otherBox = AbsBox(other);
    // A caller that does not need the rectangle or the object may pass null for it.
    ASSERT_TRUE(HitSelection(oPoint{otherBox.left + 1, otherBox.top + 1}, nullptr, &hit));
    EXPECT_EQ(hit, other);
    EXPECT_FALSE(HitSelection(oPoint{-5, -5}, nullptr, nullptr));
}

TEST_F(HiliteTest, PointerHints) {
    const MathObj row = addStatement("2+3");
    layout();
    const MathObj sum = GetSubObj(row, 0);
    const oZone two = AbsBox(GetSubObj(sum, 0));
    const oZone three = AbsBox(GetSubObj(sum, 1));
    // The middle of the gap between the two terms, where the plus sign is.
    const oPoint plus{(two.right + three.left) / 2, (two.top + two.bottom) / 2};
    const PointerHint overPlus = PointerHintAt(notebook->root, plus, PORT_SIZE, PORT_SIZE, false);
    EXPECT_EQ(overPlus.hint, rid_PlusHelpString);
    EXPECT_EQ(overPlus.shape, POINTER_STANDARD);
    // The answer holds between the two terms only.
    EXPECT_EQ(overPlus.rect.left, two.right);
    EXPECT_EQ(overPlus.rect.right, three.left);
    const oPoint inTwo{two.left + 1, two.top + 1};
    EXPECT_EQ(PointerHintAt(notebook->root, inTwo, PORT_SIZE, PORT_SIZE, false).hint,
              rid_NumHelpString);

    const oZone rowBox = AbsBox(row);
    const oPoint icon{rowBox.left + 2, rowBox.top + Blk(row).box[4]};
    const PointerHint overIcon = PointerHintAt(notebook->root, icon, PORT_SIZE, PORT_SIZE, false);
    EXPECT_EQ(overIcon.hint, rid_PropIconHelpString);
    // The icon's answer covers a square of one cell, not the whole row.
    EXPECT_EQ(overIcon.rect.right - overIcon.rect.left, _dispMetrics[M_CELL]);
    EXPECT_EQ(overIcon.rect.bottom - overIcon.rect.top, _dispMetrics[M_CELL]);

    const PointerHint outside =
        PointerHintAt(notebook->root, oPoint{1500, 1500}, PORT_SIZE, PORT_SIZE, false);
    EXPECT_EQ(outside.hint, 0);
    EXPECT_EQ(outside.shape, POINTER_STANDARD);
    // Over nothing, the answer reaches to the edge of the port.
    EXPECT_EQ(outside.rect.right, PORT_SIZE);

    // With Control over the selection: the drag pointer.
    SelectObj(row, SEL_WHOLE);
    // The last argument is the Control key. The point is the one that gave the plus hint before,
    // so the selection under it now comes first.
    const PointerHint drag = PointerHintAt(notebook->root, plus, PORT_SIZE, PORT_SIZE, true);
    EXPECT_EQ(drag.shape, POINTER_DRAG);
    EXPECT_EQ(drag.hint, rid_OutliningHelpString);
}

// Over a graph the pointer follows its frame: the move pointer over the plot area, the
// properties icon in the top-left cell, nothing right of the frame.
TEST_F(HiliteTest, PointerHintsOverAGraph) {
    const MathObj graph = NewGraphObj(ReadExpr("0...1"), ReadExpr("0...1"));
    AppendRow(graph, notebook->root);
    layout();
    (void)AbsBox(graph);
    // The geometry is worked out from the box measured just before, so the two calls keep this
    // order.
    SetGraphGeometry(graph);
    const oZone frame = _graphGeom.frame;
    const oPoint middle{(frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2};
    const PointerHint plot = PointerHintAt(notebook->root, middle, PORT_SIZE, PORT_SIZE, false);
    EXPECT_EQ(plot.shape, GRAPH_PART_PLOT);
    EXPECT_EQ(plot.hint, rid_GraphHelpString);
    // The plot area starts one cell in from the frame's left edge.
    EXPECT_EQ(plot.rect.left, frame.left + _dispMetrics[M_CELL]);
    const PointerHint icon = PointerHintAt(notebook->root, oPoint{frame.left + 1, frame.top + 1},
                                           PORT_SIZE, PORT_SIZE, false);
    EXPECT_EQ(icon.shape, POINTER_STANDARD);
    EXPECT_EQ(icon.hint, rid_PropIconHelpString);
    const oZone box = AbsBox(graph);
    // The row must be wider than the frame; otherwise the point beside it would miss the graph's
    // row too.
    ASSERT_GT(box.right, frame.right);
    // The frame's right edge is already outside it, and the empty answer starts exactly there.
    const PointerHint beside = PointerHintAt(notebook->root, oPoint{frame.right, frame.top + 1},
                                             PORT_SIZE, PORT_SIZE, false);
    EXPECT_EQ(beside.hint, 0);
    EXPECT_EQ(beside.rect.left, frame.right);
}

TEST_F(HiliteTest, ARangeInDOverDxIsMeasuredOverTheFactorsName) {
    const MathObj op = NewDerivOpObj(ReadExpr("x"), DERIV_KIND_D_OVER_DX);
    const MathObj row = addStatement("a");
    // The statement is made with a simple expression, which is replaced by the product before the
    // layout.
    SetSubObj(row, 0, NewProductObj(op, ReadExpr("fg")));
    layout();
    const MathObj product = GetSubObj(row, 0);
    const MathObj d = GetSubObj(product, 0);
    const MathObj factor = GetSubObj(product, 1);
    ASSERT_EQ(ObjType(d), OBJ_DERIV_OP);
    oZone rect;
    // The range from 1 to 2 is the second character of fg: the operator is the selected object,
    // but the positions count in the name of the factor after it.
    ASSERT_TRUE(ObjHiliteRect(d, (1 << SEL_RANGE_SHIFT) | 2, &rect));
    const oZone box = AbsBox(d);
    // The name's boundaries are distances from the operator's left edge, because the factor is
    // drawn as part of this operator.
    EXPECT_EQ(rect.left, box.left + NameBoundaryX(factor, 1));
    EXPECT_EQ(rect.right, box.left + NameBoundaryX(factor, 2));
    EXPECT_GT(rect.right, rect.left);
    EXPECT_EQ(rect.top, box.top);
    // Whole, it is its box; another kind of operator has no ranges.
    ASSERT_TRUE(ObjHiliteRect(d, SEL_WHOLE, &rect));
    EXPECT_EQ(rect, box);
    const MathObj plain = addStatement("a");
    SetSubObj(plain, 0,
              NewProductObj(NewDerivOpObj(ReadExpr("x"), DERIV_KIND_DERIVATIVE), ReadExpr("fg")));
    layout();
    // The same range on the other kind of operator is refused, even though the factor is the same.
    EXPECT_FALSE(
        ObjHiliteRect(GetSubObj(GetSubObj(plain, 0), 0), (1 << SEL_RANGE_SHIFT) | 2, &rect));
}

} // namespace
} // namespace qv
