// What the user does in one notebook window while another window's question is up: keys typed
// there and menu choices from its own menu bar do nothing but ring the bell, on either window;
// the asking command goes on as answered; and keys typed at a notebook while Save Changes is up
// reach no notebook.

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
// The X headers come after the test framework: their macros (None, Bool) are names to it.
#include <X11/Intrinsic.h>

#include "dispatch/dispatch.h"
#include "dispatch/file_commands.h"
#include "display/file_view.h"
#include "gen/rids.h"
#include "math/questions.h"
#include "notebook/notebook.h"
#include "support/app_display.h"
#include "support/bell_count.h"
#include "support/dialog_steps.h"
#include "support/pointer_actions.h"
#include "support/question_seen.h"
#include "support/recorded_runs.h"
#include "support/rows_text.h"
#include "support/view_points.h"
#include "support/window_fixture.h"
#include "support/window_stacking.h"
#include "x11/app_context.h"
#include "x11/runner_seam.h"
#include "x11/save_question.h"

namespace qv {
namespace {

using test::ChooseMenu;
using test::ItemWidget;
using test::NewNotebookAt;
using test::RecordedQuestionRuns;
using test::RowsText;
using test::Screenshot;
using test::Settle;
using test::Shell;

const std::vector<std::pair<std::string, int32_t>> NAMED_ONCE{
    {"RunConfirmPredefNameDialog", PREDEF_ACCEPT}};

class QuestionWindowsX11 : public test::WindowFixture {
protected:
    RecordedQuestionRuns questions;
    FileView* asking = nullptr;
    FileView* other = nullptr;

    void SetUp() override {
        test::WindowFixture::SetUp();
        asking = NewNotebookAt(100, 150);
        other = NewNotebookAt(660, 480);
    }
    void TearDown() override {
        (void)test::EndSteps();
        test::WindowFixture::TearDown();
    }

    // Runs Insert > Integral > Indefinite in the asking notebook; `whileAsked` runs while its
    // naming question is up, which is then answered with its first button.
    void WhileNamingIsAsked(const std::function<void()>& whileAsked) {
        test::FocusNotebook(asking);
        test::WhenShown(rid_ConfirmPredefNameDialog, [&](Widget /*dialog*/) {
            whileAsked();
            if (test::Showing(ItemWidget(rid_ConfirmPredefNameDialog))) {
                test::ClickAt(test::WidgetCentre(ItemWidget(rid_ConfirmPredefNamedlgItem_1)));
            }
        });
        test::CloseIfStillShown(rid_ConfirmPredefNameDialog, rid_ConfirmPredefNamedlgItem_2, 20000);
        // Letters that reach a notebook too early make names it asks about.
        test::CloseIfStillShown(rid_DeclareNormalDialog, rid_DeclareNormaldlgItem_2, 25000);
        ChooseMenu(asking, {"InsertMenu", "IIntegMenu", "IInteg__i1"});
        Settle();
        EXPECT_TRUE(test::EndSteps()) << "the naming question did not come";
    }
};

// With the first notebook's question up, the user gives the other notebook the focus and types
// there: the question is the only thing taking input, so the keys ring the bell and reach no
// notebook, now or after the answer.
TEST_F(QuestionWindowsX11, KeysTypedAtAnotherNotebookDuringAQuestionReachNoNotebook) {
    ASSERT_NE(asking, nullptr);
    ASSERT_NE(other, nullptr);
    test::BellCount bells;
    WhileNamingIsAsked([this] {
        test::TypeAtOnce(other, "qb");
        test::pumpEvents(200);
        Screenshot("question-windows-1-typed-at-other.png");
    });
    Settle();
    Screenshot("question-windows-2-after.png");
    EXPECT_EQ(questions.ended, NAMED_ONCE);
    EXPECT_EQ(RowsText(*asking->notebook), "V\nA Integral(?*d*?)\n");
    EXPECT_EQ(RowsText(*other->notebook), "");
    EXPECT_GE(bells.rings, 2) << "a refused key rang no bell";
}

struct MenuCase {
    const char* name;
    std::vector<const char*> path;
    // The other notebook's rows after the choice: none, as it was.
    const char* rows;
};

// Menu choices from the other notebook's own menu bar while the first one's question is up: the
// press on the bar rings the bell and opens no menu, so neither notebook gets a row from it,
// and the question's notebook gets only its integral.
TEST_F(QuestionWindowsX11, MenuChoicesFromAnotherWindowsBarDoNothingDuringAQuestion) {
    ASSERT_NE(asking, nullptr);
    ASSERT_NE(other, nullptr);
    const std::vector<MenuCase> cases{
        {"New Statement", {"InsertMenu", "IStatementsMenu", "IStatementsMAssum"}, ""},
        {"New Comment", {"InsertMenu", "IStatementsMenu", "IStatementsTCom"}, ""},
        {"Total Derivative", {"InsertMenu", "IDerivMenu", "IDeriv__i1"}, ""},
    };
    for (const MenuCase& c : cases) {
        SCOPED_TRACE(c.name);
        (void)CloseAllWindows();
        Settle();
        questions.ended.clear();
        asking = NewNotebookAt(100, 150);
        FileView* target = NewNotebookAt(660, 480);
        ASSERT_NE(asking, nullptr);
        ASSERT_NE(target, nullptr);
        test::BellCount bells;
        WhileNamingIsAsked([&] {
            Widget bar = test::MenuBarOf(target);
            for (const char* name : c.path) {
                test::ClickScreen(
                    test::WidgetCentre(XtNameToWidget(bar, (std::string("*") + name).c_str())));
            }
            Settle();
        });
        Settle();
        EXPECT_EQ(questions.ended, NAMED_ONCE);
        EXPECT_EQ(RowsText(*target->notebook), c.rows);
        EXPECT_EQ(RowsText(*asking->notebook), "V\nA Integral(?*d*?)\n");
        EXPECT_GE(bells.rings, 1) << "the refused menu choice rang no bell";
        asking->notebook->changed = false;
        target->notebook->changed = false;
    }
    Screenshot("question-windows-3-menus.png");
}

// Presses Return on whichever question of a naming chain is up, every half second, from a
// timer (which runs inside every nested loop), counting the presses.
struct ReturnPresser {
    int presses = 0;
    XtIntervalId timer = 0;

