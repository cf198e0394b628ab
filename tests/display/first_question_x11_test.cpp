// Keys typed right after a menu choice whose command asks a question, before the question is
// on the screen: they were typed at the notebook window, which had the focus, and wait in the
// connection's queue while the command works towards its question. They are the notebook's,
// and reach it in their order once no question holds the program any more.

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
// The X headers come after the test framework: their macros (None, Bool) are names to it.
#include <X11/Intrinsic.h>
#include <X11/Xlib.h>
#include <Xm/Xm.h>

#include "base/command_codes.h"
#include "commands/table_dialogs.h"
#include "dispatch/dispatch.h"
#include "dispatch/file_commands.h"
#include "display/disp_metrics.h"
#include "display/file_view.h"
#include "display/layout.h"
#include "gen/rids.h"
#include "math/questions.h"
#include "math/store.h"
#include "math/type_chars.h"
#include "notebook/notebook.h"
#include "numeric/value_table.h"
#include "support/app_display.h"
#include "support/dialog_steps.h"
#include "support/pointer_actions.h"
#include "support/question_seen.h"
#include "support/rows_text.h"
#include "support/table_steps.h"
#include "support/view_points.h"
#include "support/window_fixture.h"
#include "support/window_stacking.h"
#include "x11/dialog.h"
#include "x11/graphics.h"
#include "x11/runner_seam.h"
#include "x11/save_question.h"

namespace qv {
namespace {

using test::ChooseMenu;
using test::ClickScreen;
using test::OnScreen;
using test::Screenshot;
using test::Settle;
using test::Shell;

// The answer of a declaration question's Declare button.
constexpr int32_t DECLARE_BUTTON = 2;

// Every question runs as the real dialog. At the first one the user's keys are typed at the
// window that has the focus, before the dialog is opened: they wait in the queue as keys do
// that are typed while a command works. Each run's runner and result are kept in order.
class TypeAheadQuestions final : public DialogRunnerProvider {
public:
    explicit TypeAheadQuestions(std::string keys)
        : typedKeys(std::move(keys)) {}

    int32_t run(std::string_view runner, void* record, RealRunner real) override {
        if (!typedKeys.empty()) {
            // xdotool has the server take the keys before it returns; this connection reads
            // them only when the program next looks at its queue.
            Shell("xdotool key --delay 0 " + typedKeys);
            typedKeys.clear();
        }
        const int32_t result = real(record);
        ended.emplace_back(runner, result);
        return result;
    }

    std::vector<std::pair<std::string, int32_t>> ended;

private:
    std::string typedKeys;
    ScopedSeam<DialogRunnerProvider> installed{*this};
};

class FirstQuestionX11 : public test::WindowFixture {
protected:
    void TearDown() override {
        (void)test::EndSteps();
        WindowFixture::TearDown();
    }

