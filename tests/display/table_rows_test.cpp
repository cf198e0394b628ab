// Value-table rows in a laid-out notebook: clicks pick cells, keys typed into the cell
// editor write back, move between cells, append and delete lines; the header's buttons
// export, import, copy and paste; what the table draws.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/command_codes.h"
#include "base/error_codes.h"
#include "base/error_stack.h"
#include "dispatch/dispatch.h"
#include "display/click.h"
#include "display/draw_fixture.h"
#include "display/invalidate.h"
#include "display/layout_notebook.h"
#include "display/notebook_fonts.h"
#include "display/right_click.h"
#include "framework/font_metrics.h"
#include "gen/rids.h"
#include "graph/table_edit.h"
#include "graph/table_transfer.h"
#include "graph/table_view.h"
#include "math/conclusions.h"
#include "math/knowledge.h"
#include "math/numbers.h"
#include "math/rederive.h"
#include "math/statement.h"
#include "math/store.h"
#include "math/theory.h"
#include "math/type_chars.h"
#include "notebook/notebook.h"
#include "notebook/selection.h"
#include "notebook/undo.h"
#include "numeric/calc.h"
#include "numeric/value_table.h"
#include "support/alert_log.h"
#include "support/notebook_files.h"
#include "support/scripted_answers.h"
#include "support/stub_clipboard.h"
#include "support/temp_folder.h"
#include "support/thrown_code.h"
#include "x11/file_dialog.h"

namespace qv {
namespace {

constexpr int32_t TAB = 0x6304;
constexpr int32_t BACKSPACE = 0x6602;

class TableRows : public test::RecordedDrawTest<4000> {
protected:
    TableRows() {
        notebook->settings = settings;
        notebook->makeCurrent();
    }
    ~TableRows() override {
        UndoReset();
        UnselectAll();
        notebook.reset();
        ClearCurrentNotebook();
    }
    TableRows(const TableRows&) = delete;
    TableRows& operator=(const TableRows&) = delete;
    TableRows(TableRows&&) = delete;
    TableRows& operator=(TableRows&&) = delete;

    // A table of x^2 at 0, 0.1, ..., 2 with its header open, laid out.
    MathObj addSquares() {
        std::vector<double> values;
        for (int32_t i = 0; i <= 20; ++i) {
            values.push_back((i * 0.1) * (i * 0.1));
        }
        return addTable(NewRealTable(0, 0.1, 21, values.data()));
    }
    MathObj addTable(MathObj table) {
        TableFields(table).flags |= TABLE_HEADER_SHOWN;
        AppendRow(table, notebook->root);
        layout();
        return table;
    }
    void layout() { LayoutNotebook(*test::LayoutTest::port, *notebook); }
    static MathObj editor(MathObj table) { return GetSubObj(table, TABLE_CELL_EDITOR); }

    // The absolute centre of a cell of a laid-out table.
    static oPoint cellCentre(MathObj table, int32_t cell) {
        GetObjBox(table);
        const oZone z = TableCellRect(table, cell);
        return oPoint{_dispMetrics[M_ABS_LEFT] + (z.left + z.right) / 2,
                      _dispMetrics[M_ABS_TOP] + (z.top + z.bottom) / 2};
    }
    SelRec click(oPoint p) {
        SelRec result{nullptr, 0};
        UnselectAll();
        if (ClickObj(notebook->root, p, p, &result) && result.obj != nullptr) {
            SelectObj(result.obj, result.pos);
        }
        return result;
    }
    // Picks a cell with a click, as the user does.
    void pick(MathObj table, int32_t cell) {
        layout();
        const SelRec hit = click(cellCentre(table, cell));
        ASSERT_EQ(hit.obj, editor(table));
        ASSERT_EQ(TableFields(table).selectedCell, cell);
    }
    // Keys typed with the selection where it is.
    static void type(const std::string& text) {
        for (char c : text) {
            DoCommand(static_cast<unsigned char>(c));
        }
    }
    static void key(int32_t code) { DoCommand(code); }
    // Replaces the cell's text by typing: the whole text is selected after a pick.
    void enter(MathObj table, int32_t cell, const std::string& text) {
        pick(table, cell);
        UnselectAll();
        SelectObj(editor(table), (0 << SEL_RANGE_SHIFT) | 31);
        type(text);
    }

