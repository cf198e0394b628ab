/*
 * Presses on the popup fields of rows, on graph controls and on tracked buttons, checked without a
 * real menu or dialog. A test adds rows to a current notebook, which lays them out, works out a
 * screen point from the shared _dispMetrics, and sends it through ClickObj from the root.
 * ScriptedControls stands in for the menus and the colour dialog: its choice is set before the
 * press and its counters are read after it. The graph tests also put a view in _notebookPort whose
 * drags end at a point set beforehand. Since box and geometry calls leave their answers in
 * globals, each measurement has to be read before the next one replaces it.
 */
#include "display/row_controls.h"

#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "display/click.h"
#include "display/disp_metrics.h"
#include "display/draw.h"
#include "display/layout.h"
#include "display/layout_fixture.h"
#include "display/layout_notebook.h"
#include "display/notebook_view.h"
#include "display/worded_rows.h"
#include "gen/rids.h"
#include "graph/graph_controls.h"
#include "graph/graph_geometry.h"
#include "math/declarations.h"
#include "math/numbers.h"
#include "math/rule_rows.h"
#include "math/statement.h"
#include "math/store.h"
#include "math/symbols.h"
#include "math/theory.h"
#include "math/type_chars.h"
#include "notebook/edit_modes.h"
#include "notebook/graph_objects.h"
#include "notebook/notebook.h"
#include "numeric/calc.h"
#include "support/expr_text.h"
#include "support/scripted_pane.h"
#include "x11/dialog.h"
#include "x11/pane.h"
#include "x11/popup_field.h"

namespace qv {
namespace {

using test::ReadExpr;

// The user's side of a field's menu: answers with a scripted entry when the press lies in
// the field, and remembers what the menu was opened with.
class ScriptedControls final : public RowControlUi {
public:
    ScriptedControls()
        : installed(*this) {}
    ~ScriptedControls() override = default;
    ScriptedControls(const ScriptedControls&) = delete;
    ScriptedControls& operator=(const ScriptedControls&) = delete;
    ScriptedControls(ScriptedControls&&) = delete;
    ScriptedControls& operator=(ScriptedControls&&) = delete;

    // Answers 0 when nothing was chosen or the press missed, 1 when the field's own entry was
    // chosen again, and 2 when the field took a new entry. Only the last case writes to the field.
    int32_t trackField(PopupField& field, oPoint point, int32_t dx, int32_t dy,
                       int32_t onlyEntry) override {
        // The field's zone is relative to its row; dx and dy move a copy of it to the screen, so
        // the field itself keeps its relative place.
        oZone z = field.zone;
        oZoneOffset(z, dx, dy);
        // Recorded before the hit test, so that a press which misses still tells a test where the
        // field lies. ANewProjectionRedrawsTheGraph finds its fields this way.
        offered.emplace_back(field.menuRid, z);
        if (!oPtInZone(z, point)) {
            return 0;
        }
        ++opened;
        openedMenu = field.menuRid;
        openedOnly = onlyEntry;
        // A choice of 0 is a menu opened and left without choosing; it still counts in opened.
        if (choice == 0) {
            return 0;
        }
        if (choice == field.entryRid) {
            return 1;
        }
        // Entry and value change together, so that the field never shows one entry while holding
        // the value of another.
        field.entryRid = choice;
        field.value = xPopupValueOfItem(field.menuRid, choice);
        return 2;
    }
    // Counts the question even when it is refused, and writes the colour only when confirm is set,
    // so a cancelled dialog leaves the caller's colour alone.
    bool pickColour(const char* /*prompt*/, oColor& colour) override {
        ++picked;
        if (confirm) {
            colour = picks;
        }
        return confirm;
    }

