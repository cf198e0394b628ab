#pragma once

// A test of real notebook windows on the test display: the notebook modules are set up once,
// and every window a test leaves open is closed after it without questions.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "app/run_loop.h"
#include "dialogs/name_dialogs.h"
#include "dispatch/modules.h"
#include "display/file_view.h"
#include "notebook/notebook.h"
#include "support/app_display.h"
#include "support/dialog_steps.h"
#include "support/test_paths.h"
#include "x11/runner_seam.h"

namespace qv::test {

// A picture or log of a window test, in the build's test-output folder.
inline std::string OutputPath(const std::string& name) {
    const std::filesystem::path folder =
        std::filesystem::path(qv::test::ProgramFolder()) / "test-output";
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

// A user who takes every proposal: a new name keeps the class proposed (the question
// closed), a name that is also a built-in's (sin, log) means the built-in, as the question's
// default button proposes, and each built-in symbol takes the name proposed; every other
// dialog runs for real. Window tests get it by default, so a command that first reads
// knowledge never waits on a question nobody answers; a test of the questions themselves
// installs its own answers over it.
class AcceptProposals final : public DialogRunnerProvider {
public:
    int32_t run(std::string_view runner, void* record, RealRunner real) override {
        if (runner.starts_with("RunDeclareSpecial")) {
            return DECLARE_FIRST_SYMBOL;
        }
        if (runner.starts_with("RunDeclare")) {
            return 0;
        }
        if (runner == "RunConfirmPredefNameDialog") {
            return static_cast<PredefNameRecord*>(record)->editText[0] != '\0' ? PREDEF_ACCEPT
                                                                               : PREDEF_CANCEL;
        }
        return real(record);
    }

private:
    ScopedSeam<DialogRunnerProvider> installed{*this};
};

// Every question runs as the real dialog, for tests that answer them on the screen.
class RealQuestions final : public DialogRunnerProvider {
public:
    int32_t run(std::string_view /*runner*/, void* record, RealRunner real) override {
        return real(record);
    }

private:
    ScopedSeam<DialogRunnerProvider> installed{*this};
};

class WindowFixture : public ::testing::Test {
protected:
    AcceptProposals proposals;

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
        // A dialog step the test left (one that need not run) looks for its dialog no longer:
        // it would act on a later test's.
        (void)test::EndSteps();
    }
};

} // namespace qv::test
