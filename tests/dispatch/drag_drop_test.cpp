/*
 * Drives dragging and dropping in a notebook through GoogleTest, without a real display: rows are
 * laid out with fixed font metrics on a port that records its drawing. A test adds statements,
 * lays them out, selects an object, then asks about a point or drops there, and checks the
 * resulting rows, steps, selection and undo. Points are worked out from the boxes of the last
 * layout, so a layout has to follow a change of rows before new boxes are read. The handlers work
 * on global flags, regions and a current port, which the fixture sets up and its destructor
 * resets. A derived fixture edits a source row after the drop and runs the idle recomputation, to
 * check that the recorded step gives the matching new conclusion.
 */
#include "dispatch/drag_drop.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "commands/take.h"
#include "display/disp_metrics.h"
#include "display/draw.h"
#include "display/highlight.h"
#include "display/layout_fixture.h"
#include "display/layout_notebook.h"
#include "display/selection_hilite.h"
#include "math/algebra_fixture.h"
#include "math/conclusions.h"
#include "math/integration.h"
#include "math/isolate.h"
#include "math/knowledge.h"
#include "math/manip_fixture.h"
#include "math/rederive.h"
#include "math/statement.h"
#include "math/steps.h"
#include "math/store.h"
#include "math/type_chars.h"
#include "notebook/notebook.h"
#include "notebook/outline.h"
#include "notebook/selection.h"
#include "notebook/undo.h"
#include "support/math_dump.h"
#include "support/recording_port.h"
#include "support/thrown_code.h"
#include "x11/input.h"

namespace qv {
namespace {

using test::Normal;
using test::RecordingPort;

constexpr int32_t DROP_PORT_SIZE = 2000;

// Installed before the notebook fixture, whose declarations are measured as they are made.
struct LevelMetrics {
    LevelMetrics() {
        // Fonts at the same level get the same pixel size in all four families, because both
        // arrays are indexed by l. LEVEL_PX therefore needs an entry for each level a font array
        // has.
        for (const LevelFonts& fonts :
             {test::TEXT_FONTS, test::VAR_FONTS, test::PATTERN_FONTS, test::SYMBOL_FONTS}) {
            for (size_t l = 0; l < fonts.size(); ++l) {
                metrics.setSize(fonts[l], test::LEVEL_PX[l]);
            }
        }
    }
    test::FixedMetrics metrics;
};

// Base classes are constructed in the order they are listed, so LevelMetrics has to stay ahead of
// AlgebraFixture. With the two swapped, the fixture would measure its declarations before these
// font sizes were set.
class DropTest : private LevelMetrics, public test::AlgebraFixture {
public:
    // The state reset here is global and outlives the fixture, so a flag or region left behind by
    // one test would reach the next one in the same process. Tests can therefore switch on
    // _takeDropEnabled or _doubleClick without switching them off, even when an ASSERT ends them
    // early.
    ~DropTest() override {
        _takeDropEnabled = 0;
        _doubleClick = 0;
        _arbitraryConstants = savedArbitrary;
        _dragRegion.reset();
        _dropFeedback.reset();
        _shownFeedback.reset();
        ClearCaretSave();
        _hiliteShown = false;
        // The recording port is a member of this fixture and is destroyed right after this body,
        // so the global must stop pointing to it here.
        _curPort = nullptr;
        // This body runs before the base classes are destroyed, so the notebook and its settings
        // can still be used.
        ForgetNotebookFonts(&notebook->settings);
        _drawPane = nullptr;
    }
    DropTest(const DropTest&) = delete;
    DropTest& operator=(const DropTest&) = delete;
    DropTest(DropTest&&) = delete;
    DropTest& operator=(DropTest&&) = delete;

protected:
    DropTest() {
        NotebookSettings& s = notebook->settings;
        s.mainSize = 14;
        s.smallSize = 10;
        s.tinySize = 9;
        s.digitsDescend = 1;
        s.displayDigits = 15;
        s.commentWidth = DEFAULT_COMMENT_WIDTH;
        s.plainFonts = test::TEXT_FONTS;
        s.variableFonts = test::VAR_FONTS;
        s.boldFonts = test::PATTERN_FONTS;
        s.symbolFonts = test::SYMBOL_FONTS;
        SetNotebookFonts(&s);
        SetDispMetrics(*measure);
        SetCurPort(&recording);
        _hiliteShown = false;
        _autoReSimplify = false;
        // Read before the next line overwrites it; the destructor puts this value back.
        savedArbitrary = _arbitraryConstants;
        _arbitraryConstants = false;
        notebook->settings.autoReCompute = 1;
    }

