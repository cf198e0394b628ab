/*
 * Drives presses, drags and double clicks at laid-out notebook rows and checks which object and
 * position come out. A test appends rows, lays the notebook out, derives its mouse points from the
 * resulting boxes, and then clicks. Some tests call ClickObj through the fixture's click() and
 * look at the one entry it fills in; others go through notebook->click() and look at the selection
 * list. The double click and modifier keys are global flags shared with the code under test, so
 * they have to be cleared again before the next test. A scripted view stands in for the mouse
 * where tracking has to fail midway.
 */
#include "display/click.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "base/error_codes.h"
#include "base/error_stack.h"
#include "display/disp_metrics.h"
#include "display/draw.h"
#include "display/invalidate.h"
#include "display/layout.h"
#include "display/layout_fixture.h"
#include "display/layout_notebook.h"
#include "display/notebook_view.h"
#include "display/selection_hilite.h"
#include "math/statement.h"
#include "math/store.h"
#include "math/theory.h"
#include "math/type_chars.h"
#include "notebook/graph_objects.h"
#include "notebook/notebook.h"
#include "notebook/selection.h"
#include "support/expr_text.h"
#include "support/obj_box.h"
#include "support/thrown_code.h"
#include "x11/input.h"
#include "x11/key_codes.h"

namespace qv {
namespace {

using test::AbsBox;

using test::LayoutTest;
using test::ReadExpr;

int32_t MidY(const oZone& z) {
    return (z.top + z.bottom) / 2;
}

// Boxes come from the last layout, so a point taken before a new layout may no longer lie on the
// object.
oPoint Centre(MathObj obj) {
    const oZone z = AbsBox(obj);
    return oPoint{(z.left + z.right) / 2, MidY(z)};
}

SelPos BlockPos(int32_t rowStart, int32_t colStart, int32_t rowEnd, int32_t colEnd) {
    return SelBlock{colStart, rowStart, colEnd, rowEnd}.pack();
}

// Owns a current notebook for the length of a test. Neither copying nor moving is allowed, since
// the destructor clears global state that belongs to one fixture at a time.
class ClickTestBase : public LayoutTest {
protected:
    ClickTestBase() {
        notebook->settings = settings;
        notebook->makeCurrent();
    }
    // The notebook is destroyed by hand because members otherwise go after this body, which would
    // be after ClearCurrentNotebook. Clearing the double click flag here also covers tests that
    // leave it set or stop early.
    ~ClickTestBase() override {
        _doubleClick = 0;
        notebook.reset();
        ClearCurrentNotebook();
    }
    ClickTestBase(const ClickTestBase&) = delete;
    ClickTestBase& operator=(const ClickTestBase&) = delete;
    ClickTestBase(ClickTestBase&&) = delete;
    ClickTestBase& operator=(ClickTestBase&&) = delete;

    // Appends at the end of the root, so call order is row order. A row with a larger indent than
    // the one before it belongs to that row's group, which the collapsing tests rely on. The
    // caller still has to run layout() before asking for boxes.
    MathObj addStatement(const std::string& text, uint8_t indent = 0) {
        const MathObj row = NewStatementObj(ReadExpr(text));
        AppendRow(row, notebook->root);
        Blk(row).indent = indent;
        return row;
    }
    void layout() { LayoutNotebook(*port, *notebook); }
    // Point a is where the button goes down and b where the drag ends; equal points make a plain
    // press. The result starts with a null object, so a click that selects nothing is seen as
    // null. The selection list is not consulted here; the return value of ClickObj is kept in hit.
    SelRec click(oPoint a, oPoint b, bool twice) {
        _doubleClick = twice ? 1 : 0;
        SelRec result{nullptr, 0};
        hit = ClickObj(notebook->root, a, b, &result);
        _doubleClick = 0;
        return result;
    }