    std::unique_ptr<Notebook> notebook = std::make_unique<Notebook>();
};

TEST_F(TableRows, ANewEndRecomputesTheStepAndKeepsTheCount) {
    MathObj table = addSquares();
    enter(table, TABLE_END_FIELD, "3");
    key(TAB);
    EXPECT_DOUBLE_EQ(TableFields(table).step, 0.15);
    EXPECT_EQ(TableFields(table).count, 21);
    EXPECT_DOUBLE_EQ(TableEnd(table), 3);
    // Tab went on to the number of points.
    EXPECT_EQ(TableFields(table).selectedCell, TABLE_POINTS_FIELD);
    EXPECT_EQ(ObjText(editor(table)), "21");
}

TEST_F(TableRows, HeaderFieldsRefuseWhatNoTableCanHold) {
    MathObj table = addSquares();
    enter(table, TABLE_POINTS_FIELD, "0");
    test::AlertLog alerts;
    key(TAB);
    EXPECT_EQ(_lastCommandError, BadRangeError);
    EXPECT_EQ(alerts.entries().size(), 1U);
    EXPECT_EQ(TableFields(table).count, 21);
    // More points: the new values are undefined, never old ones brought back.
    TableSetCount(table, 5, false);
    enter(table, TABLE_POINTS_FIELD, "8");
    key(TAB);
    ASSERT_EQ(TableFields(table).count, 8);
    EXPECT_TRUE(std::isnan(TableValues(table)[5]));
    EXPECT_TRUE(std::isnan(TableValues(table)[7]));
    // With one point there is no interval: a new end leaves the step.
    TableSetCount(table, 1, false);
    enter(table, TABLE_END_FIELD, "7");
    key(TAB);
    EXPECT_DOUBLE_EQ(TableFields(table).step, 0.1);
    enter(table, TABLE_START_FIELD, "?");
    EXPECT_EQ(TableFields(table).start, 0);
}

TEST_F(TableRows, TabAtTheLastValueAppendsAnUndefinedLine) {
    MathObj table = addSquares();
    enter(table, 20, "5");
    key(TAB);
    EXPECT_EQ(TableValues(table)[20], 5);
    ASSERT_EQ(TableFields(table).count, 22);
    EXPECT_TRUE(std::isnan(TableValues(table)[21]));
    EXPECT_EQ(TableFields(table).selectedCell, 21);
    EXPECT_EQ(ObjText(editor(table)), "?");
}

TEST_F(TableRows, BackspaceOnAnEmptyCellDeletesItsLine) {
    MathObj table = addSquares();
    const double sixth = TableValues(table)[6];
    enter(table, 5, "");
    key(BACKSPACE);
    EXPECT_EQ(ObjText(editor(table)), "");
    EXPECT_EQ(TableFields(table).count, 21);
    key(BACKSPACE);
    ASSERT_EQ(TableFields(table).count, 20);
    EXPECT_EQ(TableValues(table)[5], sixth);
    EXPECT_EQ(TableFields(table).selectedCell, 4);
    // From the first value the step field is next in line backwards.
    enter(table, 0, "");
    key(BACKSPACE);
    key(BACKSPACE);
    EXPECT_EQ(TableFields(table).count, 19);
    EXPECT_EQ(TableFields(table).selectedCell, TABLE_STEP_FIELD);
}

// What Undo must bring back of a table: its values and the x each stands against (start,
// step and count), the cell being edited and the editor's text.
struct TableState {
    double start = 0;
    double step = 0;
    int32_t count = 0;
    std::vector<double> values;
    int32_t selectedCell = TABLE_NO_CELL;
    std::string editorText;