    // Brings the boxes that ObjAbsBox returns up to date with the rows. The recording is cleared
    // last, so Drawn and NothingLeftDrawn count only what a drag draws afterwards and not the page
    // itself.
    void layout() {
        FlushKnowledge();
        LayoutNotebook(recording, *notebook);
        recording.clear();
    }
    // Walks child indices down from the row's expression. In "2*x+3=7" the path {0, 0, 1} goes to
    // the left side, then to the product 2*x, then to its second factor x. An empty path gives the
    // whole expression.
    static MathObj At(MathObj row, std::initializer_list<int32_t> path) {
        MathObj obj = StatementExpr(row);
        for (const int32_t i : path) {
            obj = GetSubObj(obj, i);
        }
        return obj;
    }
    static oPoint Centre(const oZone& z) {
        return {(z.left + z.right) / 2, (z.top + z.bottom) / 2};
    }
    static oPoint Centre(MathObj obj) { return Centre(ObjAbsBox(obj)); }
    // The position defaults to the whole object. A range of an object's children is passed as
    // start and end packed into one value, as the test of a run of factors does.
    static void SelectOnly(MathObj obj, SelPos position = SEL_WHOLE) {
        UnselectAll();
        SelectObj(obj, position);
    }
    static std::string Text(MathObj row) { return test::WriteExpr(StatementExpr(row)); }
    // The rows that are no declarations, as "<type> <expression>".
    [[nodiscard]] std::vector<std::string> Rows() const {
        std::vector<std::string> rows;
        for (int32_t i = FirstProp(root()); i < SubObjCount(root()); ++i) {
            MathObj row = GetSubObj(root(), i);
            if (ObjType(row) != OBJ_DECLARATION) {
                rows.push_back(std::string(1, ObjType(row)) + " " + Text(row));
            }
        }
        return rows;
    }
    // Deletes every row but the declarations.
    void ClearRows() {
        UnselectAll();
        UndoReset();
        // Counts down, so a deletion shifts only rows that were already visited. The selection and
        // the undo record are emptied beforehand, while the rows they may refer to still exist.
        for (int32_t i = SubObjCount(root()); i-- > FirstProp(root());) {
            if (ObjType(GetSubObj(root(), i)) != OBJ_DECLARATION) {
                DeleteSubObjs(root(), i, i + 1);
            }
        }
    }
    // The next sibling, which is where these tests expect a drop to put its conclusion. The row
    // must not be the last one when this is called.
    [[nodiscard]] MathObj RowAfter(MathObj row) const {
        return GetSubObj(ParentOf(row), IndexInParent(row) + 1);
    }
    // Probes the handlers at the point; answers whether some handler showed feedback there.
    static bool Offered(oPoint point) {
        DropFeedbackProbe(point);
        return !xRegionIsEmpty(*_dropFeedback);
    }
    // Drops the selection at the point as the end of a drag; answers the error code.
    static int32_t Drop(oPoint point) {
        // A result of 0 says only that nothing was thrown. A drop on a place that no handler takes
        // also gives 0, so tests have to look at the rows to learn whether anything happened.
        BeginDrag(point);
        try {
            const ErrorFrame frame;
            DragDropCB();
            return 0;
        } catch (const QvError& e) {
            return e.code;
        }
    }
    // Every rectangle drawn by inversion an even number of times: nothing left on the screen.
    [[nodiscard]] bool NothingLeftDrawn() const {
        // Drawing the same rectangle twice by inversion restores the screen, so identical recorded
        // lines are counted and an odd count means that something is still visible. Two or four
        // times passes; three times fails and names the line. This holds only if the recording was
        // cleared after the page was drawn.
        std::map<std::string, int32_t> drawn;
        for (const std::string& line : recording.lines()) {
            ++drawn[line];
        }
        for (const auto& [line, times] : drawn) {
            if (times % 2 != 0) {
                ADD_FAILURE() << line << " drawn " << times << " times";
                return false;
            }
        }
        return true;
    }
    [[nodiscard]] size_t Drawn() const { return recording.lines().size(); }

