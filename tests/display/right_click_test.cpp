/*
 * Checks which object a right click acts on, which menu comes up for it and what the chosen item
 * then does. A test lays out a statement or a graph, works out a click point from the laid-out
 * boxes, and sends it through RClickRoot. A scripted menu takes the place of the real one: it
 * records the menu and the selection at that moment, then answers at once with a preset choice.
 * The choice must therefore be set before the click, and layout must come before any box is read.
 * Selection, highlight, double-click state and undo are shared globals, so the fixture sets them
 * up and clears them around each test.
 */
#include "display/right_click.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "display/disp_metrics.h"
#include "display/highlight.h"
#include "display/layout.h"
#include "display/layout_fixture.h"
#include "display/layout_notebook.h"
#include "gen/rids.h"
#include "graph/graph_geometry.h"
#include "math/knowledge.h"
#include "math/statement.h"
#include "math/store.h"
#include "math/theory.h"
#include "math/type_chars.h"
#include "notebook/graph_objects.h"
#include "notebook/notebook.h"
#include "notebook/selection.h"
#include "notebook/undo.h"
#include "support/alert_log.h"
#include "support/expr_text.h"
#include "support/notebook_fixture.h"
#include "support/obj_box.h"
#include "x11/input.h"

namespace qv {
namespace {

using test::AbsBox;

using test::ReadExpr;

// Stands in for the context menu while it lives. No test passes it to the click code; the seam
// member makes it reachable, which is why copying and moving are deleted: the seam is bound to
// this one object.
class ScriptedMenus final : public ContextMenuUi {
public:
    ScriptedMenus()
        : installed(*this) {}
    ~ScriptedMenus() override = default;
    ScriptedMenus(const ScriptedMenus&) = delete;
    ScriptedMenus& operator=(const ScriptedMenus&) = delete;
    ScriptedMenus(ScriptedMenus&&) = delete;
    ScriptedMenus& operator=(ScriptedMenus&&) = delete;

    int32_t showMenu(int32_t menuRid, oPoint /*point*/) override {
        // The selection is read here, inside the call, because the chosen item may change it
        // before the test gets control back.
        shown.push_back(menuRid);
        SelList list;
        GetSelection(list);
        selectedWhenShown = list[0];
        return choice;
    }

    std::vector<int32_t> shown;
    SelRec selectedWhenShown{nullptr, 0};
    int32_t choice = 0;

private:
    // Declared last so that the recording fields are ready before the object is installed, and are
    // still there when the seam is destroyed first.
    ScopedSeam<ContextMenuUi> installed;
};

// The box must come from a finished layout. The halves are whole numbers: a box from 10 to 25
// gives 17.
oPoint Centre(MathObj obj) {
    const oZone z = AbsBox(obj);
    return oPoint{(z.left + z.right) / 2, (z.top + z.bottom) / 2};
}

class RightClickTest : public test::LayoutTest {
protected:
    RightClickTest() {
        notebook->settings = settings;
        notebook->makeCurrent();
        UndoReset();
        // These globals outlive a test, so each test starts from the same values whatever the one
        // before it left.
        _knPending = true;
        _knNeedsRebuild = true;
        _knCheckDecls = true;
    }
    ~RightClickTest() override {
        // One test leaves this at 1 for its last click; cleared here, it cannot turn a later
        // test's click into a double click.
        _doubleClick = 0;
        UndoReset();
        // Released by hand, after the undo reset and before the current notebook is cleared. Left
        // to the member's own destruction, it would go only after this whole body had run.
        notebook.reset();
        ClearCurrentNotebook();
        ClearCurrentTheory();
        _hiliteShown = false;
    }
    RightClickTest(const RightClickTest&) = delete;
    RightClickTest& operator=(const RightClickTest&) = delete;
    RightClickTest(RightClickTest&&) = delete;
    RightClickTest& operator=(RightClickTest&&) = delete;

    // A laid-out statement row of `text`; its expression.
    MathObj statement(const std::string& text) {
        const MathObj row = NewStatementObj(ReadExpr(text));
        AppendRow(row, notebook->root);
        LayoutNotebook(*port, *notebook);
        return GetSubObj(row, 0);
    }
    SelRec rightClick(oPoint p) {
        // Starts as null, so a null object in the result means that the click named no target.
        // Whether the click was taken is kept apart, in `hit`.
        SelRec target{nullptr, 0};
        hit = RClickRoot(notebook->root, p, p, &target);
        return target;
    }

