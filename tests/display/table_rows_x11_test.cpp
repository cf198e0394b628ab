// A value table made, edited, transformed, saved and read back through a real window: menus
// and cells clicked and keys typed with xdotool, the new-table dialog answered while it runs.
// Screenshots go to test-output/.

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
// The X headers come after the test framework: their macros (None, Bool) are names to it.
#include <X11/Intrinsic.h>
#include <X11/Xlib.h>
#include <Xm/FileSB.h>
#include <Xm/Xm.h>

#include "dispatch/open_document.h"
#include "display/disp_metrics.h"
#include "display/file_view.h"
#include "display/layout.h"
#include "gen/rids.h"
#include "graph/table_view.h"
#include "math/conclusions.h"
#include "math/numbers.h"
#include "math/statement.h"
#include "math/store.h"
#include "math/theory.h"
#include "math/type_chars.h"
#include "notebook/notebook.h"
#include "notebook/selection.h"
#include "numeric/value_table.h"
#include "support/alert_log.h"
#include "support/app_display.h"
#include "support/bare_or_managed.h"
#include "support/dialog_steps.h"
#include "support/expr_text.h"
#include "support/notebook_files.h"
#include "support/pointer_actions.h"
#include "support/read_pixels.h"
#include "support/table_steps.h"
#include "support/temp_folder.h"
#include "support/view_points.h"
#include "support/window_fixture.h"
#include "support/window_stacking.h"
#include "x11/dialog.h"
#include "x11/file_names.h"
#include "x11/graphics.h"
#include "x11/menus.h"
#include "x11/window.h"
#include "x11/window_port.h"