    std::unique_ptr<oMeasurePort> measure = oNewMeasurePort(test::RESOLUTION_96_DPI, false);
    bool savedArbitrary = false;
    RecordingPort recording{DROP_PORT_SIZE, DROP_PORT_SIZE, test::RESOLUTION_96_DPI};
};

// The gap after the last term of a list, a little right of it.
oPoint AfterEnd(MathObj list) {
    const oZone box = ObjAbsBox(list);
    return {box.right + 2, (box.top + box.bottom) / 2};
}

TEST_F(DropTest, ATermDraggedToAnotherGapOfItsSumMovesThereAndStaysSelected) {
    MathObj row = AddStatement("a+b+c");
    layout();
    MathObj b = At(row, {1});
    SelectOnly(b);
    // Its own place is no target; the end of the sum is.
    EXPECT_FALSE(Offered(Centre(b)));
    EXPECT_TRUE(Offered(AfterEnd(StatementExpr(row))));
    ASSERT_EQ(Drop(AfterEnd(StatementExpr(row))), 0);
    MathObj conclusion = RowAfter(row);
    ASSERT_EQ(ObjType(conclusion), OBJ_CONCLUSION);
    EXPECT_EQ(Text(conclusion), Normal("a+b+c=a+c+b"));
    EXPECT_EQ(Text(row), Normal("a+b+c"));
    // b is selected at its new place.
    MathObj moved = At(conclusion, {1, 2});
    EXPECT_EQ(test::DumpObj(moved), "(v b)");
    EXPECT_EQ(CurrentSelList()[0].obj, moved);
    EXPECT_EQ(CurrentSelList()[1].obj, nullptr);
    EXPECT_EQ(FirstStep(conclusion)->next->kind, STEP_COMMUTE | STEP_BY_DROP);
    // Undo takes the conclusion away.
    DoUndo();
    EXPECT_EQ(Rows(), std::vector<std::string>{"A " + Normal("a+b+c")});
}

TEST_F(DropTest, AScalarPassesAMatrixButTwoMatricesDoNot) {
    MathObj scalarFirst = AddStatement("x*A");
    MathObj matrices = AddStatement("A*B");
    layout();
    // The matrix A is the part being dragged; dropping it just left of x has the two factors
    // change places.
    SelectOnly(At(scalarFirst, {1}));
    const oZone front = ObjAbsBox(StatementExpr(scalarFirst));
    const oPoint beforeX{front.left - 2, (front.top + front.bottom) / 2};
    ASSERT_EQ(Drop(beforeX), 0);
    EXPECT_EQ(Text(RowAfter(scalarFirst)), Normal("x*A=A*x"));
    // The first drop put a conclusion above the second statement, so that row's box has to be
    // worked out again before it is aimed at.
    layout();
    SelectOnly(At(matrices, {1}));
    const oZone box = ObjAbsBox(StatementExpr(matrices));
    // Sweeps the whole width of the product and 20 pixels on either side in steps of 2, so that
    // every gap between or beside the factors is tried.
    for (int32_t x = box.left - 20; x < box.right + 20; x += 2) {
        EXPECT_FALSE(Offered({x, (box.top + box.bottom) / 2})) << x;
    }
    const size_t before = Rows().size();
    EXPECT_EQ(Drop({box.left - 2, (box.top + box.bottom) / 2}), 0);
    EXPECT_EQ(Rows().size(), before);
}

TEST_F(DropTest, FeedbackIsDrawnWhereItChangesAndAllDrawingGoesOnAnEmptyDrop) {
    MathObj row = AddStatement("a+b+c");
    layout();
    SelectOnly(At(row, {1}));
    const oPoint over = AfterEnd(StatementExpr(row));
    // Far enough from the row, 400 pixels right and down, that no handler should react. The drag
    // starts and ends here, and passes over the target in between.
    const oPoint away{over.x + 400, over.y + 400};
    BeginDrag(away);
    EXPECT_TRUE(xRegionIsEmpty(*_shownFeedback));
    DragMoveCB(over);
    EXPECT_FALSE(xRegionIsEmpty(*_shownFeedback));
    const size_t shown = Drawn();
    // A move within the same gap moves the outline only: two frames.
    DragMoveCB({over.x + 1, over.y});
    EXPECT_EQ(Drawn(), shown + 2);
    DragMoveCB(away);
    EXPECT_TRUE(xRegionIsEmpty(*_shownFeedback));
    const std::vector<std::string> before = Rows();
    DragDropCB();
    EXPECT_FALSE(DragInProgress());
    // Both the moving outline and the feedback have to be gone after a drop on nothing, which
    // shows as an even count for every recorded rectangle.
    EXPECT_TRUE(NothingLeftDrawn());
    EXPECT_EQ(Rows(), before);
}

TEST_F(DropTest, AnEquationDroppedOnAnOccurrenceOfItsValueWritesTheName) {
    MathObj equation = AddStatement("x=2");
    MathObj target = AddStatement("y=2+z");
    layout();
    SelectOnly(StatementExpr(equation));
    // The path {1, 0} is the 2 in "y=2+z". The equation x=2 matches there by its value, so it is
    // applied from right to left and writes x.
    ASSERT_EQ(Drop(Centre(At(target, {1, 0}))), 0);
    MathObj conclusion = RowAfter(target);
    ASSERT_EQ(ObjType(conclusion), OBJ_CONCLUSION);
    EXPECT_EQ(Text(conclusion), Normal("y=x+z"));
    EXPECT_EQ(ContingCount(ContingListOf(conclusion)), 2);
}

TEST_F(DropTest, AnEquationDroppedOnASideOverNoMatchReplacesEveryMatchOfTheSide) {
    MathObj equation = AddStatement("x=2");
    MathObj sum = AddStatement("y=x+x");
    MathObj square = AddStatement("y=x^2+x");
    layout();
    SelectOnly(StatementExpr(equation));
    // Between the two x: over the plus sign.
    const oZone left = ObjAbsBox(At(sum, {1, 0}));
    const oZone right = ObjAbsBox(At(sum, {1, 1}));
    // The middle of the space between the two terms lies inside the right side but on neither x,
    // so the drop concerns the side as a whole. Aimed at one x, it would concern that occurrence.
    const oPoint plus{(left.right + right.left) / 2, (left.top + left.bottom) / 2};
    ASSERT_TRUE(Offered(plus));
    ASSERT_EQ(Drop(plus), 0);
    EXPECT_EQ(Text(RowAfter(sum)), Normal("y=2+2"));
    // Still two, although two x were replaced: the count does not grow with the number of matches.
    EXPECT_EQ(ContingCount(ContingListOf(RowAfter(sum))), 2);
    layout();
    SelectOnly(StatementExpr(equation));
    const oZone power = ObjAbsBox(At(square, {1, 0}));
    const oZone last = ObjAbsBox(At(square, {1, 1}));
    // The height comes from the plain x at the end, because the box of x^2 also has to hold the
    // raised exponent and so has a different middle. The match inside the power is replaced as
    // well, which gives 2^2+2.
    ASSERT_EQ(Drop({(power.right + last.left) / 2, (last.top + last.bottom) / 2}), 0);
    EXPECT_EQ(Text(RowAfter(square)), Normal("y=2^2+2"));
}

TEST_F(DropTest, APartDroppedOnAPlaceholderOnlyWhileTheTakeIsOn) {
    MathObj source = AddStatement("2*x");
    MathObj target = AddStatement("x+?");
    layout();
    SelectOnly(StatementExpr(source));
    const oPoint hole = Centre(At(target, {1}));
    // Off: the next handlers decide, and none takes it.
    EXPECT_FALSE(TakeDropHandler(hole, false));
    EXPECT_FALSE(Offered(hole));
    _takeDropEnabled = 1;
    EXPECT_TRUE(Offered(hole));
    ASSERT_EQ(Drop(hole), 0);
    MathObj conclusion = RowAfter(target);
    ASSERT_EQ(ObjType(conclusion), OBJ_CONCLUSION);
    EXPECT_EQ(Text(conclusion), Normal("x+2*x"));
    EXPECT_EQ(ContingCount(ContingListOf(conclusion)), 2);
    // The take writes its result into a new conclusion; the statement with the placeholder stays
    // as it was.
    EXPECT_EQ(Text(target), Normal("x+?"));
}

// The same x is dropped at three places around "2*x+3=7". Isolating first carries the 3 over and
// then the factor 2, giving (1/2)*(7+(-3)), with x on the left or the right depending on the zone.
// Moving over carries the 3 and then x itself, so that 2 stays alone on the left.
TEST_F(DropTest, APartDroppedOnTheZonesOfItsRelationIsIsolatedOrMovedOver) {
    struct Case {
        const char* name;
        int32_t zone;
        const char* expected;
    };
    const Case cases[] = {
        {"Zone0IsolatesOnTheLeft", 0, "x=(1/2)*(7+(-3))"},
        {"Zone2MovesOver", 2, "2=(7+(-3))*(1/x)"},
        {"Zone3IsolatesOnTheRight", 3, "(1/2)*(7+(-3))=x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the statement and the conclusion of the previous case, so that each zone starts
        // from a single row.
        ClearRows();
        MathObj row = AddStatement("2*x+3=7");
        layout();
        MathObj x = At(row, {0, 0, 1});
        SelectOnly(x);
        const int32_t w = _dispMetrics[M_CELL];
        const oZone rowBox = ObjAbsBox(row);
        const oZone right = ObjAbsBox(At(row, {1}));
        oPoint point{};
        if (c.zone == 0) {
            // Zone points are measured in cells: half a cell in from the row's left edge for zone
            // 0, the middle of the right side for zone 2, and one and a half cells past the right
            // side's edge for zone 3.
            point = {rowBox.left + w / 2, (rowBox.top + rowBox.bottom) / 2};
        } else if (c.zone == 2) {
            point = Centre(right);
        } else {
            point = {right.right + w + w / 2, (right.top + right.bottom) / 2};
        }
        // Its own side is no zone.
        EXPECT_FALSE(WrapDropTarget(Centre(x), false));
        EXPECT_TRUE(WrapDropTarget(point, false));
        ASSERT_EQ(Drop(point), 0);
        MathObj conclusion = RowAfter(row);
        ASSERT_EQ(ObjType(conclusion), OBJ_CONCLUSION);
        EXPECT_EQ(Text(conclusion), Normal(c.expected));
        EXPECT_EQ(FirstStep(conclusion)->next->kind,
                  (c.zone == 2 ? STEP_MOVE_OVER : STEP_ISOLATE) | STEP_BY_DROP);
        EXPECT_FALSE(_arbitraryConstants);
    }
}

TEST_F(DropTest, AMatrixElementDroppedOnAnotherOfItsRowExchangesThem) {
    MathObj row = AddStatement("y=(1,2;3,4)");
    layout();
    MathObj matrix = At(row, {1});
    // Elements are numbered row by row, so in (1,2;3,4) the indices 0 to 3 hold 1, 2, 3 and 4.
    // Index 1 shares a row with index 0, while index 3 shares neither row nor column with it.
    SelectOnly(GetSubObj(matrix, 0));
    // Not on the diagonal: neither row nor column.
    EXPECT_FALSE(MatrixDropTarget(Centre(GetSubObj(matrix, 3)), false));
    ASSERT_EQ(Drop(Centre(GetSubObj(matrix, 1))), 0);
    // Unlike the drops that derive something, this one edits the statement in place and adds no
    // conclusion, so the row itself is read and undo has to restore it.
    EXPECT_EQ(Text(row), Normal("y=(2,1;3,4)"));
    EXPECT_TRUE(notebook->changed);
    DoUndo();
    EXPECT_EQ(Text(row), Normal("y=(1,2;3,4)"));
}

TEST_F(DropTest, RowsDropAsChildContinuationOrAfterAGroup) {
    MathObj a = AddStatement("a=1");
    MathObj b = AddStatement("b=2");
    MathObj c = AddStatement("c=3");
    layout();
    const int32_t cell = _dispMetrics[M_CELL];
    // c as a child of a: just below a's bottom edge, a cell in.
    SelectOnly(c);
    const oZone boxA = ObjAbsBox(a);
    // The point's horizontal place decides the level: a little over one cell in from a's left edge
    // makes c a child of a, one level deeper.
    ASSERT_EQ(Drop({boxA.left + cell + 2, boxA.bottom}), 0);
    EXPECT_EQ(IndexInParent(c), IndexInParent(a) + 1);
    EXPECT_EQ(Blk(c).indent, Blk(a).indent + 1);
    EXPECT_EQ(CurrentSelList()[0].obj, c);
    DoUndo();
    EXPECT_EQ(Rows(), (std::vector<std::string>{"A " + Normal("a=1"), "A " + Normal("b=2"),
                                                "A " + Normal("c=3")}));
    layout();
    // b as a continuation of a: just right of a's right edge.
    a = GetSubObj(root(), SubObjCount(root()) - 3);
    b = GetSubObj(root(), SubObjCount(root()) - 2);
    SelectOnly(b);
    const oZone boxA2 = ObjAbsBox(a);
    ASSERT_EQ(Drop({boxA2.right + 10, (boxA2.top + boxA2.bottom) / 2}), 0);
    // A continuation has no level of its own; the indent field holds the mark ROW_CONTINUES
    // instead.
    EXPECT_EQ(Blk(b).indent, ROW_CONTINUES);
    // A locked row never becomes a continuation: nothing moves.
    layout();
    MathObj last = GetSubObj(root(), SubObjCount(root()) - 1);
    Blk(last).flags |= OBJ_LOCKED_ROW;
    // Level and index are noted before the attempt, because a refused drop has to report the error
    // and also leave the row exactly where it was.
    const uint8_t level = Blk(last).indent;
    const int32_t index = IndexInParent(last);
    SelectOnly(last);
    const oZone boxB = ObjAbsBox(b);
    EXPECT_EQ(Drop({boxB.right + 10, (boxB.top + boxB.bottom) / 2}), CantDoItToLockedPropError);
    EXPECT_EQ(Blk(last).indent, level);
    EXPECT_EQ(IndexInParent(last), index);
}

TEST_F(DropTest, AControlDoubleClickSimplifiesAPartOrTogglesARowsGroup) {
    MathObj row = AddStatement("y=x+x");
    MathObj child = AddStatement("z=1");
    // An indent of 1 makes z=1 a child of the row above, so that row heads a group that can be
    // collapsed.
    Blk(child).indent = 1;
    layout();
    SelectOnly(At(row, {1}));
    _doubleClick = 1;
    DragSelection(Centre(At(row, {1})));
    const std::vector<std::string> rows = Rows();
    // Searched for anywhere in the list, so the test does not depend on where the simplified row
    // is placed.
    EXPECT_NE(std::find(rows.begin(), rows.end(), "C " + Normal("y=2*x")), rows.end());
    MathObj header = GetSubObj(root(), IndexInParent(row));
    SelectOnly(header);
    DragSelection(Centre(header));
    EXPECT_NE(Blk(header).flags & OBJ_COLLAPSED, 0);
    // The double click is handled at once, so no drag may be left running afterwards.
    EXPECT_FALSE(DragInProgress());
}

} // namespace
} // namespace qv

namespace qv {
namespace {

// A dropped step derives its conclusion again when a source row changes, as the drop would
// have made it from the changed row.
class DropReplayTest : public DropTest {
protected:
    // Edits `source`, runs the idle steps and answers the conclusion's expression.
    std::string Replayed(MathObj conclusion, MathObj source, std::string_view edited) {
        SetSubObj(source, 0, test::ReadExpr(edited));
        NoteObjChanged(StatementExpr(source));
        EXPECT_TRUE(IsOutOfDate(conclusion));
        // Runs until no work is left. The limit of 20 keeps a recomputation that never settles
        // from hanging the test; the check after the loop then fails instead.
        for (int32_t steps = 0; steps < 20 && ReComputeStep(*notebook); ++steps) {
        }
        EXPECT_FALSE(IsOutOfDate(conclusion));
        EXPECT_EQ(StatementFields(conclusion).error, 0);
        return Text(conclusion);
    }
    MathObj ConclusionAfter(MathObj row) const {
        MathObj next = RowAfter(row);
        // EXPECT is used because the ASSERT macros return without a value and so cannot stand in a
        // function that returns one.
        EXPECT_EQ(ObjType(next), OBJ_CONCLUSION);
        return next;
    }
};

TEST_F(DropReplayTest, ADroppedCommuteMovesTheSameTermOfTheChangedSum) {
    MathObj row = AddStatement("a+b+c");
    layout();
    SelectOnly(At(row, {1}));
    ASSERT_EQ(Drop(AfterEnd(StatementExpr(row))), 0);
    MathObj conclusion = ConclusionAfter(row);
    // The step follows the place of the term and not its name: y now stands second, where b was,
    // so y is what moves to the end.
    EXPECT_EQ(Replayed(conclusion, row, "a+y+c"), Normal("a+y+c=a+c+y"));
}

TEST_F(DropReplayTest, ADroppedSubstitutionFollowsItsEquation) {
    MathObj equation = AddStatement("x=2");
    MathObj target = AddStatement("y=x+x");
    layout();
    SelectOnly(StatementExpr(equation));
    const oZone left = ObjAbsBox(At(target, {1, 0}));
    const oZone right = ObjAbsBox(At(target, {1, 1}));
    ASSERT_EQ(Drop({(left.right + right.left) / 2, (left.top + left.bottom) / 2}), 0);
    MathObj conclusion = ConclusionAfter(target);
    EXPECT_EQ(Replayed(conclusion, equation, "x=3"), Normal("y=3+3"));
    // Onto one object, reversed: the value written as the name.
    ClearRows();
    equation = AddStatement("x=2");
    target = AddStatement("y=2+z");
    layout();
    SelectOnly(StatementExpr(equation));
    ASSERT_EQ(Drop(Centre(At(target, {1, 0}))), 0);
    conclusion = ConclusionAfter(target);
    // The equation was used from right to left, so after the edit the 2 in the target is written
    // as k, the new name for that value.
    EXPECT_EQ(Replayed(conclusion, equation, "k=2"), Normal("y=k+z"));
}

TEST_F(DropReplayTest, ATakeFollowsItsSourcePart) {
    MathObj source = AddStatement("2*x");
    MathObj target = AddStatement("x+?");
    layout();
    _takeDropEnabled = 1;
    SelectOnly(StatementExpr(source));
    ASSERT_EQ(Drop(Centre(At(target, {1}))), 0);
    MathObj conclusion = ConclusionAfter(target);
    EXPECT_EQ(Replayed(conclusion, source, "3*y"), Normal("x+3*y"));
}

TEST_F(DropReplayTest, DroppedIsolateAndMoveOverFollowTheirRelation) {
    for (const int32_t zone : {0, 2}) {
        SCOPED_TRACE(zone);
        ClearRows();
        MathObj row = AddStatement("2*x+3=7");
        layout();
        SelectOnly(At(row, {0, 0, 1}));
        const oZone rowBox = ObjAbsBox(row);
        const oPoint point = zone == 0 ? oPoint{rowBox.left + _dispMetrics[M_CELL] / 2,
                                                (rowBox.top + rowBox.bottom) / 2}
                                       : Centre(At(row, {1}));
        ASSERT_EQ(Drop(point), 0);
        MathObj conclusion = ConclusionAfter(row);
        // With the changed numbers the 5 crosses over as -5 beside the 9, and the rest of the
        // derivation is as before: the factor 2 follows when isolating, x when moving over.
        EXPECT_EQ(Replayed(conclusion, row, "2*x+5=9"),
                  Normal(zone == 0 ? "x=(1/2)*(9+(-5))" : "2=(9+(-5))*(1/x)"));
    }
}

} // namespace
} // namespace qv

namespace qv {
namespace {

// The handlers only look when they are asked without performing: wherever the pointer is,
// the tree, the selection and the undo record stay as they were.
TEST_F(DropTest, AskingWithoutPerformingChangesNothing) {
    // Elements of a braced list are evaluated from left to right, so the indices into rows below
    // match the order in which the statements are added.
    const std::vector<MathObj> rows = {
        AddStatement("a+b+c"),   AddStatement("x*A*B"),       AddStatement("x=2"),
        AddStatement("y=x^2+x"), AddStatement("2*x+3=7"),     AddStatement("z=(1,2;3,4)"),
        AddStatement("x+?"),     AddStatement("k=x+x+x+x+x"), AddStatement("n=1")};
    // A collapsed group: n under k.
    Blk(rows[8]).indent = 1;
    Blk(rows[7]).flags |= OBJ_COLLAPSED;
    layout();
    _takeDropEnabled = 1;
    struct Selected {
        const char* name;
        MathObj obj;
    };
    const Selected selections[] = {
        {"Term", At(rows[0], {1})},
        {"Factor", At(rows[1], {2})},
        {"Equation", StatementExpr(rows[2])},
        {"PartOfARelation", At(rows[4], {0, 0, 1})},
        {"MatrixElement", GetSubObj(At(rows[5], {1}), 0)},
        {"PlaceholderSource", At(rows[3], {1})},
        {"Row", rows[1]},
    };
    const DropHandler handlers[] = {MatrixDropTarget, SubstDropHandler, TakeDropHandler,
                                    WrapDropTarget,   DragCommute,      DragRowsTo};
    const oZone all = ObjAbsBox(root());
    UndoReset();
    SetNotebookChanged();
    // Taken after the reset and after the notebook is marked as changed, so a later difference can
    // only come from the handlers.
    const int32_t undoCount = _undoCount;
    for (const Selected& s : selections) {
        SCOPED_TRACE(s.name);
        SelectOnly(s.obj);
        SelList selected{};
        GetSelection(selected);
        const std::string tree = test::DumpObj(root());
        int32_t accepted = 0;
        for (const DropHandler handler : handlers) {
            // Tries a grid of points 4 pixels apart over the whole notebook and a margin around
            // it, wider on the right where rows can be dropped as continuations.
            for (int32_t y = all.top - 8; y < all.bottom + 8; y += 4) {
                for (int32_t x = all.left - 8; x < all.right + 40; x += 4) {
                    // The handlers are called directly here and not through the probe, so each
                    // call is given an empty region of its own.
                    _dropFeedback = xNewRegion(nullptr);
                    accepted += handler({x, y}, /*perform=*/false) ? 1 : 0;
                }
            }
            EXPECT_EQ(test::DumpObj(root()), tree);
            SelList now{};
            GetSelection(now);
            // Goes on until both lists have ended, so a selection that has grown or shrunk is
            // noticed as well as one that has changed.
            for (size_t i = 0; i < now.size() && (now[i].obj != nullptr || selected[i].obj); ++i) {
                EXPECT_EQ(now[i].obj, selected[i].obj);
                EXPECT_EQ(now[i].pos, selected[i].pos);
            }
            EXPECT_EQ(_undoCount, undoCount);
        }
        // Every selection has somewhere to go.
        EXPECT_GT(accepted, 0);
    }
    EXPECT_EQ(Rows().size(), rows.size());
}

} // namespace
} // namespace qv

namespace qv {
namespace {

// Five nested squares split five times: every case kept records its case at all five levels
// and takes it again when derived anew.
TEST_F(DropReplayTest, ACaseSplitPastFourLevelsKeepsItsCaseAtEveryLevel) {
    // Builds the row anew, drops its innermost x on the zone that isolates it on the left, and
    // returns the row. It clears all earlier rows, so handles to previous conclusions must not be
    // used after a call.
    const auto dropped = [this](const char* given) {
        ClearRows();
        MathObj row = AddStatement(given);
        layout();
        MathObj x = At(row, {0});
        // Follows the first child from the left side down through the five powers until it reaches
        // the variable.
        while (ObjType(x) != OBJ_VAR) {
            x = GetSubObj(x, 0);
        }
        SelectOnly(x);
        const oZone rowBox = ObjAbsBox(row);
        // Switched on for this drop, and checked afterwards because the drop must leave the
        // setting as it found it.
        _arbitraryConstants = true;
        EXPECT_EQ(Drop({rowBox.left + _dispMetrics[M_CELL] / 2, (rowBox.top + rowBox.bottom) / 2}),
                  0);
        EXPECT_TRUE(_arbitraryConstants);
        return row;
    };
    MathObj source = dropped("((((x^2)^2)^2)^2)^2=y");
    std::vector<MathObj> made;
    test::CollectConclusions(root(), made);
    ASSERT_EQ(made.size(), static_cast<size_t>(WRAP_OPEN_CASE_LIMIT));
    for (MathObj c : made) {
        const StepNode* step = FirstStep(c)->next.get();
        ASSERT_NE(step, nullptr);
        EXPECT_EQ(step->kind, STEP_ISOLATE | STEP_BY_DROP);
        // Five (k, 2) pairs and the terminator (0, 1) end the words.
        ASSERT_GE(step->words.size(), 12U);
        const auto end = step->words.end();
        EXPECT_EQ(std::vector<int32_t>(end - 2, end), (std::vector<int32_t>{0, 1}));
        for (size_t p = 1; p <= 5; ++p) {
            // Counts back from the terminator: pair p starts 2 + 2p words before the end, and its
            // second word is read. For p = 1 that is the third word from the end, for p = 5 the
            // eleventh, which is why at least 12 words are required above.
            EXPECT_EQ(*(end - 2 - 2 * static_cast<std::ptrdiff_t>(p) + 1), 2) << Text(c);
        }
    }
    _arbitraryConstants = true;
    std::vector<std::string> replayed;
    for (MathObj c : made) {
        // Only the first conclusion goes through Replayed, because its edit and idle steps serve
        // all the others too. Their texts stay empty here and are filled in below, once the
        // recomputation has run.
        replayed.push_back(c == made.front() ? Replayed(c, source, "((((x^2)^2)^2)^2)^2=z")
                                             : std::string());
    }
    for (size_t i = 1; i < made.size(); ++i) {
        EXPECT_EQ(StatementFields(made[i]).error, 0);
        replayed[i] = Text(made[i]);
    }

    (void)dropped("((((x^2)^2)^2)^2)^2=z");
    std::vector<MathObj> fresh;
    test::CollectConclusions(root(), fresh);
    std::vector<std::string> expected;
    for (MathObj c : fresh) {
        expected.push_back(Text(c));
    }
    EXPECT_EQ(replayed, expected);
}

} // namespace
} // namespace qv

namespace qv {
namespace {

// A run of factors that ends the product is taken as one: the check that they commute with
// what they pass reads the product's last factor, not one past it.
TEST_F(DropTest, ARunOfFactorsEndingTheProductIsIsolatedAsOne) {
    MathObj row = AddStatement("2*x*y=6");
    layout();
    // Selects a range of factors: start 1 in the upper bits and end 3 in the lower ones, the end
    // not included. In 2*x*y that covers x and y, and the end equals the number of factors.
    SelectOnly(At(row, {0}), (1 << SEL_RANGE_SHIFT) | 3);
    const oZone rowBox = ObjAbsBox(row);
    ASSERT_EQ(Drop({rowBox.left + _dispMetrics[M_CELL] / 2, (rowBox.top + rowBox.bottom) / 2}), 0);
    EXPECT_EQ(Text(RowAfter(row)), Normal("x*y=(1/2)*6"));
}

} // namespace
} // namespace qv

namespace qv {
namespace {

// Past 256 matches only some are shown (256, 257, 258, 260, 263, ...), the rest folded into
// one bounding rectangle shown at the end.
TEST_F(DropTest, ManyMatchesShowAThinnedFeedback) {
    constexpr int32_t TERMS = 300;
    std::string side = "x";
    for (int32_t i = 1; i < TERMS; ++i) {
        side += "+x";
    }
    MathObj equation = AddStatement("x=2");
    MathObj row = AddStatement("y=" + side);
    layout();
    SelectOnly(StatementExpr(equation));
    const oZone first = ObjAbsBox(At(row, {1, 0}));
    const oZone second = ObjAbsBox(At(row, {1, 1}));
    ASSERT_TRUE(Offered({(first.right + second.left) / 2, (first.top + first.bottom) / 2}));
    // The side, 256 matches, 10 of the 44 after them and the bounding rectangle.
    EXPECT_EQ(_dropFeedback->rects.size(), 1U + 256U + 10U + 1U);
    const oZone shown = ObjAbsBox(At(row, {1, 260}));
    const oZone folded = ObjAbsBox(At(row, {1, 259}));
    // Looks for a rectangle with the same left, right and top edge; the bottom edge is not
    // compared.
    const auto listed = [](const oZone& z) {
        for (const oZone& r : _dropFeedback->rects) {
            if (r.left == z.left && r.right == z.right && r.top == z.top) {
                return true;
            }
        }
        return false;
    };
    EXPECT_TRUE(listed(shown));
    EXPECT_FALSE(listed(folded));
}

TEST_F(DropTest, ARowDroppedAfterAGroupKeepsItsLevelAndUndoPutsItBack) {
    MathObj a = AddStatement("a=1");
    MathObj child = AddStatement("b=2");
    MathObj c = AddStatement("c=3");
    Blk(child).indent = 1;
    layout();
    // c already stands right after a's group at a's level: that zone is not offered.
    SelectOnly(c);
    const oZone boxA = ObjAbsBox(a);
    const oZone boxC = ObjAbsBox(c);
    EXPECT_FALSE(DragRowsTo({boxA.left + 2, boxC.top}, false));
    // a dropped after c's group moves below it, at its own level, with its group.
    SelectOnly(a);
    ASSERT_EQ(Drop({boxC.left + 2, boxC.bottom}), 0);
    // The new order is c, a, b: the child follows its header, so it stands two places after c and
    // keeps its indent of 1.
    EXPECT_EQ(IndexInParent(child), IndexInParent(c) + 2);
    EXPECT_EQ(Blk(child).indent, 1);
    DoUndo();
    EXPECT_EQ(Rows(), (std::vector<std::string>{"A " + Normal("a=1"), "A " + Normal("b=2"),
                                                "A " + Normal("c=3")}));
    // The second row from the end is b=2 again. The texts compared above do not show levels, so
    // its indent is checked separately.
    EXPECT_EQ(Blk(GetSubObj(root(), SubObjCount(root()) - 2)).indent, 1);
}

} // namespace
} // namespace qv
