// While a question is up it is the only thing in the program that takes input, with a window
// manager and without one: clicks, keys and menu choices aimed at any notebook ring the bell and
// bring the question forward; closing a notebook through the window manager cancels the
// question and keeps the window; Quit and Close wait for the answer; Escape typed meanwhile
// stops nothing. And with no question up, a click in a notebook behind brings it to the front
// with the keyboard focus.

#include <algorithm>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
// The X headers come after the test framework: their macros (None, Bool) are names to it.
#include <X11/Intrinsic.h>
#include <Xm/Xm.h>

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
#include "support/bell_count.h"
#include "support/dialog_steps.h"
#include "support/pointer_actions.h"
#include "support/question_seen.h"
#include "support/rows_text.h"
#include "support/temp_folder.h"
#include "support/view_points.h"
#include "support/window_fixture.h"
#include "support/window_manager.h"
#include "support/window_stacking.h"
#include "x11/app_context.h"
#include "x11/graphics.h"
#include "x11/runner_seam.h"
#include "x11/save_question.h"

namespace qv {
namespace {

using test::ChooseMenu;
using test::ItemWidget;
using test::RowsText;
using test::Screenshot;
using test::Settle;
using test::Shell;

// The answer of a declaration question's Declare button.
constexpr int32_t DECLARE_BUTTON = 2;

// Every question runs as the real dialog and is recorded, but the declarations of new names,
// which take the proposal unshown unless a test asks for them on the screen.
class HoldQuestions final : public DialogRunnerProvider {
public:
    int32_t run(std::string_view runner, void* record, RealRunner real) override {
        if (!realDeclarations && runner.starts_with("RunDeclareSpecial")) {
            return DECLARE_FIRST_SYMBOL;
        }
        if (!realDeclarations && runner.starts_with("RunDeclare")) {
            return 0;
        }
        const int32_t result = real(record);
        ended.emplace_back(runner, result);
        return result;
    }

    bool realDeclarations = false;
    std::vector<std::pair<std::string, int32_t>> ended;

private:
    ScopedSeam<DialogRunnerProvider> installed{*this};
};

// Sends the window manager's close to a notebook window, as a click on its frame's close button
// does (the window manager sends it; without one the test does).
void CloseThroughManager(FileView* view) {
    Widget shell = test::ShellOf(view);
    test::SendManagerClose(shell);
}

// Answers each Save Changes question shown with the buttons named, in turn, then Cancel; counts
// the questions shown. Runs from a timer, which fires inside every question's loop.
struct SaveChangesAnswers {
    std::vector<const char*> buttons;
    int shown = 0;
    XtIntervalId timer = 0;

    static void Tick(XtPointer client, XtIntervalId* /*id*/) {
        auto* self = static_cast<SaveChangesAnswers*>(client);
        if (Widget dialog = test::SaveChangesQuestion()) {
            const auto turn = static_cast<size_t>(self->shown++);
            const char* name = turn < self->buttons.size() ? self->buttons[turn] : "Cancel";
            if (Widget button = XtNameToWidget(dialog, name)) {
                XtCallCallbacks(button, XmNactivateCallback, nullptr);
            }
        }
        self->timer = XtAppAddTimeOut(xAppContext(), 150, &Tick, self);
    }
    explicit SaveChangesAnswers(std::vector<const char*> answers)
        : buttons(std::move(answers)) {
        timer = XtAppAddTimeOut(xAppContext(), 150, &Tick, this);
    }
    ~SaveChangesAnswers() {
        if (timer != 0) {
            XtRemoveTimeOut(timer);
        }
    }
    SaveChangesAnswers(const SaveChangesAnswers&) = delete;
    SaveChangesAnswers& operator=(const SaveChangesAnswers&) = delete;
    SaveChangesAnswers(SaveChangesAnswers&&) = delete;
    SaveChangesAnswers& operator=(SaveChangesAnswers&&) = delete;
};

// The parameter: whether a window manager runs on the test's display.
class QuestionHoldsX11 : public test::BareOrManaged<test::WindowFixture> {
protected:
    HoldQuestions questions;

    void TearDown() override {
        (void)test::EndSteps();
        BareOrManaged::TearDown();
    }

    // A new notebook window at (x, y) of the screen, with `typed` typed into it.
    // File > New's notebook moved to (x, y), left in front as the command leaves it.
    static FileView* NewNotebookLeftInFrontAt(int x, int y) {
        DoCommand(CMD_FILE_NEW);
        Settle();
        FileView* view = _frontFileView;
        if (view != nullptr) {
            test::MoveWindow(view, x, y);
            Settle();
        }
        return view;
    }

