// A notebook opened from a disk that can only be read: the program cannot keep it open for
// appending, and says why in the words of that case, not as a locked file.

#include <cstdint>
#include <cstring>
#include <string>
#include <sys/mount.h>

#include <gtest/gtest.h>

#include "base/error_codes.h"
#include "base/string_resources.h"
#include "display/file_view.h"
#include "notebook/open_notebook.h"
#include "support/alert_log.h"
#include "support/temp_folder.h"
#include "support/window_fixture.h"

namespace qv {
namespace {

class ReadOnlyDisk : public test::WindowFixture {
protected:
    void TearDown() override {
        if (mounted) {
            ::umount2(disk.c_str(), MNT_DETACH);
        }
        test::WindowFixture::TearDown();
    }

    // A small file system holding `name`, then made read-only; empty when this system does
    // not let the test mount one.
    std::string readOnlyNotebook(const std::string& name, const std::string& text) {
        folder.writeFile("disk/.keep", "");
        disk = folder.path() + "/disk";
        if (::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=64k") != 0) {
            return {};
        }
        mounted = true;
        folder.writeFile("disk/" + name, text);
        if (::mount("tmpfs", disk.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=64k") != 0) {
            return {};
        }
        return disk + "/" + name;
    }

    test::TempFolder folder{"qv-read-only"};
    std::string disk;
    bool mounted = false;
};

TEST_F(ReadOnlyDisk, OpeningSaysTheDiskCanOnlyBeRead) {
    const std::string path =
        readOnlyNotebook("frozen.pld", "~v356 200\n~w40 40 400 300 0 0 0 0 ~A(x=2)~p0\n0 ~e\n");
    if (path.empty()) {
        GTEST_SKIP() << "this system does not let the test mount a tmpfs: " << std::strerror(errno);
    }
    test::AlertLog alerts;
    FileView* view = FileViewOf(OpenNotebookFile(path, false));
    ASSERT_NE(view, nullptr);
    // The notebook is shown; it is kept as untitled, so Save asks where to put it.
    EXPECT_TRUE(view->untitled);
    ASSERT_EQ(alerts.entries().size(), 1U);
    const std::string text = alerts.entries()[0].text;
    EXPECT_NE(text.find(xGetResString(SysReadOnlyError)), std::string::npos) << text;
    EXPECT_EQ(text.find(xGetResString(FileLockedError)), std::string::npos) << text;
}

// The same notebook on a disk that may be written opens titled, with no alert.
TEST_F(ReadOnlyDisk, AWritableDiskKeepsTheFileOpen) {
    test::AlertLog alerts;
    folder.writeFile("plain.pld", "~v356 200\n~w40 40 400 300 0 0 0 0 ~A(x=2)~p0\n0 ~e\n");
    FileView* view = FileViewOf(OpenNotebookFile(folder.path() + "/plain.pld", false));
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(view->untitled);
    EXPECT_TRUE(alerts.entries().empty());
}

} // namespace
} // namespace qv
