// Recovery copies, made when the display is lost: every notebook with unsaved changes is
// written where it can be, none over its own file, and the report names each outcome.

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "display/file_view.h"
#include "display/recovery_copies.h"
#include "notebook/notebook.h"
#include "notebook/open_notebook.h"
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
    FileView* kept = FileViewOf(OpenNotebookFile(folder.path() + "/kept.pld", false));
    FileView* changed = FileViewOf(OpenNotebookFile(folder.path() + "/changed.pld", false));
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

// The variable set to `value` for the scope, or unset with null.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const char* value)
        : name(name) {
        const char* now = std::getenv(name);
        if (now != nullptr) {
            saved = now;
        }
        if (value != nullptr) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
    }
    ~ScopedEnvironment() {
        if (saved) {
            ::setenv(name, saved->c_str(), 1);
        } else {
            ::unsetenv(name);
        }
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;
    ScopedEnvironment(ScopedEnvironment&&) = delete;
    ScopedEnvironment& operator=(ScopedEnvironment&&) = delete;

private:
    const char* name;
    std::optional<std::string> saved;
};

// What is at `path` itself, a link not followed: a regular file's permission bits, or -1.
int RegularFileMode(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return -1;
    }
    return static_cast<int>(info.st_mode & 07777);
}

// Names of the shared temporary folder this process's copies would have had.
bool CopiesInTmp() {
    const std::string prefix = "QVRecovered-" + std::to_string(::getpid()) + "-";
    for (const auto& entry : std::filesystem::directory_iterator("/tmp")) {
        if (entry.path().filename().string().starts_with(prefix)) {
            return true;
        }
    }
    return false;
}

// Links planted where copies go, beside the notebook and in the user's folder, one leading
// to a file of the user's and one leading nowhere: each name is passed over, nothing is
// written through a link, and the copy is a new file only its user may read.
TEST_F(RecoveryCopies, PlantedLinksAreNeverFollowed) {
    const test::TempFolder home{"qv-recovery-home"};
    const ScopedEnvironment homeSet("HOME", home.path().c_str());
    folder.writeFile("notes/doc.pld", NOTEBOOK);
    folder.writeFile("victim.txt", "the user's own file\n");
    const std::string notes = folder.path() + "/notes";
    const std::string victim = folder.path() + "/victim.txt";
    const std::string nowhere = folder.path() + "/created-through-a-link";
    std::filesystem::create_symlink(nowhere, notes + "/doc (recovered).pld");
    std::filesystem::create_symlink(victim, notes + "/doc (recovered 2).pld");
    const std::string homeStem = home.path() + "/QVRecovered-" + std::to_string(::getpid()) + "-1";
    std::filesystem::create_symlink(victim, homeStem + ".pld");
    std::filesystem::create_symlink(nowhere, homeStem + " (2).pld");

    FileView* doc = FileViewOf(OpenNotebookFile(notes + "/doc.pld", false));
    ASSERT_NE(doc, nullptr);
    doc->notebook->changed = true;
    struct Case {
        const char* what;
        std::string expected;
    };
    const Case cases[] = {
        {"beside the notebook", notes + "/doc (recovered 3).pld"},
        // The notebook's folder is gone: the copy goes to the user's home folder.
        {"in the home folder", homeStem + " (3).pld"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.expected.starts_with(home.path())) {
            std::filesystem::remove_all(notes);
        }
        const std::vector<RecoveryOutcome> outcomes = SaveRecoveryCopies();
        ASSERT_EQ(outcomes.size(), 1U);
        EXPECT_EQ(outcomes[0].path, c.expected);
        EXPECT_EQ(RegularFileMode(c.expected), 0600);
        EXPECT_NE(test::readWholeFile(c.expected).text.find("~A(x=2)"), std::string::npos);
        EXPECT_EQ(test::readWholeFile(victim).text, "the user's own file\n");
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(nowhere)));
        EXPECT_FALSE(CopiesInTmp());
    }
    doc->notebook->changed = false;
}