    static FileView* NewNotebookAt(int x, int y, const std::string& typed = "") {
        FileView* view = test::NewNotebookAt(x, y);
        if (view != nullptr) {
            if (!typed.empty()) {
                Shell("xdotool type --delay 30 '" + typed + "'");
                Shell("xdotool key Return");
                Settle();
            }
        }
        return view;
    }

    // Marks the notebook's first row by its marker, as the user selects a whole statement.
    static void MarkFirstRow(FileView* view) {
        test::FocusNotebook(view);
        // The row's box gives the marker's place.
        GetObjBox(GetSubObj(view->notebook->root, FirstSubObjIndex(view->notebook->root)));
        test::ClickScreen(test::OnScreen(
            view, oPoint{_dispMetrics[M_ABS_LEFT] + 2,
                         (_dispMetrics[M_ABS_TOP] + _dispMetrics[M_ABS_BOTTOM]) / 2}));
        test::FocusNotebook(view);
        Settle();
    }

    // A click where the notebook shows, not covered by the other windows given.
    static void ClickInto(FileView* view, const std::vector<Widget>& covering) {
        const std::optional<oPoint> point = test::UncoveredPoint(view, covering);
        ASSERT_TRUE(point.has_value()) << "the window is covered everywhere";
        test::ClickScreen(*point);
    }

    static void ChooseFrom(FileView* view, std::initializer_list<const char*> path) {
        (void)test::ChooseShownMenu(test::MenuBarOf(view), path);
        test::pumpEvents(200);
    }

