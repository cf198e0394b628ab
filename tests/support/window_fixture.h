#pragma once

// A test of real notebook windows on the test display: the notebook modules are set up once,
// and every window a test leaves open is closed after it without questions.

#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "app/run_loop.h"
#include "display/file_view.h"
#include "notebook/modules.h"
#include "notebook/notebook.h"
#include "support/app_display.h"

namespace qv::test {

// A picture or log of a window test, in the build's test-output folder.
inline std::string OutputPath(const std::string& name) {
    const std::filesystem::path folder = std::filesystem::path(QV_TEST_PROGRAM_DIR) / "test-output";
    std::filesystem::create_directories(folder);
    return (folder / name).string();
}

// Every outside command is bounded, so a window that never comes fails the test instead of
// hanging it.
inline void Shell(const std::string& command) {
    const std::string bounded = "timeout 15 " + command;
    EXPECT_EQ(std::system(bounded.c_str()), 0) << command;
}

inline void Screenshot(const std::string& name) {
    Shell("import -display \"$DISPLAY\" -window root " + OutputPath(name));
}

// Idle updates and events until the windows are drawn.
inline void Settle() {
    for (int i = 0; i < 4; ++i) {
        xIdleUpdate(true);
        test::pumpEvents(60);
    }
}

class WindowFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(test::openAppDisplay()) << "no X display";
        static bool started = false;
        if (!started) {
            InitNotebookModules();
            started = true;
        }
    }
    void TearDown() override {
        // Whatever is left goes without questions.
        for (FileView* v = _fileViewList; v != nullptr; v = v->nextFileView) {
            v->notebook->changed = false;
        }
        (void)CloseAllWindows();
        test::pumpEvents(50);
    }
};

} // namespace qv::test
