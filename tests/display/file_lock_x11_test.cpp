// A notebook's file is held locked while its window is open: a second copy of the program
// (here another process that holds the lock) cannot open it for saving, and no save lands on
// a file another copy holds.

#include <string>

#include <gtest/gtest.h>

#include "base/error_codes.h"
#include "base/string_resources.h"
#include "display/file_view.h"
#include "notebook/notebook.h"
#include "notebook/open_notebook.h"
#include "support/alert_log.h"
#include "support/other_process_lock.h"
#include "support/temp_folder.h"
#include "support/window_fixture.h"

namespace qv {
namespace {

constexpr const char* LOCK_TEST_NOTEBOOK = "~v356 200\n~w40 40 400 300 0 0 0 0 ~A(x=2)~p0\n0 ~e\n";

class FileLockWindows : public test::WindowFixture {
protected:
    [[nodiscard]] std::string write(const std::string& name, const std::string& text) const {
        folder.writeFile(name, text);
        return folder.path() + "/" + name;
    }

    // Whether exactly one alert was shown and it said the file is locked.
    static bool toldLocked(const test::AlertLog& alerts) {
        return alerts.entries().size() == 1 &&
               alerts.entries()[0].text.find(xGetResString(FileLockedError)) != std::string::npos;
    }

    test::TempFolder folder{"qv-file-lock"};
};

TEST_F(FileLockWindows, AFileAnotherCopyHoldsOpensUntitled) {
    const std::string path = write("shared.pld", LOCK_TEST_NOTEBOOK);
    test::AlertLog alerts;
    FileView* view = nullptr;
    {
        const test::OtherProcessLock other(path);
        ASSERT_TRUE(other.held());
        view = FileViewOf(OpenNotebookFile(path, false));
        ASSERT_NE(view, nullptr);
        // The rows are shown, but Save will ask where to put them.
        EXPECT_TRUE(view->untitled);
        EXPECT_FALSE(view->appendHandle.held());
        EXPECT_TRUE(toldLocked(alerts));
    }
    // The other copy is gone: a new window on the file holds it.
    CloseAllWindows();
    test::AlertLog later;
    view = FileViewOf(OpenNotebookFile(path, false));
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(view->untitled);
    EXPECT_TRUE(later.entries().empty());
    EXPECT_FALSE(test::AnotherProcessCanLock(path));
}

// The file stays locked through every save (the new file is locked before it takes the
// name), moves with Save As, and is let go when the window closes.
TEST_F(FileLockWindows, TheFileStaysLockedThroughSavesAndIsFreedAtClose) {
    const std::string path = write("mine.pld", LOCK_TEST_NOTEBOOK);
    const std::string other = folder.path() + "/other.pld";
    test::AlertLog alerts;
    FileView* view = FileViewOf(OpenNotebookFile(path, false));
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(test::AnotherProcessCanLock(path));
    view->notebook->changed = true;
    ASSERT_TRUE(view->save());
    EXPECT_TRUE(view->appendHandle.holds(path));
    EXPECT_FALSE(test::AnotherProcessCanLock(path));
    ASSERT_TRUE(view->saveAs(other));
    EXPECT_TRUE(view->appendHandle.holds(other));
    EXPECT_FALSE(test::AnotherProcessCanLock(other));
    EXPECT_TRUE(test::AnotherProcessCanLock(path));
    EXPECT_TRUE(alerts.entries().empty());
    CloseAllWindows();
    EXPECT_TRUE(test::AnotherProcessCanLock(other));
}

// Save As onto a file another copy holds is refused: that file keeps its text, and the
// notebook keeps its own file, still held, and its changes.
TEST_F(FileLockWindows, SaveAsOntoAFileAnotherCopyHoldsIsRefused) {
    const std::string path = write("mine.pld", LOCK_TEST_NOTEBOOK);
    const std::string theirs = write("theirs.pld", "~v356 200\n~w40 40 400 300 0 0 0 0 ~e\n");
    FileView* view = FileViewOf(OpenNotebookFile(path, false));
    ASSERT_NE(view, nullptr);
    view->notebook->changed = true;
    test::AlertLog alerts;
    {
        const test::OtherProcessLock other(theirs);
        ASSERT_TRUE(other.held());
        EXPECT_FALSE(view->saveAs(theirs));
        EXPECT_TRUE(toldLocked(alerts));
    }
    EXPECT_EQ(test::readWholeFile(theirs).text, "~v356 200\n~w40 40 400 300 0 0 0 0 ~e\n");
    EXPECT_EQ(view->fileRef, path);
    EXPECT_FALSE(view->untitled);
    EXPECT_TRUE(view->notebook->changed);
    EXPECT_TRUE(view->appendHandle.holds(path));
    EXPECT_FALSE(test::AnotherProcessCanLock(path));
}

} // namespace
} // namespace qv
