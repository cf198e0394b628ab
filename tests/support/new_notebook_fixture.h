#pragma once

// A window test that starts on a new untitled notebook, made current, and ends the dialog
// steps it set when it ends, whether or not their dialogs came.

#include <gtest/gtest.h>

#include "dispatch/dispatch.h"
#include "dispatch/file_commands.h"
#include "display/file_view.h"
#include "notebook/notebook.h"
#include "support/dialog_steps.h"
#include "support/window_fixture.h"

namespace qv::test {

class NewNotebookFixture : public WindowFixture {
protected:
    void SetUp() override {
        WindowFixture::SetUp();
        DoCommand(CMD_FILE_NEW);
        Settle();
        ASSERT_NE(_frontFileView, nullptr);
        _frontFileView->notebook->makeCurrent();
    }
    void TearDown() override {
        (void)EndSteps();
        WindowFixture::TearDown();
    }
};

} // namespace qv::test
