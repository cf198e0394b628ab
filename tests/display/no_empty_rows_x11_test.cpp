// Commands that put nothing into the notebook leave no row behind: a question cancelled, a
// selection moved, a matrix command with no matrix, each chosen from the real menus of a
// notebook window, with a row selected by a click on its marker or with nothing selected.

#include <array>
#include <initializer_list>
#include <string>
#include <vector>

#include <gtest/gtest.h>
// The X headers come after the test framework: their macros (None, Bool) are names to it.
#include <X11/Intrinsic.h>

#include "display/disp_metrics.h"
#include "display/file_view.h"
#include "display/layout.h"
#include "gen/rids.h"
#include "math/store.h"
#include "notebook/notebook.h"
#include "support/alert_log.h"
#include "support/app_display.h"
#include "support/dialog_steps.h"
#include "support/pointer_actions.h"
#include "support/recorded_runs.h"
#include "support/rows_text.h"
#include "support/temp_folder.h"
#include "support/view_points.h"
#include "support/window_fixture.h"
#include "support/window_rows.h"

namespace qv {
namespace {

using test::ChooseMenu;
using test::ItemWidget;
using test::RowsText;
using test::Screenshot;
using test::Settle;

class NoEmptyRowsX11 : public test::WindowFixture {
protected:
    void TearDown() override {
        (void)test::EndSteps();
        WindowFixture::TearDown();
    }

    // A new window on a notebook of one statement row per text.
    FileView* open(std::initializer_list<const char*> rows) {
        return test::OpenNotebookText(folder, "rows" + std::to_string(++opened) + ".pld",
                                      test::RowsFileText(rows, 400, 600));
    }

    // A click on the marker at the left of the row: the row selected whole.
    static void clickMarker(FileView* view, int32_t rowIndex) {
        const MathObj row = GetSubObj(view->notebook->root, rowIndex);
        GetObjBox(row);
        test::ClickScreen(test::OnScreen(
            view, oPoint{_dispMetrics[M_ABS_LEFT] + 2,
                         (_dispMetrics[M_ABS_TOP] + _dispMetrics[M_ABS_BOTTOM]) / 2}));
    }

    // A click on the notebook below its rows: nothing selected.
    static void clickBelowRows(FileView* view) {
        const MathObj root = view->notebook->root;
        GetObjBox(GetSubObj(root, SubObjCount(root) - 1));
        test::ClickScreen(test::OnScreen(
            view, oPoint{_dispMetrics[M_ABS_LEFT] + 40, _dispMetrics[M_ABS_BOTTOM] + 60}));
    }

    static void closeAll() {
        for (FileView* v = _fileViewList; v != nullptr; v = v->nextFileView) {
            v->notebook->changed = false;
        }
        (void)CloseAllWindows();
        test::pumpEvents(50);
    }

