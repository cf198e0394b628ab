#pragma once

// A test of real notebook windows on the test display: the notebook modules are set up once,
// and every window a test leaves open is closed after it without questions.

#include <gtest/gtest.h>

#include "display/file_view.h"
#include "notebook/modules.h"
#include "notebook/notebook.h"
#include "support/app_display.h"

namespace qv::test {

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