    std::unique_ptr<Notebook> notebook = std::make_unique<Notebook>();
    bool hit = false;
};

// One press or drag in the expression of a statement row, and the entry it must give. The
// functions receive the laid-out expression.
struct ClickCase {
    const char* what;
    // Parsed by ReadExpr into a fresh statement row for the case.
    const char* expr;
    bool doubleClick;
    // A function rather than fixed points, because the coordinates depend on boxes that exist only
    // after layout.
    std::function<std::pair<oPoint, oPoint>(MathObj)> points;
    // Also a function, since the expected object is a node of the tree just parsed.
    std::function<SelRec(MathObj)> expected;
};

// Gives the point halfway between operands i - 1 and i, so i must run from 1 to the operand count
// less one. In a+b+c, Gap(e, 1) lies between a and b, and its number matches the insertion point
// SelRangePos(1, 1).
oPoint Gap(MathObj list, int32_t i) {
    const oZone l = AbsBox(GetSubObj(list, i - 1));
    const oZone r = AbsBox(GetSubObj(list, i));
    return oPoint{(l.right + r.left) / 2, MidY(r)};
}

std::pair<oPoint, oPoint> Press(oPoint p) {
    return {p, p};
}

// A point of a matrix's cell area away from every cell's content.
oPoint CellCorner(MathObj matrix, int32_t row, int32_t column) {
    // Halving the box gives the cell size just for a matrix of two rows and two columns of about
    // equal size. With a box 100 wide and 40 high and q = 3, cell (1, 1) gives left + 50 + 4 and
    // top + 20 + 4, a little inside the cell's top left corner.
    const oZone z = AbsBox(matrix);
    const int32_t rowHeight = (z.bottom - z.top) / 2;
    const int32_t colWidth = (z.right - z.left) / 2;
    const int32_t q = QuarterFontPx(0);
    return oPoint{z.left + column * colWidth + q + 1, z.top + row * rowHeight + q + 1};
}

// The table is built on the first call and then reused. Its functions capture nothing and get the
// expression as an argument, so it stays valid while the test replaces the notebook for each case.
const std::vector<ClickCase>& ClickCases() {
    static const std::vector<ClickCase> cases = {
        {"a press between two terms gives the insertion point between them", "a+b+c", false,
         [](MathObj e) { return Press(Gap(e, 1)); },
         [](MathObj e) {
             // Equal ends make an empty range: the caret after operand 0 and before operand 1.
             return SelRec{e, SelRangePos(1, 1)};
         }},
        {"a press on the last gap of a sum", "a+b+c", false,
         [](MathObj e) { return Press(Gap(e, 2)); },
         [](MathObj e) {
             return SelRec{e, SelRangePos(2, 2)};
         }},
        {"a drag over three terms gives their range", "a+b+c+d", false,
         [](MathObj e) {
             const oZone b = AbsBox(GetSubObj(e, 1));
             const oZone d = AbsBox(GetSubObj(e, 3));
             // One pixel inside the outer edges of b and d, so both ends of the drag fall on the
             // operands themselves.
             return std::pair{oPoint{b.left + 1, MidY(b)}, oPoint{d.right - 1, MidY(d)}};
         },
         [](MathObj e) {
             // Operands count from 0 and the end is exclusive: b is 1 and d is 3, so the range is
             // 1 to 4.
             return SelRec{e, SelRangePos(1, 4)};
         }},
        {"a press inside a term descends into it", "abc+d", false,
         [](MathObj e) { return Press(Centre(GetSubObj(e, 0))); },
         [](MathObj e) {
             const MathObj name = GetSubObj(e, 0);
             // The position below counts characters, which makes sense only if the operand is a
             // name.
             EXPECT_EQ(ObjType(name), OBJ_NAME);
             // the middle character boundary of three
             return SelRec{name, SelRangePos(2, 2)};
         }},
        {"a press at the left parenthesis selects before the factor", "a*(b+c)", false,
         [](MathObj e) {
             const MathObj sum = GetSubObj(e, 1);
             const oZone z = AbsBox(sum);
             // The sum's box leaves out its parentheses. The left one begins ParenWidth to the
             // left of the box, and one pixel further in is at its outer edge.
             return Press(oPoint{z.left - ParenWidth(e, sum) + 1, MidY(z)});
         },
         [](MathObj e) {
             return SelRec{GetSubObj(e, 1), SEL_BEFORE};
         }},
        {"a press at the right parenthesis selects after the factor", "a*(b+c)", false,
         [](MathObj e) {
             const MathObj sum = GetSubObj(e, 1);
             const oZone z = AbsBox(sum);
             // Mirrors the left side: the right parenthesis ends ParenWidth beyond the box, and
             // the point is one pixel short of that.
             return Press(oPoint{z.right + ParenWidth(e, sum) - 1, MidY(z)});
         },
         [](MathObj e) {
             return SelRec{GetSubObj(e, 1), SEL_AFTER};
         }},
        {"elsewhere over the parentheses selects the factor with them", "a*(b+c)", false,
         [](MathObj e) {
             const MathObj sum = GetSubObj(e, 1);
             const oZone z = AbsBox(sum);
             // Starts from the same outer edge as the SEL_BEFORE case but goes three units in,
             // past the strip that means before the factor.
             return Press(oPoint{z.left - ParenWidth(e, sum) + 3 * _dispMetrics[M_UNIT], MidY(z)});
         },
         [](MathObj e) {
             return SelRec{GetSubObj(e, 1), SEL_WHOLE_2};
         }},
        {"a double click inside a name selects the name", "abc+d", true,
         [](MathObj e) { return Press(Centre(GetSubObj(e, 0))); },
         [](MathObj e) {
             // The same point with a single press gives the caret at 2 within the name.
             return SelRec{GetSubObj(e, 0), SEL_WHOLE};
         }},
        {"a double click inside a number selects the number", "12345*x", true,
         [](MathObj e) { return Press(Centre(GetSubObj(e, 0))); },
         [](MathObj e) {
             return SelRec{GetSubObj(e, 0), SEL_WHOLE};
         }},
        {"a double click on a sum's operator selects the sum", "a+b", true,
         [](MathObj e) { return Press(Gap(e, 1)); },
         [](MathObj e) {
             // A single press on this gap would give an insertion point; the double click takes
             // the list that owns the gap.
             return SelRec{e, SEL_WHOLE};
         }},
        {"a double click on the minus of a negated term selects the sum", "a-b", true,
         [](MathObj e) {
             const MathObj neg = GetSubObj(e, 1);
             const oZone z = AbsBox(neg);
             // a-b is a sum whose second operand is a negation, and the negation's box begins at
             // the minus sign.
             return Press(oPoint{z.left + 1, MidY(z)});
         },
         [](MathObj e) {
             return SelRec{e, SEL_WHOLE};
         }},
        {"a press inside a matrix cell's content selects within it", "(abc,b;c,d)", false,
         [](MathObj e) { return Press(Centre(GetSubObj(e, 0))); },
         [](MathObj e) {
             // Child 0 of the matrix is the cell in row 0, column 0. The entry is on the name in
             // it, not on the matrix.
             return SelRec{GetSubObj(e, 0), SelRangePos(2, 2)};
         }},
        {"a press in a cell's empty area selects that cell's block", "(abc,b;c,d)", false,
         [](MathObj e) { return Press(CellCorner(e, 1, 1)); },
         [](MathObj e) {
             // Ends are exclusive, so rows 1..2 and columns 1..2 are the single lower right cell.
             return SelRec{e, BlockPos(1, 1, 2, 2)};
         }},
        {"a press on a column line selects the gap over all rows", "(abc,b;c,d)", false,
         [](MathObj e) {
             const oZone z = AbsBox(e);
             return Press(oPoint{z.left + (z.right - z.left) / 2, z.top + 2});
         },
         [](MathObj e) {
             // Start and end column are both 1, which makes the block a line without width, while
             // rows 0..2 span the whole matrix.
             return SelRec{e, BlockPos(0, 1, 2, 1)};
         }},
        {"a double click in a matrix outside its cells selects the matrix", "(abc,b;c,d)", true,
         [](MathObj e) { return Press(CellCorner(e, 1, 1)); },
         [](MathObj e) {
             // The point is the one that selects a single cell's block on a plain press.
             return SelRec{e, SEL_WHOLE};
         }},
        {"a press in a row's left margin selects the row", "a+b", false,
         [](MathObj e) {
             const oZone row = AbsBox(ParentOf(e));
             return Press(oPoint{row.left + 2, MidY(row)});
         },
         [](MathObj e) {
             return SelRec{ParentOf(e), SEL_WHOLE};
         }},
        {"a press right of the expression reaches its nearest edge", "a+b", false,
         [](MathObj e) {
             const oZone row = AbsBox(ParentOf(e));
             return Press(oPoint{row.right - 1, MidY(AbsBox(e))});
         },
         [](MathObj e) {
             // The nearest edge is the right end of b, operand 1: the caret after its one
             // character.
             return SelRec{GetSubObj(e, 1), SelRangePos(1, 1)};
         }},
    };
    return cases;
}

class ClickListTest : public ClickTestBase {
protected:
    ClickListTest() = default;
};

// Points and expected entry are both worked out from the laid-out tree before the click. The trace
// names the failing case.
TEST_F(ClickListTest, EachPressGivesItsEntry) {
    for (const ClickCase& c : ClickCases()) {
        SCOPED_TRACE(c.what);
        // Assigning destroys the previous case's notebook, which was the current one. The new one
        // needs the settings and has to be made current before rows are built, as in the fixture's
        // constructor.
        notebook = std::make_unique<Notebook>();
        notebook->settings = settings;
        notebook->makeCurrent();
        const MathObj row = addStatement(c.expr);
        layout();
        const MathObj expr = GetSubObj(row, 0);
        const auto [a, b] = c.points(expr);
        const SelRec expected = c.expected(expr);
        const SelRec got = click(a, b, c.doubleClick);
        EXPECT_TRUE(hit);
        EXPECT_EQ(got.obj, expected.obj);
        EXPECT_EQ(got.pos, expected.pos) << std::hex << got.pos << " vs " << expected.pos;
        // The walk leaves the current box at zero, where it started.
        EXPECT_EQ(_dispMetrics[M_ABS_LEFT], 0);
    }
}

TEST_F(ClickListTest, ACollapsedExpressionSelectsWholeAndAHiddenRowIsNeverHit) {
    const MathObj head = addStatement("x/y");
    const MathObj under = addStatement("a+b", 1);
    layout();
    const oPoint inUnder = Centre(GetSubObj(under, 0));
    // Before collapsing, the point does reach the sum, so the later check that it no longer does
    // means something.
    EXPECT_EQ(click(inUnder, inUnder, false).obj, GetSubObj(under, 0));

    const MathObj quotient = GetSubObj(head, 0);
    // The flag on the quotient makes it select as a whole; the one on the row hides the indented
    // row under it.
    Blk(quotient).flags |= OBJ_COLLAPSED;
    Blk(head).flags |= OBJ_COLLAPSED;
    // Flags changed directly do not tell the layout anything, so the row is invalidated before the
    // notebook is laid out again.
    InvalObj(head);
    layout();
    // Stops here if layout has not hidden the row, as the two checks after it would then prove
    // nothing about hidden rows.
    ASSERT_NE(Blk(under).flags & OBJ_HIDDEN, 0);
    const SelRec there = click(inUnder, inUnder, false);
    EXPECT_NE(there.obj, GetSubObj(under, 0));
    EXPECT_NE(there.obj, under);
    // Taken after the second layout, because collapsing can change the quotient's box.
    const oPoint inQuotient = Centre(quotient);
    const SelRec whole = click(inQuotient, inQuotient, false);
    EXPECT_EQ(whole.obj, quotient);
    EXPECT_EQ(whole.pos, SEL_WHOLE);
}

TEST_F(ClickListTest, ADoubleClickInTheMarginCollapsesAndExpandsTheGroup) {
    const MathObj head = addStatement("x");
    addStatement("y", 1);
    const MathObj lone = addStatement("z");
    layout();
    const oZone box = AbsBox(head);
    const oPoint margin{box.left + 2, MidY(box)};
    const SelRec first = click(margin, margin, true);
    // The double click works on the group instead of selecting, so the entry stays null.
    EXPECT_EQ(first.obj, nullptr);
    EXPECT_NE(Blk(head).flags & OBJ_COLLAPSED, 0);
    EXPECT_TRUE(notebook->changed);
    // The click only changes the flag; the next click must meet boxes that agree with it. The
    // margin point can be reused because head is the first row.
    layout();
    click(margin, margin, true);
    EXPECT_EQ(Blk(head).flags & OBJ_COLLAPSED, 0);
    // A row without a group selects.
    layout();
    const oZone loneBox = AbsBox(lone);
    const oPoint loneMargin{loneBox.left + 2, MidY(loneBox)};
    const SelRec selected = click(loneMargin, loneMargin, true);
    EXPECT_EQ(selected.obj, lone);
    EXPECT_EQ(Blk(lone).flags & OBJ_COLLAPSED, 0);
}

TEST_F(ClickListTest, ClickingASelectedObjectKeepsItAloneAndWithShiftDeselectsIt) {
    const MathObj row = addStatement("a+b");
    const MathObj other = addStatement("c");
    layout();
    const MathObj a = GetSubObj(GetSubObj(row, 0), 0);
    const MathObj c = GetSubObj(other, 0);
    const oZone aBox = AbsBox(a);
    const oPoint onA{aBox.left + 1, (aBox.top + aBox.bottom) / 2};
    // Double clicks select whole names.
    _doubleClick = 1;
    notebook->click(onA);
    ASSERT_EQ(SelectionCount(), 1);
    EXPECT_EQ(CurrentSelList()[0].obj, a);
    // Clicking the object again must neither remove it nor list it twice.
    notebook->click(onA);
    EXPECT_EQ(SelectionCount(), 1);
    EXPECT_EQ(CurrentSelList()[0].obj, a);
    // Shift adds another object, and takes a selected one away again.
    _shiftKeyDown = 1;
    const oZone cBox = AbsBox(c);
    const oPoint onC{cBox.left + 1, (cBox.top + cBox.bottom) / 2};
    _doubleClick = 0;
    // With Shift held the list goes from a to a, c on the first click and back to a on the second.
    notebook->click(onC);
    notebook->click(onC);
    EXPECT_EQ(SelectionCount(), 1);
    EXPECT_EQ(CurrentSelList()[0].obj, a);
    _doubleClick = 1;
    notebook->click(onC);
    EXPECT_EQ(SelectionCount(), 1) << "a Shift double click toggles twice";
    _doubleClick = 0;
    // A single Shift click adds c once more. New entries go to the end, so c is at index 1.
    notebook->click(onC);
    _shiftKeyDown = 0;
    EXPECT_EQ(SelectionCount(), 2);
    EXPECT_EQ(CurrentSelList()[1].obj, c);
    // Without Shift a click starts afresh.
    notebook->click(onC);
    EXPECT_EQ(SelectionCount(), 1);
    EXPECT_EQ(CurrentSelList()[0].obj, c);
}

// Resets the modifier keys a test holds down, also when it fails midway.
struct HeldKeys {
    // Sets both flags outright, so passing false also releases a key held before.
    HeldKeys(bool control, bool alt) {
        _controlKeyDown = control ? 1 : 0;
        _optionKeyDown = alt ? 1 : 0;
    }
    ~HeldKeys() {
        _controlKeyDown = 0;
        _optionKeyDown = 0;
    }
    // A copy would release the keys when it is destroyed, while the first holder still counts on
    // them.
    HeldKeys(const HeldKeys&) = delete;
    HeldKeys& operator=(const HeldKeys&) = delete;
    HeldKeys(HeldKeys&&) = delete;
    HeldKeys& operator=(HeldKeys&&) = delete;
};

// The three equal names sit at different depths: x directly in the sum, x in the product x*y, and
// x as the right side of the relation. Pressing the middle one has to find the other two in both
// directions.
TEST_F(ClickListTest, ControlAltSelectsEveryEqualObjectOfTheRow) {
    const MathObj row = addStatement("x+x*y=x");
    const MathObj other = addStatement("x");
    layout();
    const MathObj relation = GetSubObj(row, 0);
    const MathObj sum = GetSubObj(relation, 0);
    const MathObj first = GetSubObj(sum, 0);
    const MathObj second = GetSubObj(GetSubObj(sum, 1), 0);
    const MathObj third = GetSubObj(relation, 1);
    _doubleClick = 1;
    // Has to be a named object: a temporary would release the keys before the click.
    const HeldKeys keys(true, true);
    notebook->click(Centre(second));
    // An assertion, not an expectation, because the loop indexes three entries.
    ASSERT_EQ(SelectionCount(), 3);
    std::vector<MathObj> selected;
    for (int32_t i = 0; i < 3; ++i) {
        selected.push_back(CurrentSelList()[i].obj);
        EXPECT_EQ(CurrentSelList()[i].pos, SEL_WHOLE);
    }
    EXPECT_NE(std::find(selected.begin(), selected.end(), first), selected.end());
    EXPECT_NE(std::find(selected.begin(), selected.end(), second), selected.end());
    EXPECT_NE(std::find(selected.begin(), selected.end(), third), selected.end());
    // The x of another row stays out.
    EXPECT_EQ(std::find(selected.begin(), selected.end(), GetSubObj(other, 0)), selected.end());
}

TEST_F(ClickListTest, AControlPressOnTheHighlightChangesNothing) {
    const MathObj row = addStatement("a+b");
    layout();
    const MathObj a = GetSubObj(GetSubObj(row, 0), 0);
    const MathObj b = GetSubObj(GetSubObj(row, 0), 1);
    // Selects without the mouse, so the click below is the sole mouse action tested.
    SelectObj(a, SEL_WHOLE);
    SelectObj(b, SEL_WHOLE);
    const HeldKeys keys(true, false);
    // A plain press would leave a alone selected.
    notebook->click(Centre(a));
    ASSERT_EQ(SelectionCount(), 2);
    EXPECT_EQ(CurrentSelList()[0].obj, a);
    EXPECT_EQ(CurrentSelList()[1].obj, b);
}

TEST_F(ClickListTest, TheSelectionRegionHoldsEveryEntrysRectangle) {
    const MathObj row = addStatement("a+b");
    const MathObj other = addStatement("c");
    layout();
    const MathObj sum = GetSubObj(row, 0);
    const std::vector<MathObj> entries{GetSubObj(sum, 0), GetSubObj(sum, 1), GetSubObj(other, 0)};
    for (const MathObj e : entries) {
        SelectObj(e, SEL_WHOLE);
    }
    RegionPtr region = SelectionRegion();
    ASSERT_NE(region, nullptr);
    // One rectangle per entry: the neighbours a and b are not merged into one.
    EXPECT_EQ(region->rects.size(), 3U);
    for (const MathObj e : entries) {
        const oZone box = AbsBox(e);
        EXPECT_NE(std::find(region->rects.begin(), region->rects.end(), box), region->rects.end());
    }
    UnselectAll();
    // With nothing selected the region still exists and is merely empty; the line reads through
    // the pointer without a null check.
    EXPECT_TRUE(SelectionRegion()->rects.empty());
}

// A view whose mouse is scripted: it reports moves to the given points, then the tracking is
// abandoned by an error. Inversions are counted as the view records them.
class AbandonedView final : public NotebookView {
public:
    explicit AbandonedView(std::vector<oPoint> moves)
        : moves(std::move(moves)) {
        // The scale is derived from the resolution, so the resolution is set first.
        resolution = test::RESOLUTION_96_DPI;
        scale = oScaleForResolution(resolution);
        bounds = oZone{0, 0, 2000, 2000, 0, 0};
    }
    // Plays the moves in order and then throws without calling the end callback, so the caller has
    // to clean up through the exception path.
    int32_t trackDrag(const DragCallback& move, const DragEndCallback& /*end*/,
                      const DragCallback& /*feedback*/) override {
        for (const oPoint p : moves) {
            move(p);
        }
        xThrowError(oUserInterruptError);
    }
    void paintPolygon(std::span<const oPoint> points, const oColor* /*fill*/, TransferMode mode,
                      int32_t /*lineWidth*/, int32_t /*shape*/) override {
        // Counts inversions alone, and drops empty polygons because points[0] is read below.
        if (mode != TransferMode::TM_INVERT || points.empty()) {
            return;
        }
        ++inversions;
        // Inverting the same area twice takes it away.
        const auto same = std::find(shown.begin(), shown.end(), points[0]);
        if (same != shown.end()) {
            shown.erase(same);
        } else {
            shown.push_back(points[0]);
        }
    }
    std::vector<oPoint> moves;
    // Kept apart from shown: an empty shown list could also mean that nothing was ever inverted,
    // and the count tells the two apart.
    int32_t inversions = 0;
    // The top left corners of the areas inverted now.
    std::vector<oPoint> shown;
};

TEST_F(ClickListTest, AnAbandonedTrackLeavesNoHighlight) {
    const MathObj row = addStatement("a+b");
    layout();
    const MathObj a = GetSubObj(GetSubObj(row, 0), 0);
    const MathObj b = GetSubObj(GetSubObj(row, 0), 1);
    AbandonedView view({Centre(b)});
    // The view is a local object, so the global pointers have to be put back before it goes out of
    // scope.
    NotebookView* const previous = _notebookPort;
    oGraphPort* const previousPort = _curPort;
    _notebookPort = &view;
    // Pressed on a, dragged over b (the run a..b is shown), then the tracking fails: what was
    // shown while the button was held goes with the tracking.
    EXPECT_EQ(test::ThrownCode([this, a] { notebook->click(Centre(a)); }), oUserInterruptError);
    _notebookPort = previous;
    _curPort = previousPort;
    // Brings the shared metrics back to the fixture's port after the click worked with another
    // view.
    SetDispMetrics(*port);
    // One inversion shows the run a..b and a second over the same area takes it away.
    EXPECT_EQ(view.inversions, 2);
    EXPECT_TRUE(view.shown.empty());
    EXPECT_TRUE(_caretLines.empty());
    // The click failed before it could enter anything in the selection list.
    EXPECT_EQ(SelectionCount(), 0);
}

} // namespace
} // namespace qv

