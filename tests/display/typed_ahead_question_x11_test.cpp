// Keys typed at a notebook right after a menu choice whose command asks a question, before the
// question is on the screen, with a window manager and without one: they were typed at the
// notebook and reach it, in their order, once the question is answered, letters and Return
// alike, whatever the question holds (a text field or only buttons). Characters that reach the
// server as the question maps, before it has the focus, were typed at the notebook too.

#include <algorithm>
#include <chrono>
#include <cstdint>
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
#include "notebook/selection.h"
#include "support/app_display.h"
#include "support/bare_or_managed.h"
#include "support/bell_count.h"
#include "support/dialog_steps.h"
#include "support/pointer_actions.h"
#include "support/question_seen.h"
#include "support/rows_text.h"
#include "support/table_steps.h"
#include "support/temp_folder.h"
#include "support/test_paths.h"
#include "support/view_points.h"
#include "support/window_fixture.h"
#include "support/window_stacking.h"
#include "x11/graphics.h"
#include "x11/question_hold.h"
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

// Whether the row alone is selected.
bool RowMarked(MathObj row) {
    SelList list{};
    DocGetSelection(list);
    return DocSelectionCount() == 1 && list[0].obj == row;
}

// A click can miss a marker: on a loaded machine a window manager may still be placing the
// window when the click is aimed. Clicks made, as a user does, until the row is marked.
constexpr int MARK_CLICKS = 3;