    test::TempFolder folder{"qv-no-empty-rows"};
    int32_t opened = 0;
};

struct EmptyRowMenuCase {
    const char* what;
    bool rowMarked;
    // The menu bar's menu, its submenu, the item.
    std::array<const char*, 3> menu;
};

// Each command runs on a new window; the rows after it are the rows before it.
TEST_F(NoEmptyRowsX11, CommandsThatChangeNothingAddNoRow) {
    const std::vector<EmptyRowMenuCase> cases{
        {"Select Expression on a marked row",
         true,
         {"EditMenu", "SelectMMenu", "SelectMSelectExpr"}},
        {"Add Row on a marked row", true, {"InsertMenu", "IMatrixMenu", "IMatrix__i20"}},
        {"Add Column on a marked row", true, {"InsertMenu", "IMatrixMenu", "IMatrix__i21"}},
        {"Select In with nothing selected", false, {"EditMenu", "SelectMMenu", "SelectMSelectIn"}},
        {"Select Out with nothing selected",
         false,
         {"EditMenu", "SelectMMenu", "SelectMSelectOut"}},
        {"Select First with nothing selected",
         false,
         {"EditMenu", "SelectMMenu", "SelectMSelectFirst"}},
        {"Select Expression with nothing selected",
         false,
         {"EditMenu", "SelectMMenu", "SelectMSelectExpr"}},
        {"Select Statement with nothing selected",
         false,
         {"EditMenu", "SelectMMenu", "SelectMSelectProp"}},
    };
    for (const EmptyRowMenuCase& c : cases) {
        SCOPED_TRACE(c.what);
        FileView* view = open({"x+1"});
        ASSERT_NE(view, nullptr);
        const std::string before = RowsText(*view->notebook);
        if (c.rowMarked) {
            clickMarker(view, FirstSubObjIndex(view->notebook->root));
        } else {
            clickBelowRows(view);
        }
        ChooseMenu(view, {c.menu[0], c.menu[1], c.menu[2]});
        Settle();
        EXPECT_EQ(RowsText(*view->notebook), before);
        closeAll();
    }
}

// Number Cells answered with OK has no matrix to number, with a row marked or nothing
// selected: the alert says so, and no row is added.
TEST_F(NoEmptyRowsX11, NumberCellsWithoutAMatrixAddsNoRow) {
    for (const bool marked : {true, false}) {
        SCOPED_TRACE(marked ? "row marked" : "nothing selected");
        FileView* view = open({"x+1"});
        ASSERT_NE(view, nullptr);
        const std::string before = RowsText(*view->notebook);
        if (marked) {
            clickMarker(view, FirstSubObjIndex(view->notebook->root));
        } else {
            clickBelowRows(view);
        }
        const test::AlertLog alerts;
        test::WhenShown(rid_InsertIJDialog, [marked](Widget /*dialog*/) {
            Screenshot(marked ? "no-empty-rows-number-cells.png"
                              : "no-empty-rows-number-cells-nothing.png");
            test::ClickAt(test::WidgetCentre(ItemWidget(rid_InsertIJdlgItem_1_5a9f547b)));
        });
        test::CloseIfStillShown(rid_InsertIJDialog, rid_InsertIJdlgItem_2_5022acf4, 20000);
        ChooseMenu(view, {"InsertMenu", "IMatrixMenu", "IMatrix__i22"});
        Settle();
        EXPECT_TRUE(test::EndSteps()) << "the numbering question did not come";
        EXPECT_EQ(RowsText(*view->notebook), before);
        ASSERT_EQ(alerts.entries().size(), 1U);
        EXPECT_NE(alerts.entries()[0].text.find("matrix"), std::string::npos)
            << alerts.entries()[0].text;
        closeAll();
    }
}

// Table to List on a row that is no table (a statement, a comment) or with nothing selected:
// an alert says a table is needed, and no row is added.
TEST_F(NoEmptyRowsX11, TableToListWithoutATableSaysSoAndAddsNoRow) {
    struct Case {
        const char* what;
        const char* fileText;
        bool rowMarked;
    };
    const std::string statement = test::RowsFileText({"x+1"}, 400, 600);
    const std::vector<Case> cases{
        {"a marked statement", statement.c_str(), true},
        {"a marked comment", test::COMMENT_ONLY_FILE_TEXT, true},
        {"nothing selected", statement.c_str(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FileView* view =
            test::OpenNotebookText(folder, "list" + std::to_string(++opened) + ".pld", c.fileText);
        ASSERT_NE(view, nullptr);
        const std::string before = RowsText(*view->notebook);
        if (c.rowMarked) {
            clickMarker(view, FirstSubObjIndex(view->notebook->root));
        } else {
            clickBelowRows(view);
        }
        const test::AlertLog alerts;
        ChooseMenu(view, {"ManipulateMenu", "MacListMenu", "MacListConvertTableToList"});
        Settle();
        Screenshot(std::string("no-empty-rows-table-to-list-") + (c.rowMarked ? "marked" : "none") +
                   ".png");
        EXPECT_EQ(RowsText(*view->notebook), before);
        ASSERT_EQ(alerts.entries().size(), 1U);
        EXPECT_NE(alerts.entries()[0].text.find("table"), std::string::npos)
            << alerts.entries()[0].text;
        closeAll();
    }
}

// Each integral of the Insert menu on a marked row of numbers asks to name its variable;
// Cancel on that question ends the command, the double and triple integrals' too (the
// question is not asked again), leaves the rows as they were, and Undo after it brings no row
// back.
TEST_F(NoEmptyRowsX11, ACancelledIntegralOnAMarkedRowLeavesNoRow) {
    for (const char* item : {"IInteg__i1", "IInteg__i2", "IInteg__i4", "IInteg__i5"}) {
        SCOPED_TRACE(item);
        const test::RecordedQuestionRuns runs;
        FileView* view = open({"2+1"});
        ASSERT_NE(view, nullptr);
        const std::string before = RowsText(*view->notebook);
        clickMarker(view, FirstSubObjIndex(view->notebook->root));
        test::WhenShown(rid_ConfirmPredefNameDialog, [](Widget /*dialog*/) {
            Screenshot("no-empty-rows-integral-question.png");
            test::ClickAt(test::WidgetCentre(ItemWidget(rid_ConfirmPredefNamedlgItem_2)));
        });
        // Should the question be asked again, it is cancelled too, and the test fails below.
        test::AnswerEachShowing(rid_ConfirmPredefNameDialog, rid_ConfirmPredefNamedlgItem_2);
        ChooseMenu(view, {"InsertMenu", "IIntegMenu", item});
        Settle();
        EXPECT_TRUE(test::EndSteps()) << "the naming question did not come";
        EXPECT_EQ(runs.ended.size(), 1U) << "questions asked: " << runs.ended.size();
        EXPECT_EQ(RowsText(*view->notebook), before);
        ChooseMenu(view, {"EditMenu", "EditUndo"});
        Settle();
        EXPECT_EQ(RowsText(*view->notebook), before);
        Screenshot("no-empty-rows-integral-cancelled.png");
        closeAll();
    }
}

// Each arithmetic command on a row selected by its marker applies its function to the row's
// expression: the row after it holds the function of 2.5, computed, and no empty row is left.
TEST_F(NoEmptyRowsX11, ArithmeticOnAMarkedRowAppliesToItsExpression) {
    for (const char* item : {"MacArithMARound", "MacArithMARoundUp", "MacArithMARoundDown",
                             "MacArithMARealPart", "MacArithMaCompPart", "MacArithCompConj"}) {
        SCOPED_TRACE(item);
        FileView* view = open({"2.5"});
        ASSERT_NE(view, nullptr);
        const test::AlertLog alerts;
        clickMarker(view, FirstSubObjIndex(view->notebook->root));
        ChooseMenu(view, {"ManipulateMenu", "MacArithMenu", item});
        Settle();
        const std::string rows = RowsText(*view->notebook);
        EXPECT_EQ(rows.find('?'), std::string::npos) << rows;
        EXPECT_NE(rows.find("A 2.5\nA "), std::string::npos) << rows;
        EXPECT_NE(rows.find("(2.5)\nC "), std::string::npos) << rows;
        EXPECT_TRUE(alerts.entries().empty()) << alerts.entries()[0].text;
        Screenshot(std::string("no-empty-rows-") + item + ".png");
        closeAll();
    }
}

} // namespace
} // namespace qv