    // Values compare by their bits: an undefined value equals itself.
    bool operator==(const TableState& o) const {
        return start == o.start && step == o.step && count == o.count &&
               values.size() == o.values.size() &&
               std::memcmp(values.data(), o.values.data(), values.size() * sizeof(double)) == 0 &&
               selectedCell == o.selectedCell && editorText == o.editorText;
    }
};

std::ostream& operator<<(std::ostream& out, const TableState& s) {
    out << "x = " << s.start << " + " << s.step << " k, " << s.count << " values:";
    for (const double v : s.values) {
        out << ' ' << v;
    }
    return out << "; cell " << s.selectedCell << " editing \"" << s.editorText << '"';
}

// Every edit of a value table is one Undo step: Undo gives back the exact table as it was
// before the edit, and Undo again (Redo) the table as the edit left it.
class TableUndo : public TableRows {
protected:
    // The squares table of the user: f(x) = x^2 + 1 at x = 0, 1, ..., 5.
    TableUndo() {
        const double values[] = {1, 2, 5, 10, 17, 26};
        index = IndexInParent(addTable(NewRealTable(0, 1, 6, values)));
        UndoReset();
    }
    // The table at its place: Undo puts its saved copy there.
    [[nodiscard]] MathObj table() const { return GetSubObj(notebook->root, index); }
    [[nodiscard]] TableState state() const {
        const MathObj t = table();
        const TablePayload& f = TableFields(t);
        return TableState{
            f.start,        f.step,
            f.count,        std::vector<double>(TableValues(t), TableValues(t) + f.count),
            f.selectedCell, ObjText(editor(t))};
    }
    // After `prepare`, runs the edit, which must change the table, then checks Undo and Redo.
    // With `restoredText`, Undo shows that text in the cell being edited instead of the text
    // it had before the edit.
    void expectOneUndoStep(const std::function<void()>& prepare, const std::function<void()>& edit,
                           const char* what, const char* restoredText = nullptr) {
        prepare();
        UndoReset();
        TableState before = state();
        edit();
        const TableState after = state();
        ASSERT_NE(after, before) << what << ": the edit changed nothing";
        key(CMD_UNDO);
        if (restoredText != nullptr) {
            before.editorText = restoredText;
        }
        EXPECT_EQ(state(), before) << what << ": Undo";
        key(CMD_UNDO);
        EXPECT_EQ(state(), after) << what << ": Redo";
    }

    // A press on the header's toggle button.
    void clickToggle() {
        layout();
        GetObjBox(table());
        const oZone toggle = TableLayoutOf(table()).toggle;
        (void)click(oPoint{_dispMetrics[M_ABS_LEFT] + (toggle.left + toggle.right) / 2,
                           _dispMetrics[M_ABS_TOP] + (toggle.top + toggle.bottom) / 2});
    }