    // Where the press looked for each field it tried: its menu and its zone on the screen.
    std::vector<std::pair<int32_t, oZone>> offered;
    int32_t choice = 0;
    int32_t opened = 0;
    int32_t openedMenu = 0;
    // Starts at -1 because 0 is an answer the tests expect: reading 0 proves that a menu was
    // really opened.
    int32_t openedOnly = -1;
    bool confirm = false;
    oColor picks{};
    int32_t picked = 0;

private:
    // Declared last, so it is built after the script's fields have their values and is destroyed
    // before they go.
    ScopedSeam<RowControlUi> installed;
};

// Keeps one notebook current for the length of a test, with the scripted controls installed. Tests
// reach the code through add and press, and read the outcome from ui, hit and the row itself.
class RowControlTest : public test::LayoutTest {
protected:
    RowControlTest() {
        notebook->settings = settings;
        notebook->makeCurrent();
    }
    // The notebook goes first, while the scripted controls and the layout fixture still exist;
    // then the current notebook is cleared so that the next test does not inherit it.
    ~RowControlTest() override {
        notebook.reset();
        ClearCurrentNotebook();
    }
    RowControlTest(const RowControlTest&) = delete;
    RowControlTest& operator=(const RowControlTest&) = delete;
    RowControlTest(RowControlTest&&) = delete;
    RowControlTest& operator=(RowControlTest&&) = delete;

    // Lays out the whole notebook after each row, because a press can only be aimed at a row that
    // has its box. Rows added earlier are laid out again too.
    MathObj add(MathObj row) {
        AppendRow(row, notebook->root);
        LayoutNotebook(*port, *notebook);
        return row;
    }
    // The centre of the row's sentence argument `index` (a field), on the screen.
    static oPoint FieldCentre(MathObj row, size_t index) {
        // GetObjBox leaves the row's screen box in _dispMetrics. The corner is copied out at once,
        // since the metrics are shared by all measuring code.
        GetObjBox(row);
        const int32_t left = _dispMetrics[M_ABS_LEFT];
        const int32_t top = _dispMetrics[M_ABS_TOP];
        const std::vector<WordyArg> args = PlacedWordedArgs(row);
        // EXPECT_LT only records the failure and goes on; at() then throws on a bad index instead
        // of reading past the end.
        EXPECT_LT(index, args.size());
        const TextBox& p = args.at(index).placed;
        EXPECT_GT(p.right, p.left);
        // Placed boxes are relative to the row's corner: with the row at left 40 and a field from
        // 10 to 30, the centre is 40 + (10 + 30) / 2 = 60.
        return oPoint{left + (p.left + p.right) / 2, top + (p.top + p.bottom) / 2};
    }
    SelRec press(oPoint p) {
        // Starts with no object, so a null obj afterwards means the press selected nothing.
        // Whether the press was taken at all is kept apart, in hit.
        SelRec result{nullptr, 0};
        hit = ClickObj(notebook->root, p, p, &result);
        return result;
    }