    test::CodeTexts texts;
    test::AlertLog alerts;
    ScriptedMenus menus;
    std::unique_ptr<Notebook> notebook = std::make_unique<Notebook>();
    bool hit = false;
};

TEST_F(RightClickTest, ANameOrNumberShowsNoMenu) {
    const MathObj e = statement("a/2");
    for (const MathObj leaf : {GetSubObj(e, 0), GetSubObj(e, 1)}) {
        const SelRec r = rightClick(Centre(leaf));
        EXPECT_TRUE(hit);
        EXPECT_EQ(r.obj, nullptr);
    }
    EXPECT_TRUE(menus.shown.empty());
}

TEST_F(RightClickTest, AQuotientsBarShowsTheMenuOnTheQuotient) {
    const MathObj e = statement("a/b");
    const oZone top = AbsBox(GetSubObj(e, 0));
    const oZone bottom = AbsBox(GetSubObj(e, 1));
    // The bar lies in the gap between the two boxes: with the numerator ending at 50 and the
    // denominator starting at 54, the click is at 52.
    const oPoint bar{(top.left + top.right) / 2, (top.bottom + bottom.top) / 2};
    (void)rightClick(bar);
    ASSERT_EQ(menus.shown, std::vector<int32_t>{rid_CtxTextEdit3Menu});
    // The menu acts on what was clicked: it is selected while the menu shows.
    EXPECT_EQ(menus.selectedWhenShown.obj, e);
}

TEST_F(RightClickTest, ASumShowsTheMenuWithoutDescending) {
    // The click is on `a` itself, yet the sum is expected; in a quotient the same click on a name
    // shows no menu.
    const MathObj e = statement("a+b");
    (void)rightClick(Centre(GetSubObj(e, 0)));
    ASSERT_EQ(menus.shown.size(), 1U);
    EXPECT_EQ(menus.selectedWhenShown.obj, e);
}

TEST_F(RightClickTest, AParenthesisIsConsumedWithoutAMenu) {
    const MathObj e = statement("(a+b)^2");
    const MathObj sum = GetSubObj(e, 0);
    // One unit left of the sum's own box, where the parenthesis is drawn.
    const oZone z = AbsBox(sum);
    (void)rightClick(oPoint{z.left - 1, (z.top + z.bottom) / 2});
    EXPECT_TRUE(hit);
    EXPECT_TRUE(menus.shown.empty());
}

TEST_F(RightClickTest, ADoubleClickOnANegatedTermTargetsTheSum) {
    const MathObj e = statement("a-b");
    const MathObj negation = GetSubObj(e, 1);
    ASSERT_EQ(ObjType(negation), OBJ_NEG);
    const oZone z = AbsBox(negation);
    const oZone operand = AbsBox(GetSubObj(negation, 0));
    // The minus sign fills the space between the negation's left edge and its operand's: edges at
    // 100 and 108 put the click at 104.
    const oPoint minus{(z.left + operand.left) / 2, (z.top + z.bottom) / 2};
    _doubleClick = 1;
    const SelRec r = rightClick(minus);
    EXPECT_EQ(r.obj, e);
    EXPECT_EQ(r.pos, SEL_WHOLE);
    // Where the negation is no term of a sum it is its own target.
    const MathObj relation = statement("a=-b");
    const MathObj inRelation = GetSubObj(relation, 1);
    const oZone nz = AbsBox(inRelation);
    const oZone nOperand = AbsBox(GetSubObj(inRelation, 0));
    // The double-click flag is still set, so only the parent differs from the case above: a
    // relation here, a sum there.
    EXPECT_EQ(rightClick(oPoint{(nz.left + nOperand.left) / 2, (nz.top + nz.bottom) / 2}).obj,
              inRelation);
}

TEST_F(RightClickTest, AFailingEngineItemShowsItsAlertAndTheHighlightComesBack) {
    // Matrices of different sizes do not add.
    const MathObj e = statement("(1,2)+(3,4,5)");
    const int32_t rows = SubObjCount(notebook->root);
    menus.choice = rid_CtxCompute3Calculate3;
    // The highlight must be on before the click, or finding it on afterwards would not show that
    // it was restored.
    ShowSelection(true);
    (void)rightClick(Centre(e));
    ASSERT_EQ(menus.shown.size(), 1U);
    ASSERT_EQ(alerts.entries().size(), 1U);
    EXPECT_NE(alerts.entries()[0].text.find(test::CodeText(66234)), std::string::npos);
    EXPECT_TRUE(_hiliteShown);
    EXPECT_EQ(SubObjCount(notebook->root), rows);
    EXPECT_EQ(SelectionCount(), 1);
}

// Simplify is run by the command handlers above the views, as the menu's Simplify command.
TEST_F(RightClickTest, TheSimplifyItemSimplifiesTheClickedExpression) {
    const MathObj e = statement("a+a");
    const MathObj row = ParentOf(e);
    menus.choice = rid_CtxCompute3Simplify3;
    (void)rightClick(Centre(e));
    ASSERT_EQ(menus.shown.size(), 1U);
    EXPECT_TRUE(alerts.entries().empty());
    // The statement stays; its simplified form is concluded in the row after it.
    EXPECT_EQ(test::WriteExpr(StatementExpr(row)), "a+a");
    // The new row must directly follow the statement and be the last: a statement at index 0 means
    // two rows, with the result at index 1. Asserting this also keeps the next lookup within
    // range.
    ASSERT_EQ(SubObjCount(notebook->root), IndexInParent(row) + 2);
    const MathObj made = GetSubObj(notebook->root, IndexInParent(row) + 1);
    EXPECT_EQ(test::WriteExpr(StatementExpr(made)), "a+a=2*a");
}

TEST_F(RightClickTest, TheCancelItemDoesNothing) {
    const MathObj e = statement("a+b");
    menus.choice = rid_CtxTextEdit3Cancel;
    (void)rightClick(Centre(e));
    EXPECT_TRUE(alerts.entries().empty());
    EXPECT_EQ(test::WriteExpr(StatementExpr(ParentOf(e))), "a+b");
}

// A graph: its top-left cell, the properties icon, shows the menu for the whole graph; the
// frame keeps the click; under the frame, clear of its lines, the menu acts on the graph.
TEST_F(RightClickTest, AGraphsTopLeftCellShowsTheMenuForTheGraph) {
    const MathObj graph = NewGraphObj(ReadExpr("0...10"), ReadExpr("0...10"));
    GraphFieldsOf(graph)->frame = oZone{1, 1, 300, 200, 0, 0};
    // With the details shown, the row reaches below the frame, which gives the third case
    // somewhere to click.
    GraphFieldsOf(graph)->flags |= GRAPH_DETAILS_SHOWN;
    AppendRow(graph, notebook->root);
    LayoutNotebook(*port, *notebook);
    const oZone row = AbsBox(graph);
    SetGraphGeometry(graph);
    // A copy, since the geometry is a global that later graph work may fill again.
    const oZone frame = _graphGeom.frame;
    // Makes sure that the point 2 below the frame still falls inside the graph's row.
    ASSERT_GT(row.bottom, frame.bottom + 4);
    const int32_t cell = _dispMetrics[M_CELL];
    struct Case {
        const char* where;
        oPoint at;
        bool menu;
    };
    const Case cases[] = {
        {"top-left cell", {row.left + cell / 2, row.top + cell / 2}, true},
        {"plot area", {(frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2}, false},
        // Left of the lines under the frame.
        {"under the frame", {frame.left + 2, frame.bottom + 2}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        // One recorder serves all three clicks, so it is emptied first; otherwise the count would
        // add up and an old selection could pass for a new one.
        menus.shown.clear();
        menus.selectedWhenShown = SelRec{nullptr, 0};
        (void)rightClick(c.at);
        EXPECT_TRUE(hit);
        EXPECT_EQ(menus.shown.size(), c.menu ? 1U : 0U);
        if (c.menu) {
            EXPECT_EQ(menus.shown[0], rid_CtxTextEdit3Menu);
            EXPECT_EQ(menus.selectedWhenShown.obj, graph);
        }
    }
}

} // namespace
} // namespace qv