namespace qv {
namespace {

using test::At;
using test::ChooseMenu;
using test::ClickScreen;
using test::OnScreen;
using test::Screenshot;
using test::Settle;
using test::Shell;

// A press held as a hand holds it, so that a button drawn in a row tracks it and acts on
// its release.
void PressScreen(oPoint p) {
    Shell("xdotool mousemove " + At(p) + " mousedown 1 sleep 0.4 mouseup 1");
    Settle();
}

// The centre of a zone of a laid-out table, on the screen.
oPoint TablePoint(FileView* view, MathObj table, const oZone& z) {
    GetObjBox(table);
    const oPoint p{_dispMetrics[M_ABS_LEFT] + (z.left + z.right) / 2,
                   _dispMetrics[M_ABS_TOP] + (z.top + z.bottom) / 2};
    return OnScreen(view, p);
}

void Keys(const std::string& keys) {
    Shell("xdotool key --delay 60 " + keys);
    Settle();
}

// A table as its file keeps it: heading, start, step and every value.
struct TableText {
    std::string heading;
    double start = 0;
    double step = 0;
    std::vector<std::string> values;
};

TableText Snapshot(MathObj table) {
    TableText t;
    t.heading = test::WriteExpr(GetSubObj(table, TABLE_HEADING));
    t.start = TableFields(table).start;
    t.step = TableFields(table).step;
    const int32_t n = TableFields(table).count * TableValueWidth(table);
    for (int32_t i = 0; i < n; ++i) {
        t.values.push_back(FormatRealText(TableValues(table)[i], true, RealTextMode::FULL));
    }
    return t;
}

void ExpectSame(const TableText& a, const TableText& b) {
    EXPECT_EQ(a.heading, b.heading);
    EXPECT_EQ(a.start, b.start);
    EXPECT_EQ(a.step, b.step);
    EXPECT_EQ(a.values, b.values);
}

std::vector<MathObj> Tables(Notebook& notebook) {
    std::vector<MathObj> tables;
    for (int32_t i = FirstSubObjIndex(notebook.root); i < SubObjCount(notebook.root); ++i) {
        if (ObjType(GetSubObj(notebook.root, i)) == OBJ_VALUE_TABLE) {
            tables.push_back(GetSubObj(notebook.root, i));
        }
    }
    return tables;
}

// The shares of dark and of light pixels of a zone of the view (the view's coordinates), read
// back from the window.
struct Shades {
    double dark = 0;
    double light = 0;
};
Shades ShadesOf(FileView* view, const oZone& zone) {
    const test::ReadPixels pixels = test::ReadViewPixels(view, zone);
    if (pixels.empty()) {
        return {-1, -1};
    }
    int32_t dark = 0;
    int32_t light = 0;
    for (const uint32_t p : pixels.rgb) {
        const uint32_t sum = test::ChannelSum(p);
        dark += sum < 3 * 64 ? 1 : 0;
        light += sum > 3 * 192 ? 1 : 0;
    }
    const auto n = static_cast<double>(pixels.rgb.size());
    return {dark / n, light / n};
}

// The zones of the title line's words and heading, absolute in the view.
struct TitleZones {
    oZone words;
    oZone heading;
};
TitleZones TitleOf(MathObj table) {
    const TableLayout l = TableLayoutOf(table);
    GetObjBox(table);
    const int32_t left = _dispMetrics[M_ABS_LEFT];
    const int32_t top = _dispMetrics[M_ABS_TOP];
    const ObjBlock& h = Blk(GetSubObj(table, TABLE_HEADING));
    TitleZones t;
    t.heading = {left + h.box[BOX_LEFT],
                 top + h.box[BOX_TOP],
                 left + h.box[BOX_RIGHT],
                 top + h.box[BOX_BOTTOM],
                 0,
                 0};
    t.words = {left + l.icon.right + 2, t.heading.top, t.heading.left - 2, t.heading.bottom, 0, 0};
    return t;
}

constexpr const char* SQUARE = "~v356 200\n"
                               "~w143 5 300 620 0 0 0 0 ~V?v0 (x)~p0\n"
                               "0 ~A(x^2)~p0\n"
                               "0 ~e\n";

class TableRowsX11 : public test::WindowFixture {
protected:
    test::TempFolder folder{"qv-table-rows"};
};

TEST_F(TableRowsX11, AGeneratedTableIsEditedTransformedSavedAndReadBack) {
    folder.writeFile("square.pld", SQUARE);
    const std::string path = folder.path() + "/square.pld";
    (void)OpenDocumentArg(path.c_str(), xGetFileType(path));
    Settle();
    FileView* view = _frontFileView;
    ASSERT_NE(view, nullptr);
    Notebook& notebook = *view->notebook;
    test::AlertLog alerts;

    // Select x^2 by its row's margin, then Generate Table: 0 to 2 in 21 points.
    const MathObj statement = GetSubObj(notebook.root, FirstSubObjIndex(notebook.root) + 1);
    GetObjBox(statement);
    ClickScreen(OnScreen(view, oPoint{_dispMetrics[M_ABS_LEFT] + 2,
                                      (_dispMetrics[M_ABS_TOP] + _dispMetrics[M_ABS_BOTTOM]) / 2}));
    test::MakeTableWhenAsked("2", "21", "table-0-new-table-dialog.png");
    ChooseMenu(view, {"ManipulateMenu", "TabularFuncMenu", "TabularFuncGenTable"});
    EXPECT_TRUE(test::EndSteps());
    std::vector<MathObj> tables = Tables(notebook);
    ASSERT_EQ(tables.size(), 1U);
    MathObj table = tables[0];
    ASSERT_EQ(TableFields(table).count, 21);
    EXPECT_NEAR(TableValues(table)[20], 4, 1e-12);
    Screenshot("table-1-generated.png");

    // Open the header and type a new end: the step follows, the count stays.
    PressScreen(TablePoint(view, table, TableLayoutOf(table).toggle));
    ASSERT_NE(TableFields(table).flags & TABLE_HEADER_SHOWN, 0);
    Screenshot("table-2-header-open.png");
    ClickScreen(TablePoint(view, table, TableCellRect(table, TABLE_END_FIELD)));
    ASSERT_EQ(TableFields(table).selectedCell, TABLE_END_FIELD);
    Keys("BackSpace BackSpace 3 Tab");
    EXPECT_DOUBLE_EQ(TableFields(table).step, 0.15);
    EXPECT_EQ(TableFields(table).count, 21);

    // A value typed into a cell, then Tab at the last value: a new undefined line.
    ClickScreen(TablePoint(view, table, TableCellRect(table, 3)));
    ASSERT_EQ(TableFields(table).selectedCell, 3);
    const size_t length = ObjText(GetSubObj(table, TABLE_CELL_EDITOR)).size();
    std::string erase;
    for (size_t i = 0; i < length; ++i) {
        erase += "BackSpace ";
    }
    Keys(erase + "5");
    Screenshot("table-3-typed.png");
    ASSERT_EQ(ObjText(GetSubObj(table, TABLE_CELL_EDITOR)), "5");
    // Tab writes the value back and walks on to the last value, lower than the window shows.
    std::string tabs;
    for (int32_t i = 3; i < 20; ++i) {
        tabs += "Tab ";
    }
    Keys(tabs);
    EXPECT_EQ(TableValues(table)[3], 5);
    ASSERT_EQ(TableFields(table).selectedCell, 20);
    Keys("Tab");
    ASSERT_EQ(TableFields(table).count, 22);
    EXPECT_TRUE(std::isnan(TableValues(table)[21]));
    Screenshot("table-3-edited.png");

    // FFT: a new table after the first.
    ChooseMenu(view, {"ManipulateMenu", "TabularFuncMenu", "TabularFuncFFT"});
    tables = Tables(notebook);
    ASSERT_EQ(tables.size(), 2U);
    EXPECT_EQ(IndexInParent(tables[1]), IndexInParent(tables[0]) + 1);
    EXPECT_EQ(TableFields(tables[1]).count, 32);
    Screenshot("table-4-transformed.png");
    EXPECT_TRUE(alerts.entries().empty()) << alerts.entries()[0].text;

    // Saved and read back, both tables are as they were.
    const TableText first = Snapshot(tables[0]);
    const TableText second = Snapshot(tables[1]);
    ChooseMenu(view, {"FileMenu", "FileSaveNotebook"});
    EXPECT_FALSE(notebook.changed);
    ASSERT_TRUE(CloseAllWindows());
    (void)OpenDocumentArg(path.c_str(), xGetFileType(path));
    Settle();
    ASSERT_NE(_frontFileView, nullptr);
    const std::vector<MathObj> again = Tables(*_frontFileView->notebook);
    ASSERT_EQ(again.size(), 2U);
    ExpectSame(Snapshot(again[0]), first);
    ExpectSame(Snapshot(again[1]), second);
    EXPECT_NE(TableFields(again[0]).flags & TABLE_HEADER_SHOWN, 0);
    Screenshot("table-5-reopened.png");
}

constexpr const char* TABLE_OF_F = "~v356 200\n"
                                   "~w143 5 300 620 0 0 0 0 ~V?f0 (f)~p0\n"
                                   "0 ~V?v0 (x)~p0\n"
                                   "0 ~NR1 0 0 0.5 7 ? ? ? ?\n0\n1\n2\n3\n4\n5\n6\n(f(x))~p0\n"
                                   "0 ~e\n";

// A selected table shows its whole title line inverted: "Table of" and the heading light on
// dark, also after the view is drawn again with the header open, not wiped out by a second
// inversion over words drawn on the first.
TEST_F(TableRowsX11, ASelectedOpenTableKeepsItsTitleWordsAndHeading) {
    folder.writeFile("f.pld", TABLE_OF_F);
    const std::string path = folder.path() + "/f.pld";
    (void)OpenDocumentArg(path.c_str(), xGetFileType(path));
    Settle();
    FileView* view = _frontFileView;
    ASSERT_NE(view, nullptr);
    std::vector<MathObj> tables = Tables(*view->notebook);
    ASSERT_EQ(tables.size(), 1U);
    MathObj table = tables[0];

    // Unselected: dark words on a light line.
    TitleZones title = TitleOf(table);
    ASSERT_GT(title.words.width(), 10);
    Shades words = ShadesOf(view, title.words);
    Shades heading = ShadesOf(view, title.heading);
    EXPECT_GT(words.dark, 0.03);
    EXPECT_GT(words.light, 0.5);
    EXPECT_GT(heading.dark, 0.03);
    Screenshot("table-title-unselected.png");

    // Open the header, select the table and draw the whole view again.
    PressScreen(TablePoint(view, table, TableLayoutOf(table).toggle));
    ASSERT_NE(TableFields(table).flags & TABLE_HEADER_SHOWN, 0);
    UnselectAll();
    SelectObj(table, SEL_WHOLE);
    view->invalidate(nullptr);
    Settle();
    Screenshot("table-title-selected.png");
    title = TitleOf(table);
    words = ShadesOf(view, title.words);
    heading = ShadesOf(view, title.heading);
    // Light words on a dark line.
    EXPECT_GT(words.dark, 0.5);
    EXPECT_GT(words.light, 0.03);
    EXPECT_GT(heading.dark, 0.3);
    EXPECT_GT(heading.light, 0.03);
}

// y = x^2 with y and x declared variables: the graph of y's curve tabulates y following x.
constexpr const char* Y_OF_X = "~v356 200\n"
                               "~w143 5 520 700 0 0 0 0 ~V?v0 (x)~p0\n"
                               "0 ~V?v0 (y)~p0\n"
                               "0 ~A(y=x^2)~p0\n"
                               "0 ~e\n";

// Opens Y_OF_X in a file named after the screenshots, draws y = x^2 with Graph > 2-D > Linear
// and tabulates the graph's curve up to 2 in 11 points through the new-table dialog: the
// table is headed y(x), as y is a variable that follows x.
void MakeTableOfAVariable(const test::TempFolder& folder, const std::string& shots,
                          MathObj& table) {
    folder.writeFile(shots + ".pld", Y_OF_X);
    const std::string path = folder.path() + "/" + shots + ".pld";
    (void)OpenDocumentArg(path.c_str(), xGetFileType(path));
    Settle();
    FileView* view = _frontFileView;
    ASSERT_NE(view, nullptr);
    Notebook& notebook = *view->notebook;
    const MathObj statement = GetSubObj(notebook.root, SubObjCount(notebook.root) - 1);
    ASSERT_EQ(test::WriteExpr(StatementExpr(statement)), "y=x^2");
    GetObjBox(statement);
    ClickScreen(OnScreen(view, oPoint{_dispMetrics[M_ABS_LEFT] + 2,
                                      (_dispMetrics[M_ABS_TOP] + _dispMetrics[M_ABS_BOTTOM]) / 2}));
    ChooseMenu(view, {"GraphMenu", "Graph2DMenu", "Graph2DLinear"});
    // A click at the bottom of the window, below the rows and the graph: with nothing
    // selected, the table is of the graph's curve. The graph is drawn first, so that the click
    // meets the window as it stands.
    Settle();
    const std::optional<oPoint> below = test::UncoveredPoint(view, {}, test::Scan::FROM_BOTTOM);
    ASSERT_TRUE(below.has_value()) << "the notebook shows nowhere to click";
    ClickScreen(*below);
    Settle();
    ASSERT_EQ(CurrentSelList()[0].obj, nullptr);
    test::MakeTableWhenAsked("2", "11", shots + "-0-new-table-dialog.png");
    ChooseMenu(view, {"ManipulateMenu", "TabularFuncMenu", "TabularFuncGenTable"});
    EXPECT_TRUE(test::EndSteps());
    table = test::FirstObjOfType(notebook.root, OBJ_VALUE_TABLE);
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(test::WriteExpr(GetSubObj(table, TABLE_HEADING)), "y(x)");
    ASSERT_EQ(TableFields(table).count, 11);
    Screenshot(shots + "-1-made.png");
}

// Each value of the table is the square of its x.
void ExpectSquares(MathObj table) {
    const TablePayload& fields = TableFields(table);
    for (int32_t i = 0; i < fields.count; ++i) {
        const double x = fields.start + i * fields.step;
        EXPECT_NEAR(TableValues(table)[i], x * x, 1e-12) << x;
    }
}

// A table made from a graph's curve of y, a variable, is headed y(x): Undo takes it away and
// Undo again gives it back headed y(x) still, not y*x, with the values of x^2.
void TableOfAVariableUndoneAndRedone(const test::TempFolder& folder, const std::string& shots) {
    test::AlertLog alerts;
    MathObj table = nullptr;
    ASSERT_NO_FATAL_FAILURE(MakeTableOfAVariable(folder, shots, table));
    FileView* view = _frontFileView;
    Notebook& notebook = *view->notebook;
    const TableText made = Snapshot(table);
    const std::string after = test::SavedRowsText(notebook);

    ChooseMenu(view, {"EditMenu", "EditUndo"});
    Settle();
    EXPECT_EQ(test::FirstObjOfType(notebook.root, OBJ_VALUE_TABLE), nullptr);
    ChooseMenu(view, {"EditMenu", "EditUndo"});
    Settle();
    Screenshot(shots + "-2-redone.png");
    EXPECT_EQ(test::SavedRowsText(notebook), after);
    table = test::FirstObjOfType(notebook.root, OBJ_VALUE_TABLE);
    ASSERT_NE(table, nullptr);
    ExpectSame(Snapshot(table), made);
    ExpectSquares(table);
    EXPECT_TRUE(alerts.entries().empty()) << alerts.entries()[0].text;
}

// The running file dialog: its shell is fileselection_popup.
Widget FileDialog() {
    return XtNameToWidget(xDialogParentShell(), "*fileselection");
}

// File > Open from `view`, the path typed over the dialog's selection and Return pressed.
void OpenThroughTheDialog(FileView* view, const std::string& path, const std::string& shot) {
    test::WhenFoundShown(FileDialog, [path, shot](Widget dialog) {
        Widget text = XmFileSelectionBoxGetChild(dialog, XmDIALOG_TEXT);
        // Three clicks select the whole line, which the typed path replaces.
        Shell("xdotool mousemove " + At(test::WidgetCentre(text)) +
              " click --repeat 3 --delay 80 1");
        Shell("xdotool type --delay 20 '" + path + "'");
        test::pumpEvents(200);
        Screenshot(shot);
        Shell("xdotool key Return");
    });
    test::CloseFoundIfStillShown(FileDialog, "Cancel", 20000);
    ChooseMenu(view, {"FileMenu", "FileOpenNotebook"});
    Settle();
    EXPECT_TRUE(test::EndSteps()) << "the open dialog did not come";
}

// The table of y, saved, its window closed and the file opened again through File > Open,
// is headed y(x) with its values still, and the rows save as they did.
void TableOfAVariableSavedAndOpenedAgain(const test::TempFolder& folder, const std::string& shots) {
    test::AlertLog alerts;
    MathObj table = nullptr;
    ASSERT_NO_FATAL_FAILURE(MakeTableOfAVariable(folder, shots, table));
    FileView* view = _frontFileView;
    const TableText made = Snapshot(table);
    const std::string path = view->fileRef;
    ChooseMenu(view, {"FileMenu", "FileSaveNotebook"});
    ASSERT_FALSE(view->notebook->changed);
    const std::string saved = test::SavedRowsText(*view->notebook);

    // Another window stays open to open the file from.
    ChooseMenu(view, {"FileMenu", "FileNewNotebook"});
    Settle();
    FileView* other = _frontFileView;
    ASSERT_NE(other, view);
    // A window manager may place the new window over the first one's menu bar: it is moved
    // aside, as the user would drag it.
    test::MoveWindow(other, 660, 560);
    ChooseMenu(view, {"FileMenu", "FileCloseNotebook"});
    Settle();
    ASSERT_EQ(_fileViewList, other);
    ASSERT_EQ(other->nextFileView, nullptr);
    OpenThroughTheDialog(other, path, shots + "-2-open-dialog.png");
    FileView* again = _frontFileView;
    ASSERT_NE(again, other);
    ASSERT_EQ(again->fileRef, path);
    Screenshot(shots + "-3-reopened.png");
    table = test::FirstObjOfType(again->notebook->root, OBJ_VALUE_TABLE);
    ASSERT_NE(table, nullptr);
    ExpectSame(Snapshot(table), made);
    ExpectSquares(table);
    EXPECT_EQ(test::SavedRowsText(*again->notebook), saved);
    EXPECT_TRUE(alerts.entries().empty()) << alerts.entries()[0].text;
}

// The table of a variable, made bare and under a window manager.
class TableOfAVariableX11 : public test::BareOrManaged<TableRowsX11> {};

TEST_P(TableOfAVariableX11, ComesBackHeadedByItsVariableOnRedo) {
    TableOfAVariableUndoneAndRedone(folder, "table-of-y" + Suffix());
}

TEST_P(TableOfAVariableX11, OpensAgainHeadedByItsVariable) {
    TableOfAVariableSavedAndOpenedAgain(folder, "table-of-y-saved" + Suffix());
}

INSTANTIATE_TEST_SUITE_P(Managers, TableOfAVariableX11, ::testing::Values(false, true),
                         qv::test::BareOrManagedName);

// g tabulated at 0...5, its header open, and a row that reads it.
constexpr const char* TABLE_OF_G = "~v356 200\n"
                                   "~w143 5 420 700 0 0 0 0 ~V?f0 (g)~p0\n"
                                   "0 ~V?v0 (x)~p0\n"
                                   "0 ~NR1 1 0 1 6 ? ? ? ?\n1\n2\n5\n10\n17\n26\n(g(x))~p0\n"
                                   "0 ~A(g(1.5))~p0\n"
                                   "0 ~e\n";

class TableEditsX11 : public TableRowsX11 {
protected:
    FileView* view = nullptr;
    MathObj conclusion = nullptr;

