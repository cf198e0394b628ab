#include "commands/table_dialogs.h"

#include <cstdint>
#include <cstring>

#include <gtest/gtest.h>

#include "support/notebook_fixture.h"

namespace qv {
namespace {

// Without a display the dialogs cannot open: the commands see a cancel with their records
// as they were.
TEST(TableDialogs, ADialogThatCannotOpenCancelsAndLeavesItsRecord) {
    const test::CodeTexts texts;
    TaylorRecord taylor;
    std::strcpy(taylor.maxTerm.data(), "3");
    taylor.varRow = 2;
    EXPECT_EQ(RunTaylorDialog(taylor), 0);
    EXPECT_STREQ(taylor.maxTerm.data(), "3");
    EXPECT_EQ(taylor.varRow, 2);
    ODEIndepRecord indep;
    indep.algorithm = 1;
    std::strcpy(indep.start.data(), "0.5");
    EXPECT_EQ(RunODEIndepDialog(indep), 0);
    EXPECT_EQ(indep.algorithm, 1);
    EXPECT_STREQ(indep.start.data(), "0.5");
    ODEDepRecord dep;
    EXPECT_EQ(RunODEDepDialog(dep), 0);
    NewTableRecord table;
    std::strcpy(table.numPoints.data(), "64");
    EXPECT_EQ(RunNewTableDialog(table), 0);
    EXPECT_STREQ(table.numPoints.data(), "64");
    EXPECT_EQ(table.list, nullptr);
}

} // namespace
} // namespace qv
