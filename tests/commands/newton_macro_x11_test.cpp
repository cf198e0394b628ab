// Solve by Newton's Method on an equation typed into a new notebook window: the keys typed with
// xdotool, the row or the equation selected as the user selects it, and the command run from
// the Manipulate menu or its keyboard mnemonics. Screenshots go to test-output/.

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/command_codes.h"
#include "dispatch/dispatch.h"
#include "dispatch/file_commands.h"
#include "display/disp_metrics.h"
#include "display/file_view.h"
#include "display/highlight.h"
#include "display/layout.h"
#include "math/numbers.h"
#include "math/statement.h"
#include "math/store.h"
#include "math/theory.h"
#include "math/type_chars.h"
#include "notebook/notebook.h"
#include "notebook/selection.h"
#include "support/alert_log.h"
#include "support/expr_text.h"
#include "support/pointer_actions.h"
#include "support/rows_text.h"
#include "support/view_points.h"
#include "support/window_fixture.h"

namespace qv {
namespace {

using test::ChooseMenu;
using test::ClickScreen;
using test::FocusNotebook;
using test::OnScreen;
using test::RowsText;
using test::Screenshot;
using test::Settle;
using test::Shell;

struct NewtonWay {
    const char* name;
    // The row selected whole by a click on its margin, or the equation inside it.
    bool wholeRow;
    // The command chosen with the keyboard's mnemonics instead of the pointer.
    bool keyboard;
};

class NewtonMacroX11 : public test::WindowFixture,
                       public ::testing::WithParamInterface<NewtonWay> {};

// x^3-2=0 typed and entered, then Solve by Newton's Method: the seed's row, the conclusion
// x_0 = SolveNewton(x^3-2, NewtonSeed, 20) and its calculated value, the cube root of 2.
TEST_P(NewtonMacroX11, SolvesATypedCubicEqualToZero) {
    const NewtonWay way = GetParam();
    DoCommand(CMD_FILE_NEW);
    Settle();
    FileView* view = _frontFileView;
    ASSERT_NE(view, nullptr);
    Notebook& notebook = *view->notebook;
    test::AlertLog alerts;
    FocusNotebook(view);
    Shell("xdotool type --delay 60 'x^3-2=0'");
    Shell("xdotool key Return");
    Settle();
    MathObj row = nullptr;
    for (int32_t i = FirstSubObjIndex(notebook.root); i < SubObjCount(notebook.root); ++i) {
        MathObj r = GetSubObj(notebook.root, i);
        if (ObjType(r) == OBJ_STATEMENT && test::WriteExpr(StatementExpr(r)) == "x^3-2=0") {
            row = r;
        }
    }
    ASSERT_NE(row, nullptr) << RowsText(notebook);
    if (way.wholeRow) {
        GetObjBox(row);
        ClickScreen(
            OnScreen(view, oPoint{_dispMetrics[M_ABS_LEFT] + 2,
                                  (_dispMetrics[M_ABS_TOP] + _dispMetrics[M_ABS_BOTTOM]) / 2}));
        ASSERT_EQ(CurrentSelList()[0].obj, row);
    } else {
        ShowSelection(false);
        UnselectAll();
        SelectObj(StatementExpr(row), SEL_WHOLE);
        ShowSelection(true);
        Settle();
    }
    if (way.keyboard) {
        FocusNotebook(view);
        test::WhileHandling("key --delay 300 F10 m v n");
        Settle();
    } else {
        ChooseMenu(view, {"ManipulateMenu", "MacSolveMenu", "MacSolveMASolveNewt"});
    }
    Settle();
    Screenshot(std::string("newton-") + way.name + ".png");
    EXPECT_TRUE(alerts.entries().empty()) << alerts.entries()[0].text;

    std::vector<std::string> conclusions;
    double root = NAN;
    for (int32_t i = IndexInParent(row) + 1; i < SubObjCount(notebook.root); ++i) {
        MathObj r = GetSubObj(notebook.root, i);
        if (ObjType(r) != OBJ_CONCLUSION) {
            continue;
        }
        conclusions.push_back(test::WriteExpr(StatementExpr(r)));
        MathObj right = GetSubObj(StatementExpr(r), 1);
        if (right != nullptr && (ObjType(right) == OBJ_REAL || ObjType(right) == OBJ_INT)) {
            root = static_cast<double>(ObjToReal(right));
        }
    }
    ASSERT_FALSE(conclusions.empty()) << RowsText(notebook);
    EXPECT_EQ(conclusions[0], "x_0=SolveNewton(x^3-2,NewtonSeed,20)") << RowsText(notebook);
    EXPECT_NEAR(root, std::cbrt(2.0), 1e-9) << RowsText(notebook);
}

std::string WayName(const ::testing::TestParamInfo<NewtonWay>& way) {
    return way.param.name;
}

INSTANTIATE_TEST_SUITE_P(Ways, NewtonMacroX11,
                         ::testing::Values(NewtonWay{"RowByMenu", true, false},
                                           NewtonWay{"EquationByKeys", false, true}),
                         WayName);

} // namespace
} // namespace qv