    ScriptedControls ui;
    std::unique_ptr<Notebook> notebook = std::make_unique<Notebook>();
    bool hit = false;
};

TEST_F(RowControlTest, ANewClassRefreshesTheRowAndInvalidatesTheNotebook) {
    const MathObj other = add(NewStatementObj(ReadExpr("a+b")));
    const MathObj decl = add(NewDeclObj(NewNameObj("x"), CLASS_VARIABLE));
    // Without this the last check would prove nothing: the flag has to be set before the press in
    // order to be seen cleared.
    ASSERT_NE(Blk(other).flags & OBJ_LAID_OUT, 0);
    ui.choice = rid_ClassConstant;
    const SelRec r = press(FieldCentre(decl, 0));
    EXPECT_TRUE(hit);
    EXPECT_EQ(r.obj, nullptr);
    EXPECT_EQ(ui.openedMenu, rid_ClassMenu);
    // 0 means the menu was not limited to one entry; a built-in behaviour, tested below, passes
    // the current entry instead.
    EXPECT_EQ(ui.openedOnly, 0);
    EXPECT_EQ(DeclKind(decl), CLASS_CONSTANT);
    EXPECT_EQ(DeclFields(decl).kindField.item, rid_ClassConstant);
    // The whole notebook is laid out again, not only the declaration.
    EXPECT_EQ(Blk(other).flags & OBJ_LAID_OUT, 0);
}

TEST_F(RowControlTest, TheSameEntryAgainChangesAndSelectsNothing) {
    const MathObj other = add(NewStatementObj(ReadExpr("a+b")));
    const MathObj decl = add(NewDeclObj(NewNameObj("x"), CLASS_VARIABLE));
    const RowPopupField before = DeclFields(decl).kindField;
    // The class the declaration already has, so trackField answers 1 and the row must not be
    // refreshed.
    ui.choice = rid_ClassVariable;
    const SelRec r = press(FieldCentre(decl, 0));
    EXPECT_EQ(ui.opened, 1);
    EXPECT_EQ(r.obj, nullptr);
    EXPECT_EQ(DeclFields(decl).kindField, before);
    // The neighbouring row still has its layout, which shows that the notebook was not
    // invalidated.
    EXPECT_NE(Blk(other).flags & OBJ_LAID_OUT, 0);
}

TEST_F(RowControlTest, APressOutsideTheFieldsAndNameSelectsTheRow) {
    const MathObj decl = add(NewDeclObj(NewNameObj("x"), CLASS_VARIABLE));
    GetObjBox(decl);
    // One pixel in from the bottom-right corner is still in the row but away from its fields and
    // name.
    const oPoint p{_dispMetrics[M_ABS_RIGHT] - 1, _dispMetrics[M_ABS_BOTTOM] - 1};
    const SelRec r = press(p);
    EXPECT_EQ(ui.opened, 0);
    EXPECT_EQ(r.obj, decl);
    // The declared name takes its own presses.
    GetObjBox(Child(decl, 0));
    const oPoint inName{(_dispMetrics[M_ABS_LEFT] + _dispMetrics[M_ABS_RIGHT]) / 2,
                        (_dispMetrics[M_ABS_TOP] + _dispMetrics[M_ABS_BOTTOM]) / 2};
    EXPECT_EQ(press(inName).obj, Child(decl, 0));
    EXPECT_EQ(ui.opened, 0);
}

TEST_F(RowControlTest, ABuiltInBehaviourLeavesOnlyTheCurrentClassToChoose) {
    const SpecialSymbol* symbol = nullptr;
    // Takes the first built-in that has its default name as text, not by id, and that the
    // behaviour menu offers, so the test depends on no particular symbol.
    for (const SpecialSymbol& s : SpecialSymbols()) {
        if (s.defaultNameId == 0 && s.defaultName != nullptr &&
            xPopupItemForValue(rid_BehaviorMenu, s.code) != 0) {
            symbol = &s;
            break;
        }
    }
    ASSERT_NE(symbol, nullptr);
    // A declaration whose name is still a placeholder takes the built-in's name.
    const MathObj decl = add(NewDeclObj(NewPlaceholderObj(), CLASS_VARIABLE));
    // The menu works in entries and the symbol table in codes: the code is turned into an entry
    // here, and trackField turns the entry back into the field's value.
    ui.choice = xPopupItemForValue(rid_BehaviorMenu, symbol->code);
    (void)press(FieldCentre(decl, 2));
    EXPECT_EQ(ui.openedMenu, rid_BehaviorMenu);
    EXPECT_EQ(DeclSymbolCode(decl), symbol->code);
    ASSERT_NE(Child(decl, 0), nullptr);
    EXPECT_EQ(ObjType(Child(decl, 0)), OBJ_NAME);
    EXPECT_EQ(ObjText(Child(decl, 0)), PredefNameOf(symbol->code));

    // The press gave the declaration a new name, which changes its sentence; the fields are placed
    // again before the next one is aimed at.
    LayoutNotebook(*port, *notebook);
    // Nothing is to be chosen this time: the menu is opened only to see which entry it was limited
    // to.
    ui.choice = 0;
    (void)press(FieldCentre(decl, 0));
    EXPECT_EQ(ui.openedMenu, rid_ClassMenu);
    EXPECT_EQ(ui.openedOnly, DeclFields(decl).kindField.item);
}

TEST_F(RowControlTest, RuleAndIndependenceFieldsTakeTheirChoice) {
    const MathObj rule = add(NewRuleObj(ReadExpr("a"), ReadExpr("b")));
    ui.choice = rid_RuleExpand;
    (void)press(FieldCentre(rule, 0));
    EXPECT_EQ(RuleKind(rule), RULE_KEY_EXPAND);

    const MathObj independence = add(NewIndependenceRow(ReadExpr("t"), 1));
    const std::vector<int32_t> entries = xPopupEntries(rid_IndependenceMenu);
    ASSERT_GE(entries.size(), 2U);
    // Picks whichever of the first two entries is not the current one, so that the press is a real
    // change and not the same entry again.
    const int32_t other =
        entries[0] == IndependenceLabel(independence).item ? entries[1] : entries[0];
    ui.choice = other;
    (void)press(FieldCentre(independence, 1));
    EXPECT_EQ(IndependenceLabel(independence).item, other);
}

TEST_F(RowControlTest, OtherColourCancelledKeepsTheColourAndTheEntry) {
    RowPopupField field{rid_ColorMenu, rid_ColorRed,
                        xPopupValueOfItem(rid_ColorMenu, rid_ColorRed)};
    const oZone zone{0, 0, 50, 20, 10, 10};
    // No row is measured here, so the corner is set by hand. At 0, 0 the zone's own coordinates
    // are screen coordinates, and 5, 5 falls inside it.
    _dispMetrics[M_ABS_LEFT] = 0;
    _dispMetrics[M_ABS_TOP] = 0;
    ui.choice = rid_ColorOther;
    bool changed = false;
    // Kept before the click, which overwrites the entry with "Other"; ChooseMenuColor needs it to
    // put the red entry back when the dialog is cancelled.
    const int32_t previous = field.item;
    ASSERT_TRUE(PopupFieldClick(field, zone, oPoint{5, 5}, &changed));
    EXPECT_TRUE(changed);
    oColor colour{1, 2, 3, 255};
    ui.confirm = false;
    EXPECT_FALSE(ChooseMenuColor(field, previous, &colour));
    EXPECT_EQ(ui.picked, 1);
    EXPECT_EQ(colour, (oColor{1, 2, 3, 255}));
    EXPECT_EQ(field.item, rid_ColorRed);
    EXPECT_EQ(field.value, 0xFF0000);

    // "Other" chosen while it is the field's entry still asks.
    field.item = rid_ColorOther;
    // trackField answers 1 here, the same entry again. For "Other" that must still be reported as
    // a change, or the user could never pick a second colour of their own.
    changed = false;
    ASSERT_TRUE(PopupFieldClick(field, zone, oPoint{5, 5}, &changed));
    EXPECT_TRUE(changed);
    ui.confirm = true;
    ui.picks = oColor{10, 20, 30, 255};
    EXPECT_TRUE(ChooseMenuColor(field, rid_ColorRed, &colour));
    EXPECT_EQ(colour.red, 10);
    EXPECT_EQ(colour.blue, 30);
}

TEST_F(RowControlTest, AMenuColourIsUnpackedFromItsValue) {
    RowPopupField field{rid_ColorMenu, rid_ColorOrange,
                        xPopupValueOfItem(rid_ColorMenu, rid_ColorOrange)};
    oColor colour{};
    // Red lies in the high byte, as in 0xFF0000 for the red entry, so orange comes apart into
    // 0xFF, 0x80 and 0. A fixed entry must not open the colour dialog.
    EXPECT_TRUE(ChooseMenuColor(field, rid_ColorOrange, &colour));
    EXPECT_EQ(colour.red, 0xFF);
    EXPECT_EQ(colour.green, 0x80);
    EXPECT_EQ(colour.blue, 0);
    EXPECT_EQ(ui.picked, 0);
}

// The action is passed as a plain function, which can carry no state, so the log is static. It
// outlives a test and has to be cleared before use.
struct ActionLog {
    static inline std::vector<std::pair<MathObj, oWidget*>> runs;
    static void Record(MathObj object, oWidget& pane) { runs.emplace_back(object, &pane); }
};

TEST_F(RowControlTest, AButtonActsOnlyWhenReleasedOverIt) {
    const oZone button{10, 10, 50, 30, 0, 0};
    const oZone paneArea{0, 0, 200, 100, 0, 0};
    const test::ObjPtr object = test::ReadOwned("x");
    ActionLog::runs.clear();
    // Tracking may draw in the pane's port; whichever port was current before must be current
    // again afterwards.
    oGraphPort* const before = _curPort;
    // In, out, in again, released inside: shown, removed, shown, removed at the end.
    test::ScriptedPane inside({{20, 20}, {80, 20}, {30, 25}}, {31, 26}, paneArea);
    // The button spans 10 to 50 across, so 20 and 30 are over it and 80 is not. The release at 31,
    // 26 is inside, so the action runs once with the object and the pane.
    EXPECT_TRUE(TrackObjDrag(button, inside, &ActionLog::Record, object.get()));
    EXPECT_EQ(inside.inversions, 4);
    ASSERT_EQ(ActionLog::runs.size(), 1U);
    EXPECT_EQ(ActionLog::runs[0].first, object.get());
    EXPECT_EQ(ActionLog::runs[0].second, &inside);
    // Released outside: the button looks as before and nothing runs.
    test::ScriptedPane outside({{20, 20}}, {90, 90}, paneArea);
    EXPECT_FALSE(TrackObjDrag(button, outside, &ActionLog::Record, object.get()));
    // The press at 20, 20 shows the button once and leaving it removes that again. The single run
    // in the log is still the one from the first pane.
    EXPECT_EQ(outside.inversions, 2);
    EXPECT_EQ(ActionLog::runs.size(), 1U);
    EXPECT_EQ(_curPort, before);
}

// A view whose button is released where it was pressed; it draws nothing.
class PressedView final : public NotebookView {
public:
    PressedView() {
        resolution = test::RESOLUTION_96_DPI;
        scale = 1;
    }
    // Skips the moves and the feedback and goes straight to the end of the drag, handing on its
    // answer. release has to be set before the press.
    int32_t trackDrag(const DragCallback& /*move*/, const DragEndCallback& end,
                      const DragCallback& /*feedback*/) override {
        return end(release);
    }
    void paintPolygon(std::span<const oPoint> /*points*/, const oColor* /*fill*/,
                      TransferMode /*mode*/, int32_t /*lineWidth*/, int32_t /*shape*/) override {}
    void invalidate(const oZone* /*zone*/) override {}
    oPoint release{};
};

// Adds a notebook view for the graph controls to track and redraw in. _notebookPort points at a
// member, so the destructor clears it before the view is gone.
class GraphRowTest : public RowControlTest {
protected:
    GraphRowTest() { _notebookPort = &view; }
    ~GraphRowTest() override { _notebookPort = nullptr; }
    GraphRowTest(const GraphRowTest&) = delete;
    GraphRowTest& operator=(const GraphRowTest&) = delete;
    GraphRowTest(GraphRowTest&&) = delete;
    GraphRowTest& operator=(GraphRowTest&&) = delete;