    static void Tick(XtPointer client, XtIntervalId* /*id*/) {
        auto* self = static_cast<ReturnPresser*>(client);
        self->timer = 0;
        for (int32_t rid : {rid_ConfirmPredefNameDialog, rid_ChoosePredefNameDialog,
                            rid_DeclareNormalDialog, rid_DeclareSpecialDialog, rid_xErrorDialog}) {
            if (test::Showing(ItemWidget(rid)) && self->presses < 12) {
                Screenshot("question-windows-4-chain-" + std::to_string(self->presses) + ".png");
                ++self->presses;
                // A Return sooner would be refused: nobody could have read the question yet.
                EXPECT_TRUE(test::WaitUntilQuestionSeenLongEnough());
                Shell("xdotool key Return");
                break;
            }
        }
        self->timer = XtAppAddTimeOut(xAppContext(), 500, &Tick, self);
    }
    void start() { timer = XtAppAddTimeOut(xAppContext(), 500, &Tick, this); }
    ~ReturnPresser() {
        if (timer != 0) {
            XtRemoveTimeOut(timer);
        }
    }
    ReturnPresser() = default;
    ReturnPresser(const ReturnPresser&) = delete;
    ReturnPresser& operator=(const ReturnPresser&) = delete;
    ReturnPresser(ReturnPresser&&) = delete;
    ReturnPresser& operator=(ReturnPresser&&) = delete;
};

// With the first notebook's naming question up, Insert > Derivative > Differential from the
// other notebook's bar does nothing; Return on each question that comes up ends them within a
// few, and the first notebook's command makes its integral.
TEST_F(QuestionWindowsX11, AChainOfQuestionsFromAnotherWindowEnds) {
    ASSERT_NE(asking, nullptr);
    ASSERT_NE(other, nullptr);
    const std::string otherRows = RowsText(*other->notebook);
    ReturnPresser presser;
    WhileNamingIsAsked([&] {
        Widget bar = test::MenuBarOf(other);
        for (const char* name : {"InsertMenu", "IDerivMenu", "IDeriv__i2"}) {
            test::ClickAt(
                test::WidgetCentre(XtNameToWidget(bar, (std::string("*") + name).c_str())));
            test::pumpEvents(200);
        }
        presser.start();
        for (int turn = 0; turn < 40 && presser.presses < 12; ++turn) {
            test::pumpEvents(100);
        }
    });
    for (int turn = 0; turn < 40 && presser.presses < 12; ++turn) {
        test::pumpEvents(100);
    }
    Settle();
    EXPECT_LT(presser.presses, 12) << "the questions never ended";
    EXPECT_EQ(RowsText(*asking->notebook), "V\nA Integral(?*d*?)\n");
    EXPECT_EQ(otherRows, "");
    EXPECT_EQ(RowsText(*other->notebook), "");
}

// The notebook is closed with changes; while Save Changes is up the user gives the notebook the
// focus and types at it, then cancels: the keys ring the bell and the notebook keeps its rows.
TEST_F(QuestionWindowsX11, KeysTypedAtTheNotebookWhileSaveChangesIsUpReachNoNotebook) {
    ASSERT_NE(asking, nullptr);
    asking->notebook->changed = true;
    test::BellCount bells;
    test::WhenFoundShown(test::SaveChangesQuestion, [this](Widget dialog) {
        // Typed at once, the keys would have been typed on at the notebook from before.
        ASSERT_TRUE(test::WaitUntilQuestionSeenLongEnough()) << "the question was never seen";
        test::TypeAtOnce(asking, "abc");
        test::pumpEvents(200);
        Screenshot("question-windows-5-save-changes.png");
        Widget cancel = XtNameToWidget(dialog, "Cancel");
        ASSERT_NE(cancel, nullptr);
        test::ClickAt(test::WidgetCentre(cancel));
    });
    test::CloseFoundIfStillShown(test::SaveChangesQuestion, "Cancel", 20000);
    ChooseMenu(asking, {"FileMenu", "FileCloseNotebook"});
    Settle();
    EXPECT_TRUE(test::EndSteps()) << "the Save Changes question did not come";
    const std::vector<std::pair<std::string, int32_t>> expected{
        {"xAskSaveChanges", static_cast<int32_t>(SaveAnswer::CANCEL)}};
    EXPECT_EQ(questions.ended, expected);
    EXPECT_EQ(RowsText(*asking->notebook), "");
    EXPECT_EQ(RowsText(*other->notebook), "");
    EXPECT_GE(bells.rings, 3) << "a refused key rang no bell";
}

} // namespace
} // namespace qv
