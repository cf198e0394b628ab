// Keys typed at a notebook right after a menu choice whose command asks a question, before the
// question is on the screen, with a window manager and without one: they were typed at the
// notebook and reach it, in their order, once the question is answered, letters and Return
// alike, whatever the question holds (a text field or only buttons).

#include <algorithm>
#include <chrono>
#include <functional>
#include <initializer_list>
#include <spawn.h>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
// The X headers come after the test framework: their macros (None, Bool) are names to it.
#include <X11/Intrinsic.h>
#include <X11/Xlib.h>
#include <Xm/Xm.h>

#include "app/run_loop.h"
#include "dispatch/dispatch.h"
#include "dispatch/file_commands.h"
#include "display/disp_metrics.h"
#include "display/file_view.h"
#include "display/layout.h"
#include "gen/rids.h"
#include "math/questions.h"
#include "math/store.h"
#include "notebook/notebook.h"
#include "notebook/open_notebook.h"
#include "support/app_display.h"
#include "support/bare_or_managed.h"
#include "support/dialog_steps.h"
#include "support/pointer_actions.h"
#include "support/rows_text.h"
#include "support/table_steps.h"
#include "support/temp_folder.h"
#include "support/test_paths.h"
#include "support/view_points.h"
#include "support/window_fixture.h"
#include "support/window_stacking.h"
#include "x11/graphics.h"
#include "x11/runner_seam.h"

extern char** environ;

namespace qv {
namespace {

using test::RowsText;
using test::Screenshot;
using test::Shell;

// xdotool's actions run beside the program, as a user's hands do.
class Typing {
public:
    explicit Typing(const std::string& actions) {
        const std::string bounded = "timeout 15 xdotool " + actions;
        const char* argv[] = {"sh", "-c", bounded.c_str(), nullptr};
        if (posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ) !=
            0) {
            pid = -1;
        }
    }
    ~Typing() { (void)finish(); }
    Typing(const Typing&) = delete;
    Typing& operator=(const Typing&) = delete;
    Typing(Typing&&) = delete;
    Typing& operator=(Typing&&) = delete;

    // Waits until every action was sent and the server has handed this connection what they
    // made; whether they all were.
    bool finish() {
        if (pid > 0) {
            int status = 0;
            (void)waitpid(pid, &status, 0);
            pid = -1;
            ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
            XSync(xgGraph.xoDisplay, False);
        }
        return ok;
    }

private:
    pid_t pid = -1;
    bool ok = false;
};

// Every question runs as the real dialog and is recorded, but the declarations of new names,
// which take the proposal unshown. A command on a loaded machine can take longer to come to
// its question than the user takes to type on: before the first question is opened, the keys
// being typed are all sent, so that they wait in the queue ahead of the question's own map.
class SlowToAsk final : public DialogRunnerProvider {
public:
    int32_t run(std::string_view runner, void* record, RealRunner real) override {
        if (runner.starts_with("RunDeclareSpecial")) {
            return DECLARE_FIRST_SYMBOL;
        }
        if (runner.starts_with("RunDeclare")) {
            return 0;
        }
        if (typing != nullptr) {
            typedFirst = typing->finish();
            typing = nullptr;
        }
        const int32_t result = real(record);
        ended.emplace_back(runner, result);
        return result;
    }

    Typing* typing = nullptr;
    bool typedFirst = false;
    std::vector<std::pair<std::string, int32_t>> ended;

private:
    ScopedSeam<DialogRunnerProvider> installed{*this};
};

// Whether the menu item of `bar` named `name` is on the screen.
bool ItemShown(Widget bar, const char* name) {
    Widget item = XtNameToWidget(bar, (std::string("*") + name).c_str());
    const ::Window window = item != nullptr ? XtWindowOfObject(item) : 0;
    XWindowAttributes attributes{};
    return window != 0 && XGetWindowAttributes(xgGraph.xoDisplay, window, &attributes) != 0 &&
           attributes.map_state == IsViewable;
}

// Opens the menus along `path` in the view's menu bar; the xdotool actions that click `item`
// and type on at once, as a user does, once it shows.
std::string OpenMenusFor(FileView* view, std::initializer_list<const char*> path, const char* item,
                         const std::string& keys) {
    Widget bar = test::MenuBarOf(view);
    EXPECT_EQ(test::ChooseShownMenu(bar, path), static_cast<int>(path.size()));
    EXPECT_TRUE(test::HandleUntil([bar, item] { return ItemShown(bar, item); })) << item;
    Widget widget = XtNameToWidget(bar, (std::string("*") + item).c_str());
    return "mousemove " + test::At(test::WidgetCentre(widget)) + " click 1 " + keys;
}

// Marks the row by its marker, as the user selects a whole statement.
void MarkRow(FileView* view, int32_t index) {
    GetObjBox(GetSubObj(view->notebook->root, index));
    const oPoint p =
        test::OnScreen(view, oPoint{_dispMetrics[M_ABS_LEFT] + 2,
                                    (_dispMetrics[M_ABS_TOP] + _dispMetrics[M_ABS_BOTTOM]) / 2});
    test::ClickScreen(p);
    test::FocusNotebook(view);
}

class TypedAheadX11 : public test::BareOrManaged<test::WindowFixture> {
protected:
    SlowToAsk questions;

