#include "dialogs/table_dialogs.h"

#include <cstdint>
#include <cstring>

#include <gtest/gtest.h>

#include "app/error_codes.h"
#include "support/alert_log.h"
#include "support/notebook_fixture.h"

namespace qv {
namespace {

// Until their items exist the dialogs cannot open: the user is told, and the commands see a
// cancel with their records as they were.
TEST(TableDialogs, ADialogThatCannotOpenSaysSoAndCancels) {
    const test::CodeTexts texts;
    const test::AlertLog alerts;
    TaylorRecord taylor;
    std::strcpy(taylor.maxTerm.data(), "3");
    EXPECT_EQ(RunTaylorDialog(taylor), 0);
    EXPECT_STREQ(taylor.maxTerm.data(), "3");
    ODEIndepRecord indep;
    EXPECT_EQ(RunODEIndepDialog(indep), 0);
    ODEDepRecord dep;
    EXPECT_EQ(RunODEDepDialog(dep), 0);
    NewTableRecord table;
    EXPECT_EQ(RunNewTableDialog(table), 0);
    ASSERT_EQ(alerts.entries().size(), 4U);
    for (const auto& entry : alerts.entries()) {
        EXPECT_EQ(entry.text, test::CodeText(NotYetImplementedError));
    }
}

} // namespace
} // namespace qv