    MathObj addGraph(bool solid, uint8_t flags) {
        MathObj graph =
            solid ? NewGraph3DObj(ReadExpr("0...10"), ReadExpr("0...10"), ReadExpr("0...10"))
                  : NewGraphObj(ReadExpr("0...10"), ReadExpr("0...10"));
        // Frame and flags are set before add, because add lays the graph out and the details under
        // the frame have to be part of that layout.
        GraphFieldsOf(graph)->frame = oZone{1, 1, 300, 200, 0, 0};
        GraphFieldsOf(graph)->flags = flags;
        return add(graph);
    }
    // The graph's frame on the screen.
    static oZone frame(MathObj graph) {
        // GetObjBox comes first: it puts the graph's place in the metrics that the geometry is
        // then worked out from. The frame is returned as a copy, since _graphGeom is shared.
        GetObjBox(graph);
        SetGraphGeometry(graph);
        return _graphGeom.frame;
    }
    SelRec pressAt(oPoint p) {
        view.release = p;
        return press(p);
    }
    // Reads one end of an axis range from the graph's settings: axis 0 is the first range, and
    // which is 0 for the low end and 1 for the high end, so 0...10 gives 10 for which 1.
    static double end(MathObj graph, int32_t axis, int32_t which) {
        return CalcReal(GetSubObj(GetSubObj(graph, GraphSettingsIndex(graph) + axis), which));
    }