    void TearDown() override {
        (void)test::EndSteps();
        BareOrManaged::TearDown();
    }
};

// The starter notebook on factoring, opened as a copy: the x^2-1 row marked, Insert > Integral
// > Indefinite chosen and the integrand xy typed on at once. The notebook asks to name the
// differential d first; Return answers it once it shows, and xy then fills the integral.
TEST_P(TypedAheadX11, AnIntegrandTypedOnAtOnceFillsTheIntegralAfterTheNamingQuestion) {
    test::TempFolder folder{"qv-typed-ahead"};
    const test::FileText starter = test::readWholeFile(
        test::SourceFolder() + "/data/Starters/1)_Algebra/3)_Factor_expand_collect.pld");
    ASSERT_TRUE(starter.ok);
    folder.writeFile("factor.pld", starter.text);
    FileView* view = FileViewOf(OpenNotebookFile(folder.path() + "/factor.pld", false));
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(
        test::HandleUntil([view] { return view->notebook != nullptr && _frontFileView == view; }));
    const std::string before = RowsText(*view->notebook);
    const size_t at = before.find("A x^2-1\n");
    ASSERT_NE(at, std::string::npos) << before;
    const auto row = static_cast<int32_t>(std::count(before.begin(), before.begin() + at, '\n'));
    MarkRow(view, FirstSubObjIndex(view->notebook->root) + row);
    test::WhenShown(rid_ConfirmPredefNameDialog, [this](Widget /*dialog*/) {
        Screenshot("typed-ahead-1-naming" + Suffix() + ".png");
        Shell("xdotool key Return");
    });
    test::CloseIfStillShown(rid_ConfirmPredefNameDialog, rid_ConfirmPredefNamedlgItem_2, 12000);
    Typing typing(
        OpenMenusFor(view, {"InsertMenu", "IIntegMenu"}, "IInteg__i1", "type --delay 15 xy"));
    questions.typing = &typing;
    // The integral follows the marked row's conclusion (the differential's declaration goes
    // with the others).
    const std::string integral = "C x^2-1=(x+1)*(x-1)\nA Integral(xy*d*?)\nA x^2+5*x+6\n";
    const bool filled = test::HandleUntil([view, &integral] {
        return RowsText(*view->notebook).find(integral) != std::string::npos;
    });
    Screenshot("typed-ahead-2-integrand" + Suffix() + ".png");
    EXPECT_TRUE(test::EndSteps()) << "the naming question did not come";
    EXPECT_TRUE(questions.typedFirst) << "the keys were not typed ahead of the question";
    const std::vector<std::pair<std::string, int32_t>> asked{
        {"RunConfirmPredefNameDialog", PREDEF_ACCEPT}};
    EXPECT_EQ(questions.ended, asked);
    EXPECT_TRUE(filled) << RowsText(*view->notebook);
}

// Generate Table on a marked f(x)=x^2+1, with Return typed on at once, meant for the notebook.
// The Return reaches the notebook once the table is made, as a Return typed after it does; the
// question is answered by the user on the screen (its range typed in, Make Table clicked), not
// by the Return.
TEST_P(TypedAheadX11, AReturnTypedAheadOfTheTableQuestionReachesTheNotebook) {
    FileView* view = test::NewNotebookAt(100, 150);
    ASSERT_NE(view, nullptr);
    Shell("xdotool type --delay 30 'f(x)=x^2+1'");
    Shell("xdotool key Return");
    ASSERT_TRUE(test::HandleUntil([view] {
        return RowsText(*view->notebook) == "A f*(x)=x^2+1\nA ?\n";
    })) << RowsText(*view->notebook);
    MarkRow(view, FirstSubObjIndex(view->notebook->root));
    test::MakeTableWhenAsked("5", "6", "typed-ahead-3-table" + Suffix() + ".png");
    test::CloseIfStillShown(rid_NewTableDialog, rid_NewTabledlgItem_2, 12000);
    Typing typing(OpenMenusFor(view, {"ManipulateMenu", "TabularFuncMenu"}, "TabularFuncGenTable",
                               "key Return"));
    questions.typing = &typing;
    const std::string expected = "V\nV\nA f(x)=x^2+1\nN\nA ?\nA ?\n";
    const bool reached =
        test::HandleUntil([view, &expected] { return RowsText(*view->notebook) == expected; });
    Screenshot("typed-ahead-4-after-table" + Suffix() + ".png");
    EXPECT_TRUE(test::EndSteps()) << "the table question was not answered on the screen";
    EXPECT_TRUE(questions.typedFirst) << "the Return was not typed ahead of the question";
    const std::vector<std::pair<std::string, int32_t>> asked{{"RunNewTableDialog", 1}};
    EXPECT_EQ(questions.ended, asked);
    EXPECT_TRUE(reached) << RowsText(*view->notebook);
}

INSTANTIATE_TEST_SUITE_P(Managers, TypedAheadX11, ::testing::Values(false, true),
                         qv::test::BareOrManagedName);

} // namespace
} // namespace qv
