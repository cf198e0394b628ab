// Lessons run whole in a real notebook: every page is shown and answered on the screen, the
// pauses end at once on a queued press, and the notebook holds what the lesson made.
// Screenshots go to test-output/.

#include <optional>
#include <string>

#include <gtest/gtest.h>
// The X headers come after the test framework: their macros (None, Bool) are names to it.
#include <X11/Intrinsic.h>

#include "app/process_services.h"
#include "dialogs/lesson_pages.h"
#include "dialogs/lesson_script.h"
#include "display/dispatch.h"
#include "display/file_commands.h"
#include "display/file_view.h"
#include "math/statement.h"
#include "math/store.h"
#include "math/type_chars.h"
#include "notebook/notebook.h"
#include "support/dialog_steps.h"
#include "support/expr_text.h"
#include "support/window_fixture.h"

namespace qv {
namespace {

using test::Screenshot;
using test::Settle;

// A press is always queued: every pause ends at its first look.
class PressQueued final : public KeyEventSource {
public:
    std::optional<bool> takeEscape() override { return false; }
    bool pressPending() override { return true; }

private:
    ScopedSeam<KeyEventSource> installed{*this};
};

std::string RowsOf(MathObj root) {
    std::string text;
    for (int32_t i = FirstSubObjIndex(root); i < SubObjCount(root); ++i) {
        const MathObj row = GetSubObj(root, i);
        if (ObjType(row) == OBJ_STATEMENT || ObjType(row) == OBJ_CONCLUSION) {
            text += std::string(ObjType(row) == OBJ_CONCLUSION ? "C " : "S ") +
                    test::WriteExpr(StatementExpr(row)) + "\n";
        }
    }
    return text;
}

class LessonScriptsX11 : public test::WindowFixture {
protected:
    void SetUp() override {
        WindowFixture::SetUp();
        DoCommand(CMD_FILE_NEW);
        Settle();
        ASSERT_NE(_frontFileView, nullptr);
        _frontFileView->notebook->makeCurrent();
    }
    void TearDown() override {
        (void)test::EndSteps();
        WindowFixture::TearDown();
    }

    // Every page of the lesson `prefix` (B2: B21 to B2n) goes on when shown.
    static void GoOnFromEveryPage(const std::string& prefix) {
        for (const LessonPage& page : xLessonPages()) {
            if (std::string(page.name).starts_with(prefix) &&
                std::string(page.name).size() == prefix.size() + 1) {
                const int32_t ok = page.okRid;
                test::WhenShown(page.dialogRid, [ok](_WidgetRec*) { test::PressButton(ok); });
            }
        }
    }
};

TEST_F(LessonScriptsX11, TheIntegralLessonLeavesTheIntegralCalculated) {
    PressQueued presses;
    GoOnFromEveryPage("B2");
    EXPECT_EQ(LessonB21(), 1);
    EXPECT_TRUE(test::EndSteps());
    Settle();
    Screenshot("lesson-B2-done.png");
    const std::string rows = RowsOf(_frontFileView->notebook->root);
    // A conclusion follows the integral's statement.
    EXPECT_NE(rows.find("S Integral("), std::string::npos) << rows;
    EXPECT_NE(rows.find("C "), std::string::npos) << rows;
}

TEST_F(LessonScriptsX11, TheFactoringLessonLeavesAFactorConclusion) {
    PressQueued presses;
    GoOnFromEveryPage("C1");
    EXPECT_EQ(LessonC11(), 1);
    EXPECT_TRUE(test::EndSteps());
    Settle();
    Screenshot("lesson-C1-done.png");
    const std::string rows = RowsOf(_frontFileView->notebook->root);
    EXPECT_NE(rows.find("S z^3-4*z+1"), std::string::npos) << rows;
    EXPECT_NE(rows.find("C "), std::string::npos) << rows;
}

} // namespace
} // namespace qv