    // A new notebook with f(x)=x^2+1 typed into it and the row selected by its marker.
    FileView* NotebookWithFunction() {
        DoCommand(CMD_FILE_NEW);
        Settle();
        FileView* view = _frontFileView;
        if (view == nullptr) {
            return nullptr;
        }
        test::FocusNotebook(view);
        Shell("xdotool type --delay 40 'f(x)=x^2+1'");
        Shell("xdotool key Return");
        Settle();
        const MathObj row = GetSubObj(view->notebook->root, FirstSubObjIndex(view->notebook->root));
        GetObjBox(row);
        ClickScreen(
            OnScreen(view, oPoint{_dispMetrics[M_ABS_LEFT] + 2,
                                  (_dispMetrics[M_ABS_TOP] + _dispMetrics[M_ABS_BOTTOM]) / 2}));
        test::FocusNotebook(view);
        return view;
    }
};

// Generate Table on f(x)=x^2+1 asks to declare f and x first. The user presses Return right
// after the menu choice, before any question is shown: it was meant for the notebook, not for a
// question the user has not seen. Each question is answered on the screen, and once the last
// one is, the Return reaches the notebook, as a Return typed then would.
TEST_F(FirstQuestionX11, AReturnTypedBeforeAChainOfQuestionsReachesTheNotebookAfterIt) {
    TypeAheadQuestions questions("Return");
    FileView* view = NotebookWithFunction();
    ASSERT_NE(view, nullptr);
    const std::string before = test::RowsText(*view->notebook);
    for (size_t turn = 0; turn < 2; ++turn) {
        test::WhenShownWith(
            rid_DeclareNormalDialog, [&questions, turn] { return questions.ended.size() == turn; },
            [turn](Widget /*dialog*/) {
                Screenshot("first-question-" + std::to_string(turn + 1) + "-declare.png");
                test::ClickAt(test::WidgetCentre(test::ItemWidget(rid_DeclareNormaluDef)));
            });
    }
    test::MakeTableWhenAsked("5", "6", "first-question-2-range.png");
    // A question the Return answered never shows for the test's own answer: it is closed so
    // the test ends.
    test::CloseIfStillShown(rid_NewTableDialog, rid_NewTabledlgItem_2, 12000);
    ChooseMenu(view, {"ManipulateMenu", "TabularFuncMenu", "TabularFuncGenTable"});
    // The two declarations, the statement, the table after it, the empty row the typing left
    // and the row the Return made.
    const std::string expected = "V\nV\nA f(x)=x^2+1\nN\nA ?\nA ?\n";
    const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (test::RowsText(*view->notebook) != expected &&
           std::chrono::steady_clock::now() < bound) {
        test::pumpEvents(20);
    }
    EXPECT_TRUE(test::EndSteps()) << "a question was not answered on the screen";
    Screenshot("first-question-3-table.png");
    const std::vector<std::pair<std::string, int32_t>> answered{
        {"RunDeclareNormalDialog", DECLARE_BUTTON},
        {"RunDeclareNormalDialog", DECLARE_BUTTON},
        {"RunNewTableDialog", 1}};
    EXPECT_EQ(questions.ended, answered);
    EXPECT_EQ(before, "A f*(x)=x^2+1\nA ?\n");
    const std::string rows = test::RowsText(*view->notebook);
    EXPECT_EQ(rows, expected);
    MathObj table = nullptr;
    for (int32_t i = FirstSubObjIndex(view->notebook->root); i < SubObjCount(view->notebook->root);
         ++i) {
        if (ObjType(GetSubObj(view->notebook->root, i)) == OBJ_VALUE_TABLE) {
            table = GetSubObj(view->notebook->root, i);
        }
    }
    ASSERT_NE(table, nullptr) << rows;
    ASSERT_EQ(TableFields(table).count, 6);
    const std::vector<double> values(TableValues(table), TableValues(table) + 6);
    EXPECT_EQ(values, (std::vector<double>{1, 2, 5, 10, 17, 26}));
}

// Insert > Integral > Indefinite asks to name the differential before it makes the integral.
// The user starts typing the integrand right after the menu choice, before the question is
// shown: a question of buttons has no use for the characters, so they wait for it, and once
// it is answered they fill the integral the command made, in the order typed.
TEST_F(FirstQuestionX11, AnIntegrandTypedBeforeTheNamingQuestionShowsFillsTheIntegral) {
    TypeAheadQuestions questions("x asterisk e asciicircum 2");
    DoCommand(CMD_FILE_NEW);
    Settle();
    FileView* view = _frontFileView;
    ASSERT_NE(view, nullptr);
    test::FocusNotebook(view);
    test::WhenShown(rid_ConfirmPredefNameDialog, [](Widget /*dialog*/) {
        Screenshot("first-question-4-naming.png");
        test::ClickAt(test::WidgetCentre(test::ItemWidget(rid_ConfirmPredefNamedlgItem_1)));
    });
    test::CloseIfStillShown(rid_ConfirmPredefNameDialog, rid_ConfirmPredefNamedlgItem_2, 8000);
    // Characters that reach the notebook behind the question make names it asks about.
    test::CloseIfStillShown(rid_DeclareNormalDialog, rid_DeclareNormaldlgItem_2, 3000);
    ChooseMenu(view, {"InsertMenu", "IIntegMenu", "IInteg__i1"});
    Settle();
    EXPECT_TRUE(test::EndSteps()) << "the question did not come";
    Screenshot("first-question-5-integrand.png");
    const std::vector<std::pair<std::string, int32_t>> expected{
        {"RunConfirmPredefNameDialog", PREDEF_ACCEPT}};
    EXPECT_EQ(questions.ended, expected);
    // The differential's declaration, and the integral with x e^2 in its integrand.
    EXPECT_EQ(test::RowsText(*view->notebook), "V\nA Integral(x*e^2*d*?)\n");
}

// Two new notebooks, `other` at the lower right and `asked` at the upper left with the focus,
// changed, so that closing it asks Save Changes.
void TwoNewNotebooks(FileView*& other, FileView*& asked) {
    DoCommand(CMD_FILE_NEW);
    Settle();
    other = _frontFileView;
    ASSERT_NE(other, nullptr);
    test::MoveWindow(other, 660, 480);
    DoCommand(CMD_FILE_NEW);
    Settle();
    asked = _frontFileView;
    ASSERT_NE(asked, other);
    test::MoveWindow(asked, 100, 150);
    test::FocusNotebook(asked);
    asked->notebook->changed = true;
}

// File > Close on a changed notebook asks Save Changes; the user types letters right after the
// menu choice, before the question shows. A question of buttons has no use for them, so they
// wait for the notebook they were typed at: Cancel keeps that notebook and the letters reach
// it after the answer; Don't Save closes it, and the letters are dropped with it: none
// reaches the other notebook, which the focus goes to.
TEST_F(FirstQuestionX11, LettersTypedAheadOfSaveChangesGoToTheirNotebookOrWithIt) {
    struct Case {
        const char* button;
        SaveAnswer answer;
        // The rows of the notebook asked about, when it stays.
        std::optional<std::string> kept;
    };
    const Case cases[] = {
        {"Cancel", SaveAnswer::CANCEL, "A qw\n"},
        {"Help", SaveAnswer::DONT_SAVE, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        (void)CloseAllWindows();
        Settle();
        TypeAheadQuestions questions("q w");
        FileView* other = nullptr;
        FileView* asked = nullptr;
        ASSERT_NO_FATAL_FAILURE(TwoNewNotebooks(other, asked));
        test::WhenFoundShown(test::SaveChangesQuestion, [&c](Widget dialog) {
            Screenshot(std::string("first-question-6-save-changes-") + c.button + ".png");
            test::ClickAt(test::WidgetCentre(XtNameToWidget(dialog, c.button)));
        });
        test::CloseFoundIfStillShown(test::SaveChangesQuestion, "Cancel", 8000);
        ChooseMenu(asked, {"FileMenu", "FileCloseNotebook"});
        Settle();
        EXPECT_TRUE(test::EndSteps()) << "Save Changes did not come";
        const std::vector<std::pair<std::string, int32_t>> expected{
            {"xAskSaveChanges", static_cast<int32_t>(c.answer)}};
        EXPECT_EQ(questions.ended, expected);
        EXPECT_EQ(test::RowsText(*other->notebook), "");
        const bool open = _fileViewList == asked || other->nextFileView == asked;
        ASSERT_EQ(open, c.kept.has_value()) << "the answer closed the wrong notebooks";
        if (c.kept) {
            EXPECT_EQ(test::RowsText(*asked->notebook), *c.kept);
            asked->notebook->changed = false;
        }
    }
}

// A letter typed while Save Changes is up, once it has been on the screen long enough for
// anyone to have seen it, is the question's: a question of buttons has no use for it, and after
// Cancel neither notebook has it, also with the new notebooks made just before.
TEST_F(FirstQuestionX11, ALetterTypedWhileSaveChangesIsUpReachesNoNotebook) {
    (void)CloseAllWindows();
    Settle();
    FileView* other = nullptr;
    FileView* asked = nullptr;
    ASSERT_NO_FATAL_FAILURE(TwoNewNotebooks(other, asked));
    bool typed = false;
    test::WhenFoundShown(test::SaveChangesQuestion, [&typed](Widget dialog) {
        ASSERT_TRUE(test::WaitUntilQuestionSeenLongEnough());
        const uint64_t mark = test::KeysRead();
        Shell("xdotool key z");
        typed = test::WaitUntilIdle(mark, 1);
        test::ClickAt(test::WidgetCentre(XtNameToWidget(dialog, "Cancel")));
    });
    test::CloseFoundIfStillShown(test::SaveChangesQuestion, "Cancel", 8000);
    ChooseMenu(asked, {"FileMenu", "FileCloseNotebook"});
    Settle();
    EXPECT_TRUE(test::EndSteps()) << "Save Changes did not come";
    EXPECT_TRUE(typed) << "the letter was never read";
    ASSERT_TRUE(_fileViewList == asked || other->nextFileView == asked)
        << "Cancel closed the notebook";
    // Keys the question held would come back now: the program is let run until idle.
    EXPECT_TRUE(test::WaitUntilIdle());
    EXPECT_EQ(test::RowsText(*asked->notebook), "");
    EXPECT_EQ(test::RowsText(*other->notebook), "");
    asked->notebook->changed = false;
}

} // namespace
} // namespace qv