namespace qv {
namespace {

// With a graph's details shown, a press on an element row under the frame selects that row;
// the graph's top-left cell selects the graph, and a press elsewhere in its frame (which goes
// to the graph's own controls) selects nothing.
TEST_F(ClickListTest, APressOnAGraphsElementRowSelectsIt) {
    const MathObj graph = NewGraphObj(ReadExpr("-3...3"), ReadExpr("0...9"));
    AppendRow(graph, notebook->root);
    const MathObj curve = NewLineElem(ReadExpr("(x,x^2)"), ReadExpr("x=-3...3"), 5);
    // The curve becomes a child of the graph, not a row of the root.
    AppendRow(curve, graph);
    // Set before layout, so that the element row gets a place under the frame.
    GraphFieldsOf(graph)->flags |= GRAPH_DETAILS_SHOWN;
    layout();
    const oZone row = AbsBox(curve);
    // A row without height would mean the details were not laid out, and the point below would
    // test nothing.
    ASSERT_GT(row.bottom, row.top);
    const oPoint onRow{row.left + 2, MidY(row)};
    EXPECT_EQ(click(onRow, onRow, false).obj, curve);
    const oZone frame = AbsBox(graph);
    const oPoint corner{frame.left + 2, frame.top + 2};
    EXPECT_EQ(click(corner, corner, false).obj, graph);
    const oPoint inFrame{frame.left + 40, frame.top + 40};
    // Null is the value click() starts with, so it shows that no entry was written for this point.
    EXPECT_EQ(click(inFrame, inFrame, false).obj, nullptr);
}

} // namespace
} // namespace qv
