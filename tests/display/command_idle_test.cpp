// While a command runs, also inside the modal loop of a question it asks, the notebook's
// idle work waits: it could replace a part the command still holds.

#include <cstddef>
#include <string_view>

#include <gtest/gtest.h>

#include "base/command_codes.h"
#include "base/seam.h"
#include "dialogs/name_dialogs.h"
#include "dispatch/dispatch.h"
#include "math/manip_fixture.h"
#include "notebook/edit_modes.h"
#include "x11/alert.h"
#include "x11/runner_seam.h"

namespace qv {
namespace {

// Each question and each alert runs the notebook's idle step first, as the timer of its
// modal loop would, and notes what it found.
class IdleWhileAsked final : public DialogRunnerProvider, public AlertProvider {
public:
    explicit IdleWhileAsked(Notebook& notebook)
        : notebook(notebook)
        , dialogs(static_cast<DialogRunnerProvider&>(*this))
        , alerts(static_cast<AlertProvider&>(*this)) {}

    int32_t run(std::string_view runner, void* /*record*/, RealRunner /*real*/) override {
        idleOnce();
        return runner.find("Declare") != std::string_view::npos ? DECLARE_STOP : 0;
    }

    int32_t showAlert(AlertKind /*kind*/, const char* /*text*/) override {
        idleOnce();
        return 1;
    }

    Notebook& notebook;
    int32_t asked = 0;
    int32_t depthWhenAsked = 0;
    bool idleWanted = false;
    size_t queueWhenAsked = 0;

private:
    void idleOnce() {
        ++asked;
        depthWhenAsked = _commandDepth;
        idleWanted = idleWanted || notebook.idle();
        queueWhenAsked = notebook.reComputeQueue.size();
    }

    ScopedSeam<DialogRunnerProvider> dialogs;
    ScopedSeam<AlertProvider> alerts;
};

class CommandIdle : public test::ManipFixture {
protected:
    // A conclusion of y=2+3 whose source was edited since, waiting in the idle queue.
    MathObj QueueOutOfDateConclusion() {
        SetReComputeOptions(false);
        MathObj source = AddStatement("y=2+3");
        MathObj conclusion = Derive(source, {1});
        Edit(source, "y=4");
        RunReComputeQueue();
        return conclusion;
    }
};

TEST_F(CommandIdle, IdleWorkWaitsInsideTheQuestionOfACommand) {
    MathObj conclusion = QueueOutOfDateConclusion();
    ASSERT_EQ(notebook->reComputeQueue.size(), 1U);
    // Simplifying a statement with a name never declared asks to declare it.
    SelectOnly(StatementExpr(AddStatement("q+1")));
    IdleWhileAsked asker(*notebook);
    DoCommand(CMD_SIMPLIFY);
    ASSERT_GT(asker.asked, 0);
    EXPECT_EQ(asker.depthWhenAsked, 1);
    EXPECT_FALSE(asker.idleWanted);
    EXPECT_EQ(asker.queueWhenAsked, 1U);
    EXPECT_EQ(Text(conclusion), "y=5");
    // Once the command is over the same idle step does the waiting work.
    EXPECT_EQ(_commandDepth, 0);
    EXPECT_TRUE(notebook->idle());
    EXPECT_EQ(Text(conclusion), "y=4");
}

TEST_F(CommandIdle, IdleWorkWaitsInsideTheAlertOfAFailedCommand) {
    MathObj conclusion = QueueOutOfDateConclusion();
    // Two placeholders of one sum cannot be deleted together: the command ends in an alert.
    MathObj row = AddStatement("?+?");
    SelectOnly(GetSubObj(StatementExpr(row), 0));
    SelectObj(GetSubObj(StatementExpr(row), 1), SEL_WHOLE);
    IdleWhileAsked asker(*notebook);
    DoCommand(CMD_DELETE_BACKWARD);
    ASSERT_GT(asker.asked, 0);
    EXPECT_FALSE(asker.idleWanted);
    EXPECT_EQ(asker.queueWhenAsked, 1U);
    EXPECT_EQ(asker.depthWhenAsked, 1);
    EXPECT_EQ(Text(conclusion), "y=5");
    EXPECT_EQ(_commandDepth, 0);
    EXPECT_TRUE(notebook->idle());
    EXPECT_EQ(Text(conclusion), "y=4");
}

} // namespace
} // namespace qv