    int32_t index = 0;
};

TEST_F(TableUndo, EachEditOfATableIsOneUndoStep) {
    struct Edit {
        const char* what;
        std::function<void()> prepare;
        std::function<void()> edit;
        // The cell's text Undo shows, when it is not the text before the edit.
        const char* restoredText = nullptr;
    };
    const auto picked = [this](int32_t cell) {
        return [this, cell] {
            enter(table(), cell, "");
        };
    };
    const auto typed = [this](int32_t cell, const char* text) {
        return [this, cell, text] {
            enter(table(), cell, text);
        };
    };
    const Edit edits[] = {
        {"a digit typed over the whole value", picked(3),
         [] {
             type("7");
         }},
        {"a digit typed after the value", [this] { pick(table(), 3); },
         [] {
             type("7");
         }},
        {"a typed value written back by Tab", typed(3, "7"),
         [] {
             key(TAB);
         }},
        {"a typed value written back by a click on another cell", typed(3, "7"),
         [this] {
             pick(table(), 1);
         }},
        {"a value emptied", picked(3),
         [] {
             key(BACKSPACE);
         }},
        // The line comes back with its value, 10, not with the cell emptied.
        {"an empty value's line deleted",
         [this] {
             enter(table(), 3, "");
             key(BACKSPACE);
         },
         [] { key(BACKSPACE); }, "10"},
        {"a line appended by Tab at the last value", picked(5),
         [] {
             key(TAB);
         }},
        {"a new end written back by Tab", typed(TABLE_END_FIELD, "10"),
         [] {
             key(TAB);
         }},
        {"a new number of points written back by Tab", typed(TABLE_POINTS_FIELD, "3"),
         [] {
             key(TAB);
         }},
        {"the header closed with a typed value pending", typed(3, "7"),
         [this] {
             clickToggle();
         }},
    };
    for (const Edit& e : edits) {
        UnselectAll();
        expectOneUndoStep(e.prepare, e.edit, e.what, e.restoredText);
        // The next edit starts from the squares again.
        const double values[] = {1, 2, 5, 10, 17, 26};
        UnselectAll();
        UndoReset();
        MathObj fresh = NewRealTable(0, 1, 6, values);
        TableFields(fresh).flags |= TABLE_HEADER_SHOWN;
        DisposeObj(DetachSubObj(notebook->root, index));
        SetSubObj(notebook->root, index, fresh);
        layout();
    }
}

// The user's session: BackSpace twice on the value 10 deletes its line; Undo right after puts
// the line back, every value against its own x again.
TEST_F(TableUndo, UndoAfterALineWentPutsEveryValueBackAgainstItsX) {
    enter(table(), 3, "");
    key(BACKSPACE);
    key(BACKSPACE);
    ASSERT_EQ(state().values, (std::vector<double>{1, 2, 5, 17, 26}));
    ASSERT_EQ(state().selectedCell, 2);
    key(CMD_UNDO);
    EXPECT_EQ(state().values, (std::vector<double>{1, 2, 5, 10, 17, 26}));
    EXPECT_EQ(state().start, 0);
    EXPECT_EQ(state().step, 1);
}

// g tabulated at 0...5 with its header open, and the row g(1.5) that reads it.
constexpr const char* READ_TABLE = "~v356 200\n"
                                   "~w143 5 420 700 0 0 0 0 ~V?f0 (g)~p0\n"
                                   "0 ~V?v0 (x)~p0\n"
                                   "0 ~NR1 1 0 1 6 ? ? ? ?\n1\n2\n5\n10\n17\n26\n(g(x))~p0\n"
                                   "0 ~A(g(1.5))~p0\n"
                                   "0 ~e\n";

// Undo and Redo of commands on a table a conclusion is drawn from, with a cell of it open.
class TableSourceUndo : public TableRows {
protected:
    // The notebook of READ_TABLE, anew, with a conclusion under g(1.5) drawn from it and from
    // the table (as a value calculated from the table is), derived again as either changes.
    void open() {
        UnselectAll();
        UndoReset();
        notebook = test::ReadNotebookText(READ_TABLE);
        notebook->settings = settings;
        notebook->settings.autoReCompute = 1;
        notebook->settings.immediateRecalc = 1;
        notebook->makeCurrent();
        RebuildKnowledge(notebook->root);
        layout();
        table = test::FirstObjOfType(notebook->root, OBJ_VALUE_TABLE);
        MathObj reading = GetSubObj(notebook->root, IndexInParent(table) + 1);
        conclusion = DupObj(reading);
        InsertRowAfterIndented(conclusion, reading);
        txconc(conclusion, reading);
        (void)ContingIndex(conclusion, table);
        layout();
        UndoReset();
    }
    // Whether the conclusion is drawn from the table.
    [[nodiscard]] bool drawnFromTable() const {
        const ObjHandle* sources = ContingListOf(conclusion);
        for (int32_t i = 0; i < ContingCount(sources); ++i) {
            if (ContingItem(sources, i) == table) {
                return true;
            }
        }
        return false;
    }