// A notebook whose folder takes no copy is copied into a folder of the user's own: the home
// folder, or the runtime folder when the home folder is not theirs alone, or else a new
// folder only they may enter, under a name nobody could know beforehand.
TEST_F(RecoveryCopies, WithoutItsFolderACopyGoesToAFolderOfTheUsersOwn) {
    const test::TempFolder home{"qv-recovery-home"};
    const test::TempFolder runtime{"qv-recovery-runtime"};
    const ScopedEnvironment homeSet("HOME", home.path().c_str());
    folder.writeFile("gone/lost.pld", NOTEBOOK);
    FileView* lost = FileViewOf(OpenNotebookFile(folder.path() + "/gone/lost.pld", false));
    ASSERT_NE(lost, nullptr);
    std::filesystem::remove_all(folder.path() + "/gone");
    lost->notebook->changed = true;
    const std::string name = "/QVRecovered-" + std::to_string(::getpid()) + "-1.pld";
    struct Case {
        const char* what;
        unsigned homeMode;
        bool withRuntime;
        std::string expected;
    };
    const Case cases[] = {
        {"home", 0700, true, home.path() + name},
        {"home open to others", 0777, true, runtime.path() + name},
        {"home open to others, no runtime folder", 0777, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(::chmod(home.path().c_str(), c.homeMode), 0);
        const ScopedEnvironment runtimeSet("XDG_RUNTIME_DIR",
                                           c.withRuntime ? runtime.path().c_str() : nullptr);
        const std::vector<RecoveryOutcome> outcomes = SaveRecoveryCopies();
        ::chmod(home.path().c_str(), 0700);
        ASSERT_EQ(outcomes.size(), 1U);
        std::string path = outcomes[0].path;
        if (c.expected.empty()) {
            // /tmp/QVRecovered-XXXXXX/QVRecovered-<pid>-1.pld, in a folder of mode 0700.
            const std::filesystem::path made(path);
            EXPECT_TRUE(path.starts_with("/tmp/QVRecovered-")) << path;
            EXPECT_EQ(made.filename().string(), name.substr(1));
            struct stat info {};
            ASSERT_EQ(::lstat(made.parent_path().c_str(), &info), 0);
            EXPECT_TRUE(S_ISDIR(info.st_mode));
            EXPECT_EQ(info.st_mode & 07777, 0700U);
        } else {
            EXPECT_EQ(path, c.expected);
        }
        EXPECT_EQ(RegularFileMode(path), 0600);
        EXPECT_NE(test::readWholeFile(path).text.find("~A(x=2)"), std::string::npos);
        std::filesystem::remove(path);
        if (c.expected.empty() && path.starts_with("/tmp/QVRecovered-")) {
            std::filesystem::remove(std::filesystem::path(path).parent_path());
        }
        EXPECT_FALSE(CopiesInTmp());
    }
    lost->notebook->changed = false;
}

// A copy's writer slower than the whole time the copies have is stopped at it: no copy, and
// no part of one, is left anywhere, and the notebook is said not to be saved.
TEST_F(RecoveryCopies, AWriterSlowerThanTheirTimeIsStoppedLeavingNothing) {
    const test::TempFolder home{"qv-recovery-home"};
    const ScopedEnvironment homeSet("HOME", home.path().c_str());
    const ScopedEnvironment runtimeSet("XDG_RUNTIME_DIR", nullptr);
    const ScopedEnvironment delay("QV_RECOVERY_WRITER_DELAY_MS", "60000");
    folder.writeFile("slow.pld", NOTEBOOK);
    FileView* slow = FileViewOf(OpenNotebookFile(folder.path() + "/slow.pld", false));
    ASSERT_NE(slow, nullptr);
    slow->notebook->changed = true;
    std::vector<RecoveryOutcome> told;
    const std::vector<RecoveryOutcome> outcomes =
        SaveRecoveryCopies([&](const RecoveryOutcome& outcome) { told.push_back(outcome); },
                           std::chrono::milliseconds(500));
    // The writer would take a minute: a copy said not made, and nothing left on disk below,
    // show it was stopped at the copies' time rather than waited for.
    ASSERT_EQ(outcomes.size(), 1U);
    EXPECT_EQ(outcomes[0].path, "");
    ASSERT_EQ(told.size(), 1U);
    EXPECT_EQ(told[0].title, "slow.pld");
    EXPECT_EQ(told[0].path, "");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(home.path()),
                            std::filesystem::directory_iterator()),
              0);
    EXPECT_FALSE(std::filesystem::exists(folder.path() + "/slow (recovered).pld"));
    EXPECT_FALSE(CopiesInTmp());
    slow->notebook->changed = false;
}

// Each notebook's outcome is told as soon as its copy is made, before the next one's: what
// was kept is known even if the program is ended before the last copy.
TEST_F(RecoveryCopies, EachCopyIsToldAsSoonAsItIsMade) {
    const ScopedEnvironment delay("QV_RECOVERY_WRITER_DELAY_MS", "100");
    const std::vector<std::string> names{"first", "second"};
    std::vector<FileView*> views;
    for (const std::string& name : names) {
        folder.writeFile(name + ".pld", NOTEBOOK);
        views.push_back(FileViewOf(OpenNotebookFile(folder.path() + "/" + name + ".pld", false)));
        ASSERT_NE(views.back(), nullptr);
        views.back()->notebook->changed = true;
    }
    std::vector<std::string> copiesWhenTold;
    const std::vector<RecoveryOutcome> outcomes = SaveRecoveryCopies([&](const RecoveryOutcome&) {
        std::string there;
        for (const std::string& name : names) {
            if (std::filesystem::exists(folder.path() + "/" + name + " (recovered).pld")) {
                there += name + " ";
            }
        }
        copiesWhenTold.push_back(there);
    });
    ASSERT_EQ(outcomes.size(), 2U);
    // The list of views runs newest first.
    EXPECT_EQ(outcomes[0].title, "second.pld");
    EXPECT_EQ(copiesWhenTold, (std::vector<std::string>{"second ", "first second "}));
    for (FileView* view : views) {
        view->notebook->changed = false;
    }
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