    MathObj table() {
        const std::vector<MathObj> tables = Tables(*view->notebook);
        return tables.size() == 1 ? tables[0] : nullptr;
    }
    std::vector<double> values() {
        MathObj t = table();
        return {TableValues(t), TableValues(t) + TableFields(t).count};
    }
    // The derived value once the idle time has computed it again.
    double derived() {
        for (int32_t turn = 0; turn < 40 && IsOutOfDate(conclusion); ++turn) {
            Settle();
        }
        Settle();
        EXPECT_FALSE(IsOutOfDate(conclusion));
        return std::stod(test::WriteExpr(GetSubObj(StatementExpr(conclusion), 1)));
    }
    // What the table now shows at 1.5.
    double lookedUp() { return TableValueAt(table(), 1.5).re; }
    void doubleClickCell(int32_t cell) {
        Shell("xdotool mousemove " + At(TablePoint(view, table(), TableCellRect(table(), cell))) +
              " click --repeat 2 --delay 120 1");
        Settle();
        ASSERT_EQ(TableFields(table()).selectedCell, cell);
    }
    // A click on the notebook below its rows, away from the table.
    void clickElsewhere() {
        GetObjBox(conclusion);
        ClickScreen(
            OnScreen(view, {_dispMetrics[M_ABS_LEFT] + 40, _dispMetrics[M_ABS_BOTTOM] + 40}));
    }
    void undo() {
        ChooseMenu(view, {"EditMenu", "EditUndo"});
        Settle();
    }
    // Opens the notebook of g's value table and the row reading it, in front.
    void openTableOfG() {
        folder.writeFile("g.pld", TABLE_OF_G);
        const std::string path = folder.path() + "/g.pld";
        (void)OpenDocumentArg(path.c_str(), xGetFileType(path));
        Settle();
        view = _frontFileView;
    }
};

// Every edit of a table through the window, and its Undo and Redo, has the row that reads the
// table computed again from the values shown; BackSpace on an emptied cell takes its line,
// and Undo brings the line back with its value, not empty.
TEST_F(TableEditsX11, ARowReadingATableFollowsEachEditUndoAndRedo) {
    openTableOfG();
    ASSERT_NE(view, nullptr);
    Notebook& notebook = *view->notebook;
    test::AlertLog alerts;
    ASSERT_NE(table(), nullptr);
    ASSERT_NE(TableFields(table()).flags & TABLE_HEADER_SHOWN, 0);
    const MathObj reading = GetSubObj(notebook.root, IndexInParent(table()) + 1);
    ASSERT_EQ(test::WriteExpr(StatementExpr(reading)), "g(1.5)");

    // The row's marker, then Ctrl+= computes g(1.5) from the table.
    GetObjBox(reading);
    ClickScreen(OnScreen(view, oPoint{_dispMetrics[M_ABS_LEFT] + 2,
                                      (_dispMetrics[M_ABS_TOP] + _dispMetrics[M_ABS_BOTTOM]) / 2}));
    test::FocusNotebook(view);
    Keys("ctrl+equal");
    conclusion = GetSubObj(notebook.root, IndexInParent(reading) + 1);
    ASSERT_NE(conclusion, nullptr);
    ASSERT_EQ(ObjType(conclusion), OBJ_CONCLUSION);
    EXPECT_DOUBLE_EQ(derived(), 3.25);
    Screenshot("table-edits-0-derived.png");

    // 2 becomes 3, and the click goes elsewhere: the row reads 3.
    doubleClickCell(1);
    Keys("BackSpace");
    ASSERT_EQ(ObjText(GetSubObj(table(), TABLE_CELL_EDITOR)), "");
    Keys("3");
    clickElsewhere();
    EXPECT_EQ(values(), (std::vector<double>{1, 3, 5, 10, 17, 26}));
    EXPECT_DOUBLE_EQ(derived(), 3.8125);
    Screenshot("table-edits-1-typed.png");

    // 5 becomes 51; then Undo of the last key and Redo of it.
    doubleClickCell(2);
    Keys("BackSpace 5 1");
    const std::vector<double> edited{1, 3, 51, 10, 17, 26};
    EXPECT_EQ(values(), edited);
    EXPECT_DOUBLE_EQ(derived(), lookedUp());
    EXPECT_NE(lookedUp(), 3.8125);
    undo();
    EXPECT_EQ(values(), (std::vector<double>{1, 3, 5, 10, 17, 26}));
    EXPECT_DOUBLE_EQ(derived(), lookedUp());
    undo();
    EXPECT_EQ(values(), edited);
    EXPECT_DOUBLE_EQ(derived(), lookedUp());

    // 10 emptied and BackSpace again: its line goes, and the row follows.
    clickElsewhere();
    doubleClickCell(3);
    Keys("BackSpace BackSpace");
    EXPECT_EQ(values(), (std::vector<double>{1, 3, 51, 17, 26}));
    EXPECT_DOUBLE_EQ(derived(), lookedUp());
    Screenshot("table-edits-2-line-deleted.png");
    // Undo: the line is back with 10 in its cell, shown in the cell being edited.
    undo();
    EXPECT_EQ(values(), edited);
    EXPECT_EQ(TableFields(table()).selectedCell, 3);
    EXPECT_EQ(ObjText(GetSubObj(table(), TABLE_CELL_EDITOR)), "10");
    EXPECT_DOUBLE_EQ(derived(), lookedUp());
    Screenshot("table-edits-3-line-back.png");
    undo();
    EXPECT_EQ(values(), (std::vector<double>{1, 3, 51, 17, 26}));
    EXPECT_DOUBLE_EQ(derived(), lookedUp());

    // Three points: the count typed into the header.
    clickElsewhere();
    ClickScreen(TablePoint(view, table(), TableCellRect(table(), TABLE_POINTS_FIELD)));
    ASSERT_EQ(TableFields(table()).selectedCell, TABLE_POINTS_FIELD);
    const size_t length = ObjText(GetSubObj(table(), TABLE_CELL_EDITOR)).size();
    std::string keys;
    for (size_t i = 0; i < length; ++i) {
        keys += "BackSpace ";
    }
    Keys(keys + "3 Tab");
    EXPECT_EQ(values(), (std::vector<double>{1, 3, 51}));
    EXPECT_DOUBLE_EQ(derived(), lookedUp());
    Screenshot("table-edits-4-count.png");
    EXPECT_TRUE(alerts.entries().empty()) << alerts.entries()[0].text;
}

// BackSpace once on 10 empties its cell, shown blank; a click on another row leaves it: it
// holds the undefined value and shows "?", g(3) is undefined, and the row that reads g(1.5)
// follows the table without it. Undo gives 10 back.
TEST_F(TableEditsX11, AnEmptiedCellLeftHoldsTheUndefinedValue) {
    openTableOfG();
    ASSERT_NE(view, nullptr);
    Notebook& notebook = *view->notebook;
    test::AlertLog alerts;
    ASSERT_NE(table(), nullptr);
    const MathObj reading = GetSubObj(notebook.root, IndexInParent(table()) + 1);
    GetObjBox(reading);
    ClickScreen(OnScreen(view, oPoint{_dispMetrics[M_ABS_LEFT] + 2,
                                      (_dispMetrics[M_ABS_TOP] + _dispMetrics[M_ABS_BOTTOM]) / 2}));
    test::FocusNotebook(view);
    Keys("ctrl+equal");
    conclusion = GetSubObj(notebook.root, IndexInParent(reading) + 1);
    ASSERT_EQ(ObjType(conclusion), OBJ_CONCLUSION);
    EXPECT_DOUBLE_EQ(derived(), 3.25);

    const double nearThree = TableValueAt(table(), 2.5).re;
    doubleClickCell(3);
    Keys("BackSpace");
    ASSERT_EQ(ObjText(GetSubObj(table(), TABLE_CELL_EDITOR)), "");
    Screenshot("table-emptied-1-blank.png");
    // A click on the marker of the row that reads the table.
    GetObjBox(reading);
    ClickScreen(OnScreen(view, oPoint{_dispMetrics[M_ABS_LEFT] + 2,
                                      (_dispMetrics[M_ABS_TOP] + _dispMetrics[M_ABS_BOTTOM]) / 2}));
    ASSERT_EQ(CurrentSelList()[0].obj, reading);
    Screenshot("table-emptied-2-left.png");
    EXPECT_TRUE(std::isnan(values()[3])) << values()[3];
    EXPECT_EQ(values().size(), 6U);
    EXPECT_EQ(ObjText(GetSubObj(table(), TABLE_CELL_EDITOR)), "?");
    EXPECT_TRUE(std::isnan(TableValueAt(table(), 3).re));
    EXPECT_NE(TableValueAt(table(), 2.5).re, nearThree);
    EXPECT_DOUBLE_EQ(derived(), lookedUp());

    // Undo gives the cell back as it was before it was emptied: 10 shown, nothing waiting to
    // be written, so that leaving it again, or choosing another cell, keeps 10; Undo again
    // empties it once more, and a third brings 10 back for good.
    const std::vector<double> kept{1, 2, 5, 10, 17, 26};
    undo();
    EXPECT_EQ(values(), kept);
    EXPECT_DOUBLE_EQ(derived(), 3.25);
    EXPECT_EQ(ObjText(GetSubObj(table(), TABLE_CELL_EDITOR)), "10");
    Screenshot("table-emptied-3-undone.png");
    undo();
    EXPECT_TRUE(std::isnan(values()[3])) << values()[3];
    EXPECT_DOUBLE_EQ(derived(), lookedUp());
    undo();
    doubleClickCell(4);
    clickElsewhere();
    Screenshot("table-emptied-4-left-again.png");
    EXPECT_EQ(values(), kept);
    EXPECT_DOUBLE_EQ(derived(), 3.25);
    EXPECT_TRUE(alerts.entries().empty()) << alerts.entries()[0].text;
}

} // namespace
} // namespace qv