    // What the idle time does between commands: the conclusions out of date derived again.
    void settle() {
        for (int32_t step = 0; step < 20 && ReComputeStep(*notebook); ++step) {
        }
        layout();
    }
    [[nodiscard]] std::string saved() const { return test::SavedRowsText(*notebook); }

    // A cell opened by a click, then its whole text or the table's whole row selected.
    void openCell(int32_t cell, bool wholeRow) {
        pick(table, cell);
        UnselectAll();
        if (wholeRow) {
            SelectObj(table, SEL_WHOLE);
        } else {
            const auto length = static_cast<int32_t>(ObjText(editor(table)).size());
            SelectObj(editor(table), (0 << SEL_RANGE_SHIFT) | length);
        }
    }

    MathObj table = nullptr;
    MathObj conclusion = nullptr;
};

// The clipboard's commands: Undo gives back exactly the notebook's saved text from before the
// command, derivations and the rows each conclusion is drawn from included, and Undo again the
// text the command left. A command that records nothing leaves Undo nothing to change.
TEST_F(TableSourceUndo, UndoAndRedoOfEachClipboardCommandGiveBackTheTextsBeforeAndAfter) {
    enum class Copied : uint8_t { NOTHING, CELL_TEXT, TABLE_ROW };
    struct Case {
        const char* what;
        int32_t command;
        // Selected when the command runs: the text of the open cell or the table's row.
        bool wholeRow;
        // Whether the saved text changes: a copy leaves the notebook as it was.
        bool changesText;
        // Copied before, from cell 1's text or from the table's row.
        Copied copied = Copied::NOTHING;
    };
    const Case cases[] = {
        {"Cut of the cell's text", CMD_CUT, false, true},
        {"Cut of the table's row", CMD_CUT, true, true},
        {"Copy of the cell's text", CMD_COPY, false, false},
        {"Copy of the table's row", CMD_COPY, true, false},
        {"Paste of another cell's text into the cell", CMD_PASTE, false, true, Copied::CELL_TEXT},
        {"Paste of a cell's text with the table's row selected", CMD_PASTE, true, true,
         Copied::CELL_TEXT},
        {"Paste of the table's row into the cell", CMD_PASTE, false, true, Copied::TABLE_ROW},
        {"Paste of the table's row after itself", CMD_PASTE, true, true, Copied::TABLE_ROW},
        {"Clear of the cell's text", CMD_CLEAR, false, true},
        {"Clear of the table's row", CMD_CLEAR, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        open();
        ASSERT_TRUE(drawnFromTable()) << saved();
        test::StubClipboard clipboard;
        if (c.copied != Copied::NOTHING) {
            openCell(1, c.copied == Copied::TABLE_ROW);
            key(CMD_COPY);
        }
        openCell(3, c.wholeRow);
        UndoReset();
        const std::string before = saved();
        key(c.command);
        settle();
        const bool recorded = _undoCount > 0;
        EXPECT_EQ(recorded, c.command != CMD_COPY);
        const std::string after = saved();
        EXPECT_EQ(after != before, c.changesText) << after;
        key(CMD_UNDO);
        settle();
        EXPECT_EQ(saved(), recorded ? before : after) << "Undo";
        key(CMD_UNDO);
        settle();
        EXPECT_EQ(saved(), after) << "Redo";
    }
}

// Tab from a cell whose value was not typed over moves to the next cell and changes no value:
// neither Undo nor Redo of it outdates the conclusion drawn from the table, which would then
// be derived again (one with no steps of its own would lose its value to "?").
TEST_F(TableSourceUndo, UndoOfAMoveToTheNextCellOutdatesNothingDrawnFromTheTable) {
    open();
    openCell(3, false);
    UndoReset();
    key(TAB);
    ASSERT_EQ(TableFields(table).selectedCell, 4);
    ASSERT_GT(_undoCount, 0);
    ASSERT_FALSE(IsOutOfDate(conclusion));
    key(CMD_UNDO);
    // The table put back is a copy, with the cell open as before the key.
    EXPECT_EQ(TableFields(test::FirstObjOfType(notebook->root, OBJ_VALUE_TABLE)).selectedCell, 3);
    EXPECT_FALSE(IsOutOfDate(conclusion)) << "Undo";
    key(CMD_UNDO);
    EXPECT_FALSE(IsOutOfDate(conclusion)) << "Redo";
}

// A number typed into a value cell is in the table at once, so that what reads the table
// reads what it shows; picking another cell keeps it. An emptied cell keeps its value until
// a number is typed.
TEST_F(TableRows, ATypedValueIsWrittenBackAtOnceAndKeptWhenAnotherCellIsPicked) {
    MathObj table = addSquares();
    enter(table, 3, "");
    key(BACKSPACE);
    EXPECT_EQ(ObjText(editor(table)), "");
    EXPECT_NEAR(TableValues(table)[3], 0.09, 1e-12);
    type("5");
    EXPECT_EQ(TableValues(table)[3], 5);
    pick(table, 4);
    EXPECT_EQ(TableValues(table)[3], 5);
    // Typed infinity keeps its sign.
    enter(table, 4, "-");
    key(0xB0);
    EXPECT_EQ(TableValues(table)[4], -INFINITY);
}

TEST_F(TableRows, TheToggleOpensAndClosesTheHeaderAndAComplexCellHasTwoParts) {
    MathObj table = addSquares();
    const int32_t open = TableLayoutOf(table).height;
    GetObjBox(table);
    const oZone toggle = TableLayoutOf(table).toggle;
    const oPoint p{_dispMetrics[M_ABS_LEFT] + (toggle.left + toggle.right) / 2,
                   _dispMetrics[M_ABS_TOP] + (toggle.top + toggle.bottom) / 2};
    // The button takes the press; nothing is selected by it.
    EXPECT_EQ(click(p).obj, nullptr);
    EXPECT_EQ(TableFields(table).flags & TABLE_HEADER_SHOWN, 0);
    layout();
    EXPECT_LT(TableLayoutOf(table).height, open);
    // Closed, the cells take no clicks.
    (void)click(cellCentre(table, 3));
    EXPECT_EQ(TableFields(table).selectedCell, TABLE_NO_CELL);
    (void)click(p);
    EXPECT_NE(TableFields(table).flags & TABLE_HEADER_SHOWN, 0);

    const std::vector<double> pairs = {1, 2, 3, 4};
    MathObj complex = addTable(NewComplexTable(0, 1, 2, pairs.data()));
    pick(complex, 3);
    EXPECT_EQ(ObjText(editor(complex)), "4");
    pick(complex, 2);
    EXPECT_EQ(ObjText(editor(complex)), "3");
}

// The context menu as a user who looks and picks nothing: what was shown, and what was
// selected then.
class WatchedMenus final : public ContextMenuUi {
public:
    WatchedMenus()
        : installed(*this) {}
    ~WatchedMenus() override = default;
    WatchedMenus(const WatchedMenus&) = delete;
    WatchedMenus& operator=(const WatchedMenus&) = delete;
    WatchedMenus(WatchedMenus&&) = delete;
    WatchedMenus& operator=(WatchedMenus&&) = delete;

    int32_t showMenu(int32_t menuRid, oPoint /*point*/) override {
        shown.push_back(menuRid);
        SelList list;
        GetSelection(list);
        selected = list[0];
        return 0;
    }

    std::vector<int32_t> shown;
    SelRec selected{nullptr, 0};

private:
    ScopedSeam<ContextMenuUi> installed;
};

// A right click on a value cell picks the cell as a left click does, with no menu; on the
// table's title words the context menu shows, acting on the whole table.
TEST_F(TableRows, ARightClickPicksACellOrShowsTheMenuForTheWholeTable) {
    MathObj table = addSquares();
    WatchedMenus menus;
    const oPoint cell = cellCentre(table, 3);
    SelRec hit{nullptr, 0};
    ASSERT_TRUE(RClickRoot(notebook->root, cell, cell, &hit));
    EXPECT_EQ(hit.obj, editor(table));
    EXPECT_EQ(TableFields(table).selectedCell, 3);
    EXPECT_TRUE(menus.shown.empty());

    GetObjBox(table);
    const TableLayout l = TableLayoutOf(table);
    const oPoint words{_dispMetrics[M_ABS_LEFT] + l.icon.right + 3,
                       _dispMetrics[M_ABS_TOP] + l.titleAxis};
    hit = SelRec{nullptr, 0};
    ASSERT_TRUE(RClickRoot(notebook->root, words, words, &hit));
    ASSERT_EQ(menus.shown, std::vector<int32_t>{rid_CtxTextEdit3Menu});
    EXPECT_EQ(menus.selected.obj, table);
}

TEST_F(TableRows, WithNoFiniteValueTheRangeLineShowsTwoQuestionMarks) {
    const auto questionMarks = [](const std::vector<std::string>& lines) {
        return test::CountStarting(lines, "drawDeluxeString(\"?\"");
    };
    // The heading is a placeholder in both; only the empty table's range line adds two.
    MathObj squares = addSquares();
    const std::vector<std::string> drawn = Draw(squares);
    MathObj empty = addTable(NewRealTable(0, 1, 0, nullptr));
    const std::vector<std::string> none = Draw(empty);
    EXPECT_EQ(questionMarks(none), questionMarks(drawn) + 2);
    // A table with values shows them, one line each.
    std::string all;
    for (const std::string& line : drawn) {
        all += line + "\n";
    }
    EXPECT_NE(all.find("\"0.49\""), std::string::npos) << all;
    EXPECT_NE(all.find("\"3.61\""), std::string::npos) << all;
}

// After every fifth value line a dotted rule runs between the lines: below the fifth line's
// baseline and clear of the next line's top, up to which printed digits reach.
TEST_F(TableRows, TheRuleAfterTheFifthLineRunsClearOfBothLines) {
    const std::vector<std::string> drawn = Draw(addSquares());
    const auto baseline = [&](const std::string& text) {
        const std::string prefix = "drawDeluxeString(\"" + text + "\", ";
        for (const std::string& line : drawn) {
            if (line.rfind(prefix, 0) == 0) {
                int32_t font = 0;
                int32_t x = 0;
                int32_t y = 0;
                std::istringstream in(line.substr(prefix.size()));
                char comma = 0;
                in >> font >> comma >> x >> comma >> y;
                return y;
            }
        }
        ADD_FAILURE() << text << " not drawn";
        return 0;
    };
    const int32_t fifth = baseline("0.4");
    const int32_t sixth = baseline("0.5");
    const int32_t ascent = oFontMetrics(_textFonts[0], port.resolution).ascent;
    ASSERT_GT(ascent, 0);
    int32_t dashes = 0;
    for (const std::string& line : drawn) {
        if (line.rfind("paintZone({", 0) != 0 ||
            line.find("rgba(128,128,128,255)") == std::string::npos) {
            continue;
        }
        int32_t left = 0;
        int32_t top = 0;
        int32_t right = 0;
        int32_t bottom = 0;
        char comma = 0;
        std::istringstream in(line.substr(std::string("paintZone({").size()));
        in >> left >> comma >> top >> comma >> right >> comma >> bottom;
        if (top >= sixth) {
            continue;
        }
        ++dashes;
        EXPECT_GT(top, fifth) << line;
        EXPECT_LT(bottom, sixth - ascent) << line;
    }
    EXPECT_GT(dashes, 10);
}

TEST_F(TableRows, CopyAndPasteCarryTheValuesAsText) {
    test::StubClipboard clipboard;
    const std::vector<double> values = {1e22, NAN, -INFINITY, 0.1};
    MathObj table = addTable(NewRealTable(0, 1, 4, values.data()));
    CopyTableToClipboard(table);
    ASSERT_TRUE(clipboard.text.has_value());
    EXPECT_EQ(*clipboard.text, "1e22\n?\n-\xB0\n0.10000000000000001\n");

    clipboard.text = "0 1\n0.5 2\n1 3\n";
    PasteIntoTable(table);
    ASSERT_EQ(TableFields(table).count, 3);
    EXPECT_EQ(TableValues(table)[2], 3);
    EXPECT_EQ(TableFields(table).step, 0.5);

    // Three numbers a line are too many for a real table: the paste makes a complex one.
    clipboard.text = "0 1 2\n1 3 4\n";
    const int32_t rows = SubObjCount(notebook->root);
    SelectObj(table, SEL_WHOLE);
    PasteTableData();
    ASSERT_EQ(SubObjCount(notebook->root), rows + 1);
    MathObj made = GetSubObj(notebook->root, rows);
    ASSERT_EQ(ObjType(made), OBJ_VALUE_TABLE);
    EXPECT_TRUE(IsComplexTable(made));
    EXPECT_EQ(TableFields(made).count, 2);
    EXPECT_EQ(TableValues(made)[3], 4);
    EXPECT_EQ(TableFields(made).step, 1);
}

TEST_F(TableRows, ExportAndImportGoThroughTheFileDialogs) {
    test::TempFolder folder{"qv-table-text"};
    test::ScriptedAnswers answers;
    test::AlertLog alerts;
    MathObj table = addSquares();
    const std::string path = folder.path() + "/squares.txt";
    std::string proposed;
    answers.expect("xAskSaveFile", 1, [&](void* record) {
        auto* request = static_cast<FileRequest*>(record);
        proposed = request->path;
        request->path = path;
    });
    ExportTableToFile(table);
    EXPECT_EQ(proposed, "table.txt");
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str().substr(0, 22), "0\n0.010000000000000002");

    // Read back into a table of other values: the same values, and Undo brings the old ones.
    MathObj other = addTable(NewRealTable(5, 2, 1, nullptr));
    answers.expect("xAskOpenFile", 1,
                   [&](void* record) { static_cast<FileRequest*>(record)->path = path; });
    ImportTableFromFile(other);
    ASSERT_EQ(TableFields(other).count, 21);
    EXPECT_EQ(TableValues(other)[20], TableValues(table)[20]);
    EXPECT_TRUE(alerts.entries().empty());

    // A file that cannot be opened is named in the alert; the table keeps its values.
    const std::string missing = folder.path() + "/missing.txt";
    answers.expect("xAskOpenFile", 1,
                   [&](void* record) { static_cast<FileRequest*>(record)->path = missing; });
    ImportTableFromFile(other);
    ASSERT_EQ(alerts.entries().size(), 1U);
    EXPECT_EQ(alerts.entries()[0].text, xErrorMessageText(oFileNotFoundError));
    EXPECT_EQ(alerts.entries()[0].param, missing);
    EXPECT_EQ(TableFields(other).count, 21);

    // A folder that does not exist: an alert, and nothing written anywhere.
    answers.expect("xAskSaveFile", 1, [&](void* record) {
        static_cast<FileRequest*>(record)->path = folder.path() + "/none/squares.txt";
    });
    ExportTableToFile(table);
    EXPECT_EQ(alerts.entries().size(), 2U);
}

} // namespace
} // namespace qv
