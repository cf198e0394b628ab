// Recovery copies, made when the display is lost: every notebook with unsaved changes is
// written where it can be, none over its own file, and the report names each outcome.

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "display/file_view.h"
#include "display/recovery_copies.h"
#include "notebook/notebook.h"
#include "support/temp_folder.h"
#include "support/window_fixture.h"

namespace qv {
namespace {

constexpr const char* NOTEBOOK = "~v356 200\n~w40 40 400 300 0 0 0 0 ~A(x=2)~p0\n0 ~e\n";

class RecoveryCopies : public test::WindowFixture {
protected:
    test::TempFolder folder{"qv-recovery"};
};

TEST_F(RecoveryCopies, OnlyChangedNotebooksAreCopiedAndNeverOverTheirFile) {
    folder.writeFile("kept.pld", NOTEBOOK);
    folder.writeFile("changed.pld", NOTEBOOK);
    FileView* kept = OpenNotebookFile(folder.path() + "/kept.pld", false);
    FileView* changed = OpenNotebookFile(folder.path() + "/changed.pld", false);
    ASSERT_NE(kept, nullptr);
    ASSERT_NE(changed, nullptr);
    changed->notebook->changed = true;
    const std::vector<RecoveryOutcome> outcomes = SaveRecoveryCopies();
    ASSERT_EQ(outcomes.size(), 1U);
    EXPECT_EQ(outcomes[0].title, "changed.pld");
    const std::string copy = folder.path() + "/changed (recovered).pld";
    EXPECT_EQ(outcomes[0].path, copy);
    // The copy reads back as the notebook; the file itself is as it was.
    const test::FileText text = test::readWholeFile(copy);
    ASSERT_TRUE(text.ok);
    EXPECT_NE(text.text.find("~A(x=2)"), std::string::npos) << text.text;
    EXPECT_EQ(test::readWholeFile(folder.path() + "/changed.pld").text, NOTEBOOK);
    EXPECT_FALSE(std::filesystem::exists(folder.path() + "/kept (recovered).pld"));
    // Writing the copy is not a save: the notebook still has its changes.
    EXPECT_TRUE(changed->notebook->changed);
    const std::string report = RecoveryReport(outcomes);
    EXPECT_NE(report.find("connection to the display was lost"), std::string::npos);
    EXPECT_NE(report.find("\"changed.pld\" with its unsaved changes was saved as \"" + copy + "\""),
              std::string::npos)
        << report;
    changed->notebook->changed = false;
}

// A notebook whose folder takes no copy, and an untitled one, are copied into /tmp.
TEST_F(RecoveryCopies, WithoutItsFolderACopyGoesToTmp) {
    folder.writeFile("gone/lost.pld", NOTEBOOK);
    FileView* lost = OpenNotebookFile(folder.path() + "/gone/lost.pld", false);
    ASSERT_NE(lost, nullptr);
    std::filesystem::remove_all(folder.path() + "/gone");
    lost->notebook->changed = true;
    const std::vector<RecoveryOutcome> outcomes = SaveRecoveryCopies();
    ASSERT_EQ(outcomes.size(), 1U);
    EXPECT_EQ(outcomes[0].path.rfind("/tmp/QVRecovered-" + std::to_string(::getpid()) + "-", 0), 0U)
        << outcomes[0].path;
    const test::FileText text = test::readWholeFile(outcomes[0].path);
    EXPECT_NE(text.text.find("~A(x=2)"), std::string::npos);
    std::filesystem::remove(outcomes[0].path);
    lost->notebook->changed = false;
}

TEST(RecoveryReportText, SaysWhatCouldNotBeSaved) {
    const std::string report = RecoveryReport({{"a.pld", ""}, {"b.pld", "/tmp/b"}});
    EXPECT_NE(report.find("The unsaved changes of \"a.pld\" could not be saved."),
              std::string::npos);
    EXPECT_NE(report.find("\"b.pld\" with its unsaved changes was saved as \"/tmp/b\"."),
              std::string::npos);
    EXPECT_NE(RecoveryReport({}).find("No notebook had unsaved changes."), std::string::npos);
}

} // namespace
} // namespace qv