// Marks the row by its marker once the window is in sight, as the user selects a whole
// statement; whether it is marked.
bool MarkRow(FileView* view, int32_t index) {
    MathObj row = GetSubObj(view->notebook->root, index);
    if (!test::HandleUntil([view] { return test::InSight(view); })) {
        return false;
    }
    for (int click = 0; click < MARK_CLICKS && !RowMarked(row); ++click) {
        GetObjBox(row);
        const oPoint p = test::OnScreen(
            view, oPoint{_dispMetrics[M_ABS_LEFT] + 2,
                         (_dispMetrics[M_ABS_TOP] + _dispMetrics[M_ABS_BOTTOM]) / 2});
        test::ClickScreen(p);
    }
    test::FocusNotebook(view);
    return RowMarked(row);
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
    ASSERT_TRUE(MarkRow(view, FirstSubObjIndex(view->notebook->root) + row)) << before;
    test::WhenShown(rid_ConfirmPredefNameDialog, [this](Widget /*dialog*/) {
        Screenshot("typed-ahead-1-naming" + Suffix() + ".png");
        // A Return sooner would be refused: nobody could have read the question yet.
        ASSERT_TRUE(test::WaitUntilQuestionSeenLongEnough());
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
    ASSERT_TRUE(MarkRow(view, FirstSubObjIndex(view->notebook->root)));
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

// The top-level shell of one of the program's windows; null for another's.
Widget ShellOfKeyWindow(::Window window) {
    Widget shell = XtWindowToWidget(xgGraph.xoDisplay, window);
    while (shell != nullptr && !XtIsShell(shell)) {
        shell = XtParent(shell);
    }
    return shell;
}

// The program held at its question's map notice while xdotool types on at the notebook, as a
// loaded machine holds it: the keys reach the server after the map, before the question has
// the focus (without a window manager the program gives it once it reads the notice), so they
// carry the notebook's window. Installed for a scope; one question at a time.
class KeysAtTheMap {
public:
    // `readOnceSeen`: the keys are taken off the queue and read only once the question's time
    // on the screen is known, as keys the server stamped before that time but delivered after
    // it are.
    explicit KeysAtTheMap(bool readOnceSeen)
        : readOnceSeen(readOnceSeen) {
        active = this;
        mapDispatcher = XtSetEventDispatcher(xgGraph.xoDisplay, MapNotify, &OnMap);
        propertyDispatcher = XtSetEventDispatcher(xgGraph.xoDisplay, PropertyNotify, &OnProperty);
    }
    ~KeysAtTheMap() {
        (void)XtSetEventDispatcher(xgGraph.xoDisplay, MapNotify, mapDispatcher);
        (void)XtSetEventDispatcher(xgGraph.xoDisplay, PropertyNotify, propertyDispatcher);
        active = nullptr;
    }
    KeysAtTheMap(const KeysAtTheMap&) = delete;
    KeysAtTheMap& operator=(const KeysAtTheMap&) = delete;
    KeysAtTheMap(KeysAtTheMap&&) = delete;
    KeysAtTheMap& operator=(KeysAtTheMap&&) = delete;

    // The key presses typed, as the server stamped them; read off the queue at the map.
    std::vector<XKeyEvent> presses;
    // Whether the keys taken off the queue were put back once the question's time was known.
    bool putBack = false;

private:
    static Widget QuestionShell() {
        Widget dialog = QuestionHold::innermost != nullptr
                            ? QuestionHold::innermost->questionDialog()
                            : nullptr;
        return dialog != nullptr ? XtParent(dialog) : nullptr;
    }

    static Bool IsKeyEvent(Display* /*display*/, XEvent* event, XPointer /*arg*/) noexcept {
        return static_cast<Bool>(event->type == KeyPress || event->type == KeyRelease);
    }

    static Bool NotePress(Display* /*display*/, XEvent* event, XPointer arg) noexcept {
        if (event->type == KeyPress) {
            reinterpret_cast<KeysAtTheMap*>(arg)->presses.push_back(event->xkey);
        }
        return False;
    }

    void typeKeys() {
        Shell("xdotool type --delay 15 xy");
        XSync(xgGraph.xoDisplay, False);
        XEvent event{};
        (void)XCheckIfEvent(xgGraph.xoDisplay, &event, &NotePress,
                            reinterpret_cast<XPointer>(this));
        while (readOnceSeen &&
               XCheckIfEvent(xgGraph.xoDisplay, &event, &IsKeyEvent, nullptr) != 0) {
            taken.push_back(event);
        }
    }

    static Boolean OnMap(XEvent* event) noexcept {
        KeysAtTheMap* self = active;
        Widget shell = QuestionShell();
        if (self != nullptr && !self->typed && shell != nullptr && XtWindow(shell) != 0 &&
            event->xmap.window == XtWindow(shell) && event->xmap.event == XtWindow(shell)) {
            self->typed = true;
            self->typeKeys();
        }
        return self != nullptr ? self->mapDispatcher(event) : False;
    }

    static Boolean OnProperty(XEvent* event) noexcept {
        KeysAtTheMap* self = active;
        if (self == nullptr) {
            return False;
        }
        const Boolean handled = self->propertyDispatcher(event);
        if (!self->taken.empty() && xQuestionSeenAt() != 0) {
            for (auto key = self->taken.rbegin(); key != self->taken.rend(); ++key) {
                XPutBackEvent(xgGraph.xoDisplay, &*key);
            }
            self->taken.clear();
            self->putBack = true;
        }
        return handled;
    }

    static inline KeysAtTheMap* active = nullptr;
    bool readOnceSeen;
    bool typed = false;
    std::vector<XEvent> taken;
    XtEventDispatchProc mapDispatcher = nullptr;
    XtEventDispatchProc propertyDispatcher = nullptr;
};

// Insert > Integral > Indefinite on a new notebook, and xy typed on at once, reaching the
// server as the naming question maps: in the moment before the question has the focus, and
// read by the program either at once or only once it knows when the question was seen. Less
// than a person's quickest reaction after the question came on the screen by the server's
// clock (here even before), they were typed at the notebook: no bell, and they fill the
// integral once Accept answers the question.
TEST_P(TypedAheadX11, CharactersTypedAsTheNamingQuestionMapsFillTheIntegralAfterIt) {
    for (const bool readOnceSeen : {false, true}) {
        SCOPED_TRACE(readOnceSeen ? "read once the question's time was known" : "read at once");
        FileView* view = test::NewNotebookAt(100, 150);
        ASSERT_NE(view, nullptr);
        test::FocusNotebook(view);
        const test::BellCount bell;
        Time seenAt = 0;
        test::WhenShown(
            rid_ConfirmPredefNameDialog,
            [&seenAt](Widget /*dialog*/) {
                (void)test::HandleUntil([] { return xQuestionSeenAt() != 0; });
                seenAt = xQuestionSeenAt();
                test::ClickAt(test::WidgetCentre(test::ItemWidget(rid_ConfirmPredefNamedlgItem_1)));
            },
            50);
        test::CloseIfStillShown(rid_ConfirmPredefNameDialog, rid_ConfirmPredefNamedlgItem_2, 12000);
        std::vector<XKeyEvent> presses;
        bool putBack = false;
        {
            KeysAtTheMap keys(readOnceSeen);
            test::ChooseMenu(view, {"InsertMenu", "IIntegMenu", "IInteg__i1"});
            const std::string expected = "V\nA Integral(xy*d*?)\n";
            const bool filled = test::HandleUntil(
                [view, &expected] { return RowsText(*view->notebook) == expected; });
            EXPECT_TRUE(filled) << RowsText(*view->notebook);
            presses = keys.presses;
            putBack = keys.putBack;
        }
        Screenshot("typed-ahead-5-at-the-map" + Suffix() + (readOnceSeen ? "-late" : "") + ".png");
        EXPECT_TRUE(test::EndSteps()) << "the naming question did not come";
        EXPECT_EQ(bell.rings, 0) << "a key was refused";
        EXPECT_EQ(questions.ended.size(), 1U);
        questions.ended.clear();
        EXPECT_EQ(putBack, readOnceSeen);
        // The premise, by the server's clock: both keys were stamped before the question was
        // seen; without a window manager they went to the notebook.
        ASSERT_EQ(presses.size(), 2U) << "the keys were not typed as the question mapped";
        ASSERT_NE(seenAt, 0U);
        for (const XKeyEvent& press : presses) {
            const auto since = static_cast<int32_t>(static_cast<uint32_t>(press.time) -
                                                    static_cast<uint32_t>(seenAt));
            EXPECT_LE(since, 0) << "a key stamped after the question was seen";
            if (!GetParam()) {
                EXPECT_EQ(ShellOfKeyWindow(press.window), test::ShellOf(view))
                    << "a key did not go to the notebook";
            }
        }
        view->notebook->changed = false;
        (void)CloseAllWindows();
        test::pumpEvents(50);
    }
}

INSTANTIATE_TEST_SUITE_P(Managers, TypedAheadX11, ::testing::Values(false, true),
                         qv::test::BareOrManagedName);

} // namespace
} // namespace qv