    PressedView view;
};

// Only the top-left cell selects a graph: a press anywhere else that no field or expression
// takes goes to the graph's own controls and selects nothing.
TEST_F(GraphRowTest, OnlyTheTopLeftCellSelectsTheGraph) {
    struct Case {
        const char* where;
        bool selects;
        double xHigh; // after the press
    };
    const Case cases[] = {
        {"top-left cell", true, 10},
        {"zoom button", false, 15},
        {"plot area", false, 10},
        {"under the frame, clear of the lines", false, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        // A new graph for each case, so that the zoom of one case does not change the range the
        // next one starts from.
        MathObj graph = addGraph(false, GRAPH_DETAILS_SHOWN);
        const oZone f = frame(graph);
        const int32_t cell = _dispMetrics[M_CELL];
        GetObjBox(graph);
        const oZone row{_dispMetrics[M_ABS_LEFT],
                        _dispMetrics[M_ABS_TOP],
                        _dispMetrics[M_ABS_RIGHT],
                        _dispMetrics[M_ABS_BOTTOM],
                        0,
                        0};
        // The last point lies under the frame; the row has to reach well below it, or that press
        // would miss the graph altogether.
        ASSERT_GT(row.bottom, f.bottom + 2 * cell);
        // GraphControlButtonRect takes no graph and works from the current geometry, so this is
        // set for the graph just before asking.
        SetGraphGeometry(graph);
        const oZone zoom = GraphControlButtonRect(1);
        const oPoint points[] = {
            {f.left + cell / 2, f.top + cell / 2},
            {(zoom.left + zoom.right) / 2, (zoom.top + zoom.bottom) / 2},
            {(f.left + f.right) / 2, (f.top + f.bottom) / 2},
            // Left of the lines under the frame.
            {f.left + 2, f.bottom + 2},
        };
        // The position of the case picks its point, so points and cases must stay in the same
        // order.
        const oPoint p = points[&c - cases];
        const SelRec r = pressAt(p);
        // Even where nothing is selected the press counts as taken.
        EXPECT_TRUE(hit);
        EXPECT_EQ(r.obj, c.selects ? graph : nullptr);
        EXPECT_DOUBLE_EQ(end(graph, 0, 1), c.xHigh);
    }
}

// A new perspective (solid graphs) or cropping computes the graph again: it is invalidated,
// asks to be drawn, and the notebook is changed; nothing is selected.
TEST_F(GraphRowTest, ANewProjectionRedrawsTheGraph) {
    struct Case {
        bool solid;
        int32_t menu;
        int32_t entry;
    };
    const Case cases[] = {
        {true, rid_PerspectiveMenu, rid_PerspectiveDeepest},
        {true, rid_CroppingMenu, rid_CroppingTightest},
        {false, rid_CroppingMenu, rid_CroppingTightest},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.menu);
        MathObj graph = addGraph(c.solid, GRAPH_DETAILS_SHOWN);
        GraphFields& fields = *GraphFieldsOf(graph);
        // A reference into the graph's own fields, so the checks after the press see what the
        // press wrote.
        RowPopupField& field = c.menu == rid_PerspectiveMenu ? fields.perspective : fields.cropping;
        const int32_t before = field.value;
        // A first press beside the fields shows where they are.
        ui.offered.clear();
        ui.choice = 0;
        GetObjBox(graph);
        (void)pressAt(oPoint{_dispMetrics[M_ABS_RIGHT] - 2, _dispMetrics[M_ABS_BOTTOM] - 2});
        oZone zone{};
        for (const auto& [menu, z] : ui.offered) {
            // Keeps the zone of the wanted menu among all the fields the press tried; the others
            // leave it unchanged.
            zone = menu == c.menu ? z : zone;
        }
        // An empty zone means the field was never offered, and there would be nothing to press.
        ASSERT_LT(zone.left, zone.right);
        // Each state is first set to the opposite of what is expected, so that the checks below
        // can only pass through what the press does.
        fields.flags &= static_cast<uint8_t>(~GRAPH_DRAW_REQUESTED);
        Blk(graph).flags |= OBJ_DRAWN;
        notebook->changed = false;
        _quietEdit = true;
        _undoEachStep = false;
        ui.choice = c.entry;
        const SelRec r =
            pressAt(oPoint{(zone.left + zone.right) / 2, (zone.top + zone.bottom) / 2});
        EXPECT_EQ(r.obj, nullptr);
        EXPECT_NE(field.value, before);
        EXPECT_EQ(field.item, c.entry);
        EXPECT_NE(fields.flags & GRAPH_DRAW_REQUESTED, 0);
        EXPECT_EQ(Blk(graph).flags & OBJ_DRAWN, 0);
        EXPECT_TRUE(notebook->changed);
        // Later edits are recorded and shown one by one.
        EXPECT_FALSE(_quietEdit);
        EXPECT_TRUE(_undoEachStep);
    }
}

} // namespace
} // namespace qv
