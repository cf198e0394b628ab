// The header bar's INPUT MATH button needs a selection to work on: without one it says so
// and opens nothing. HELP opens the help page whether or not anything is selected.

#include <gtest/gtest.h>

#include "base/error_codes.h"
#include "notebook/notebook.h"
#include "plugin/header_bar.h"
#include "support/notebook_fixture.h"
#include "x11/alert.h"

namespace qv {
namespace {

using HeaderBarActionTest = test::NotebookFixture;

TEST_F(HeaderBarActionTest, InputMathWithoutASelectionShowsTheNeedToSelectAlert) {
    (void)AddStatement("x+1");
    HeaderBarAction(0);
    ASSERT_EQ(alerts.entries().size(), 1U);
    EXPECT_EQ(alerts.entries()[0].kind, AlertKind::ERROR);
    EXPECT_EQ(alerts.entries()[0].text, xErrorMessageText(NeedToSelectFirstError));
}

TEST_F(HeaderBarActionTest, InputMathWithoutANotebookShowsTheSameAlert) {
    ClearCurrentNotebook();
    HeaderBarAction(0);
    ASSERT_EQ(alerts.entries().size(), 1U);
    EXPECT_EQ(alerts.entries()[0].text, xErrorMessageText(NeedToSelectFirstError));
}

TEST_F(HeaderBarActionTest, AClickOnNoTargetDoesNothing) {
    HeaderBarAction(-1);
    HeaderBarAction(HEADER_BAR_PICTURE + 1);
    EXPECT_TRUE(alerts.entries().empty());
}

} // namespace
} // namespace qv