    static bool Open(const FileView* view) {
        for (FileView* v = _fileViewList; v != nullptr; v = v->nextFileView) {
            if (v == view) {
                return true;
            }
        }
        return false;
    }
};

struct UnderQuestionCase {
    const char* name;
    // Whether the action ends the question as cancelled.
    bool cancels;
    // What the user does in the notebook windows while the asking one's question is up.
    std::function<void(FileView* other, FileView* asking)> act;
};

// Two notebooks each with a row; the second one's Insert > Integral > Indefinite asks to
// declare its name. While that question is up the user quits, closes or closes through the
// window manager, from either window; Save Changes (if it comes) is answered Don't Save and
// then Cancel. The program goes on with both notebooks as they were, and the question ends.
TEST_P(QuestionHoldsX11, NoNotebookClosesUnderAQuestion) {
    questions.realDeclarations = true;
    const std::vector<UnderQuestionCase> cases{
        {"Quit from the other window's bar", false,
         [](FileView* other, FileView*) {
             ChooseFrom(other, {"FileMenu", "FileQuit"});
         }},
        {"Quit from the asking window's bar", false,
         [](FileView*, FileView* asking) {
             ChooseFrom(asking, {"FileMenu", "FileQuit"});
         }},
        {"Close from the asking window's bar", false,
         [](FileView*, FileView* asking) {
             ChooseFrom(asking, {"FileMenu", "FileCloseNotebook"});
         }},
        {"the other window closed through the manager", true,
         [](FileView* other, FileView*) {
             CloseThroughManager(other);
         }},
        {"the asking window closed through the manager", true,
         [](FileView*, FileView* asking) {
             CloseThroughManager(asking);
         }},
    };
    for (const UnderQuestionCase& c : cases) {
        SCOPED_TRACE(c.name);
        (void)CloseAllWindows();
        Settle();
        questions.ended.clear();
        FileView* other = NewNotebookAt(100, 150, "p+1");
        FileView* asking = NewNotebookAt(660, 480, "r+2");
        ASSERT_NE(other, nullptr);
        ASSERT_NE(asking, nullptr);
        const std::string otherRows = RowsText(*other->notebook);
        const std::string askingRows = RowsText(*asking->notebook);
        other->notebook->changed = true;
        asking->notebook->changed = true;
        SaveChangesAnswers answers({"Help"});
        test::WhenShown(rid_DeclareNormalDialog, [&](Widget /*dialog*/) {
            c.act(other, asking);
            Settle();
            Screenshot("question-holds-1-under-question" + Suffix() + ".png");
            // A question the action left up is answered.
            if (test::Showing(ItemWidget(rid_DeclareNormalDialog))) {
                test::PressButton(rid_DeclareNormaluDef);
            }
        });
        test::CloseIfStillShown(rid_DeclareNormalDialog, rid_DeclareNormaldlgItem_2, 20000);
        // The command goes on after the declaration and asks to name the differential.
        test::CloseIfStillShown(rid_ConfirmPredefNameDialog, rid_ConfirmPredefNamedlgItem_2, 300);
        ChooseMenu(asking, {"InsertMenu", "IIntegMenu", "IInteg__i1"});
        Settle();
        EXPECT_TRUE(test::EndSteps()) << "the declaration question did not come";
        EXPECT_EQ(answers.shown, 0) << "Save Changes came while a question was up";
        ASSERT_TRUE(Open(other)) << "a notebook closed under the question";
        ASSERT_TRUE(Open(asking)) << "the asking notebook closed under its own question";
        EXPECT_EQ(RowsText(*other->notebook), otherRows);
        // The asking command went on as answered: at most a declaration more.
        const std::string rows = RowsText(*asking->notebook);
        ASSERT_GE(rows.size(), askingRows.size()) << rows;
        EXPECT_EQ(rows.substr(rows.size() - askingRows.size()), askingRows) << rows;
        ASSERT_FALSE(questions.ended.empty());
        const std::pair<std::string, int32_t> declared{"RunDeclareNormalDialog",
                                                       c.cancels ? 0 : DECLARE_BUTTON};
        EXPECT_EQ(questions.ended.front(), declared);
        other->notebook->changed = false;
        asking->notebook->changed = false;
    }
}

// A marked row and Insert > Integral > Indefinite: while the naming question is up the user
// clicks the row and types a letter, then Return. The click only rings the bell and brings the
// question back (the letter is then typed at the question, which has no use for it): the row
// keeps its text and the letter reaches no notebook, let alone twice.
TEST_P(QuestionHoldsX11, AClickOnTheAskingNotebookTypesNothingTwice) {
    test::BellCount bells;
    FileView* view = NewNotebookAt(100, 150, "x^2+5x+6");
    ASSERT_NE(view, nullptr);
    MarkFirstRow(view);
    const std::string before = RowsText(*view->notebook);
    test::WhenShown(rid_ConfirmPredefNameDialog, [&](Widget /*dialog*/) {
        ClickInto(view, {test::DialogShellOf(test::ItemWidget(rid_ConfirmPredefNameDialog))});
        test::pumpEvents(200);
        Shell("xdotool type --delay 30 'z'");
        test::pumpEvents(200);
        Screenshot("question-holds-2-clicked-and-typed" + Suffix() + ".png");
        ASSERT_TRUE(test::WaitUntilQuestionSeenLongEnough());
        Shell("xdotool key Return");
    });
    test::CloseIfStillShown(rid_ConfirmPredefNameDialog, rid_ConfirmPredefNamedlgItem_2, 20000);
    test::CloseIfStillShown(rid_DeclareNormalDialog, rid_DeclareNormaldlgItem_2, 25000);
    ChooseMenu(view, {"InsertMenu", "IIntegMenu", "IInteg__i1"});
    Settle();
    EXPECT_TRUE(test::EndSteps()) << "the naming question did not come";
    const std::string rows = RowsText(*view->notebook);
    EXPECT_EQ(before.substr(0, before.find('\n') + 1), "A x^2+5*x+6\n");
    EXPECT_NE(rows.find("\nA x^2+5*x+6\n"), std::string::npos) << rows;
    EXPECT_EQ(std::count(rows.begin(), rows.end(), 'z'), 0) << rows;
    EXPECT_GE(bells.rings, 1) << "the refused click rang no bell";
}

// A notebook read from a file asks its naming question; Quit chosen from the other notebook's
// bar meanwhile is refused: no Save Changes comes, the file keeps its text, and Return then
// answers the question.
TEST_P(QuestionHoldsX11, QuitFromAnotherNotebookWaitsForTheAnswer) {
    test::BellCount bells;
    test::TempFolder folder{"qv-quit-held"};
    const std::string text = "~v356 200\n~w100 150 400 300 0 0 0 0 ~A(x^2+5*x+6)~p0\n0 ~e\n";
    folder.writeFile("factor.pld", text);
    FileView* asking = FileViewOf(OpenNotebookFile(folder.path() + "/factor.pld", false));
    ASSERT_NE(asking, nullptr);
    Settle();
    test::MoveWindow(asking, 100, 150);
    FileView* other = NewNotebookAt(660, 480);
    ASSERT_NE(other, nullptr);
    test::FocusNotebook(asking);
    MarkFirstRow(asking);
    SaveChangesAnswers answers({});
    test::WhenShown(rid_ConfirmPredefNameDialog, [&](Widget /*dialog*/) {
        ChooseFrom(other, {"FileMenu", "FileQuit"});
        Settle();
        // A Return sooner would be refused: nobody could have read the question yet.
        ASSERT_TRUE(test::WaitUntilQuestionSeenLongEnough());
        Shell("xdotool key Return");
    });
    test::CloseIfStillShown(rid_ConfirmPredefNameDialog, rid_ConfirmPredefNamedlgItem_2, 20000);
    ChooseMenu(asking, {"InsertMenu", "IIntegMenu", "IInteg__i1"});
    Settle();
    EXPECT_TRUE(test::EndSteps()) << "the naming question did not come";
    EXPECT_EQ(answers.shown, 0) << "Quit went on while a question was up";
    std::ifstream file(folder.path() + "/factor.pld");
    const std::string kept((std::istreambuf_iterator<char>(file)),
                           std::istreambuf_iterator<char>());
    EXPECT_EQ(kept, text) << "the half-made row was saved";
    EXPECT_TRUE(Open(asking));
    EXPECT_TRUE(Open(other));
    EXPECT_GE(bells.rings, 1);
    const std::vector<std::pair<std::string, int32_t>> expected{
        {"RunConfirmPredefNameDialog", PREDEF_ACCEPT}};
    EXPECT_EQ(questions.ended, expected);
}

// Insert > Integral > Indefinite asks to name the differential. While the question is up the
// user clicks the other notebook and types there, chooses one of its menu items, and presses
// Escape; then clicks Use. Nothing reaches the other notebook, nothing stops the command (a
// stopped one says so in an alert), and each refused action rang the bell.
TEST_P(QuestionHoldsX11, DuringAQuestionOtherWindowsAndEscapeDoNothing) {
    test::BellCount bells;
    FileView* asking = NewNotebookAt(100, 150);
    FileView* other = NewNotebookAt(660, 480);
    ASSERT_NE(asking, nullptr);
    ASSERT_NE(other, nullptr);
    test::FocusNotebook(asking);
    test::WhenShown(rid_ConfirmPredefNameDialog, [&](Widget dialog) {
        ClickInto(other, {test::ShellOf(asking), test::DialogShellOf(dialog)});
        test::pumpEvents(200);
        Shell("xdotool type --delay 30 'qb'");
        test::pumpEvents(200);
        ChooseFrom(other, {"InsertMenu", "IStatementsMenu", "IStatementsMAssum"});
        Shell("xdotool key Escape");
        test::pumpEvents(300);
        Screenshot("question-holds-3-refused" + Suffix() + ".png");
        // The user still sees both notebooks.
        EXPECT_TRUE(test::InSight(other)) << "the clicked notebook went out of sight";
        EXPECT_TRUE(test::InSight(asking)) << "the asking notebook went out of sight";
        test::ClickAt(test::WidgetCentre(ItemWidget(rid_ConfirmPredefNamedlgItem_1)));
    });
    test::CloseIfStillShown(rid_ConfirmPredefNameDialog, rid_ConfirmPredefNamedlgItem_2, 20000);
    ChooseMenu(asking, {"InsertMenu", "IIntegMenu", "IInteg__i1"});
    Settle();
    EXPECT_TRUE(test::EndSteps()) << "the naming question did not come";
    Screenshot("question-holds-4-integral" + Suffix() + ".png");
    const std::vector<std::pair<std::string, int32_t>> expected{
        {"RunConfirmPredefNameDialog", PREDEF_ACCEPT}};
    EXPECT_EQ(questions.ended, expected) << "the command was stopped or asked again";
    EXPECT_EQ(RowsText(*other->notebook), "");
    EXPECT_EQ(RowsText(*asking->notebook), "V\nA Integral(?*d*?)\n");
    EXPECT_GE(bells.rings, 2) << "a refused click or menu choice rang no bell";
}

// With no question up: a new notebook comes in front with the focus; the user clicks the first
// notebook, chooses one of its menu items and types. The click brought the first notebook to the
// front with the keyboard focus (the program does it without a window manager, the manager
// with one), so the row and the letter are both the first notebook's.
TEST_P(QuestionHoldsX11, AClickBringsANotebookBehindToTheFrontWithTheFocus) {
    FileView* first = NewNotebookAt(100, 150);
    ASSERT_NE(first, nullptr);
    FileView* second = NewNotebookLeftInFrontAt(660, 480);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(second, first);
    ClickInto(first, {test::ShellOf(second)});
    Settle();
    EXPECT_EQ(test::ChooseShownMenu(test::MenuBarOf(first),
                                    {"InsertMenu", "IStatementsMenu", "IStatementsMAssum"}),
              3)
        << "a menu of the notebook clicked did not open";
    Settle();
    Shell("xdotool type --delay 30 'k'");
    Settle();
    Screenshot("question-holds-5-front-by-click" + Suffix() + ".png");
    EXPECT_EQ(RowsText(*second->notebook), "");
    EXPECT_EQ(RowsText(*first->notebook), "A k\n");
}

// The keyboard focus is left on the screen itself (as when a window that had it went away), so
// the notebook under the pointer takes it while another covers its menu bar. A click in it
// brings it above the other, as it would a notebook without the focus, so that its bar can be
// reached.
TEST_P(QuestionHoldsX11, AClickRaisesTheFocusedNotebookAnotherCovers) {
    FileView* first = NewNotebookAt(100, 150);
    ASSERT_NE(first, nullptr);
    FileView* second = NewNotebookLeftInFrontAt(300, 100);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(second, first);
    const std::optional<oPoint> point = test::UncoveredPoint(first, {test::ShellOf(second)});
    ASSERT_TRUE(point.has_value()) << "the first notebook is covered everywhere";
    XSetInputFocus(xgGraph.xoDisplay, xgGraph.rootWindow, RevertToParent, CurrentTime);
    Shell("xdotool mousemove " + test::At(*point));
    Settle();
    test::ClickScreen(*point);
    Settle();
    Screenshot("question-holds-5b-focused-covered" + Suffix() + ".png");
    EXPECT_TRUE(test::StackedAbove(test::ShellOf(first), {test::ShellOf(second)}))
        << "the clicked notebook stayed under the other";
    EXPECT_EQ(test::ChooseShownMenu(test::MenuBarOf(first),
                                    {"InsertMenu", "IStatementsMenu", "IStatementsMAssum"}),
              3)
        << "a menu of the notebook clicked did not open";
    Settle();
    EXPECT_EQ(RowsText(*second->notebook), "");
    EXPECT_NE(RowsText(*first->notebook), "") << "the assumption went to no notebook";
}

// A changed notebook is closed and Save Changes comes. While it is up the user clicks the other
// notebook and types, and chooses Close and New Assumption from its bar: each rings the bell
// and does nothing. Don't Save closes the first notebook; the other is as it was.
TEST_P(QuestionHoldsX11, DuringSaveChangesTheOtherNotebookIsLeftAlone) {
    test::BellCount bells;
    FileView* closing = NewNotebookAt(100, 150, "a+1");
    FileView* other = NewNotebookAt(660, 480);
    ASSERT_NE(closing, nullptr);
    ASSERT_NE(other, nullptr);
    closing->notebook->changed = true;
    test::WhenFoundShown(test::SaveChangesQuestion, [&](Widget dialog) {
        ClickInto(other, {test::ShellOf(closing), test::DialogShellOf(dialog)});
        test::pumpEvents(200);
        Shell("xdotool type --delay 30 'qb'");
        ChooseFrom(other, {"FileMenu", "FileCloseNotebook"});
        ChooseFrom(other, {"InsertMenu", "IStatementsMenu", "IStatementsMAssum"});
        test::pumpEvents(200);
        Screenshot("question-holds-6-save-changes" + Suffix() + ".png");
        EXPECT_TRUE(test::InSight(other)) << "the clicked notebook went out of sight";
        EXPECT_TRUE(test::InSight(closing)) << "the closing notebook went out of sight";
        if (Widget dontSave = XtNameToWidget(dialog, "Help")) {
            test::ClickAt(test::WidgetCentre(dontSave));
        }
    });
    test::CloseFoundIfStillShown(test::SaveChangesQuestion, "Cancel", 20000);
    test::FocusNotebook(closing);
    ChooseMenu(closing, {"FileMenu", "FileCloseNotebook"});
    Settle();
    EXPECT_TRUE(test::EndSteps()) << "the Save Changes question did not come";
    const std::vector<std::pair<std::string, int32_t>> expected{
        {"xAskSaveChanges", static_cast<int32_t>(SaveAnswer::DONT_SAVE)}};
    EXPECT_EQ(questions.ended, expected);
    EXPECT_FALSE(Open(closing));
    ASSERT_TRUE(Open(other)) << "the other notebook was closed";
    EXPECT_EQ(RowsText(*other->notebook), "");
    EXPECT_GE(bells.rings, 3) << "a refused click, key or menu choice rang no bell";
}

INSTANTIATE_TEST_SUITE_P(Managers, QuestionHoldsX11, ::testing::Values(false, true),
                         qv::test::BareOrManagedName);

} // namespace
} // namespace qv
