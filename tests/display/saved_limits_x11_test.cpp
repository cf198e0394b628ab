// A definite integral and an evaluation bar with two limits, made from the Insert menu and
// typed in a notebook window, saved with the keys, then opened again: in this window after a
// close, and by a fresh process of the program, which saves them as they were.

#include <chrono>
#include <csignal>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "dispatch/dispatch.h"
#include "dispatch/file_commands.h"
#include "dispatch/open_document.h"
#include "display/file_view.h"
#include "notebook/notebook.h"
#include "support/app_display.h"
#include "support/command_output.h"
#include "support/pointer_actions.h"
#include "support/rows_text.h"
#include "support/temp_folder.h"
#include "support/test_paths.h"
#include "support/wait_bound.h"
#include "support/window_fixture.h"
#include "x11/file_names.h"

namespace qv {
namespace {

using test::ChooseMenu;
using test::FocusNotebook;
using test::Screenshot;
using test::Settle;
using test::Shell;

const std::string PROGRAM = qv::test::ProgramFolder() + "/quorvane";
constexpr const char* EMPTY_ROW = "~v356 200\n~w60 60 300 640 0 0 0 0 ~A(?)~p0\n0 ~e\n";

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

ino_t InodeOf(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

// Saving writes a new file over the old one: waits until the path names another file.
bool WaitForNewFile(const std::string& path, ino_t before) {
    const auto until = std::chrono::steady_clock::now() + test::WAIT_BOUND;
    while (std::chrono::steady_clock::now() < until) {
        test::pumpEvents(100);
        if (InodeOf(path) != before && InodeOf(path) != 0) {
            return true;
        }
    }
    return false;
}

// The program on a notebook file in a process of its own, killed when the test ends.
class FreshProgram {
public:
    explicit FreshProgram(const std::string& file) {
        pid = fork();
        if (pid == 0) {
            setenv("HOME", home.path().c_str(), 1);
            // The toolkit keeps memory for the life of the process.
            setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
            std::vector<char*> argv{const_cast<char*>(PROGRAM.c_str()),
                                    const_cast<char*>("-nosplash"), const_cast<char*>(file.c_str()),
                                    nullptr};
            execv(PROGRAM.c_str(), argv.data());
            _exit(127);
        }
        const std::string name = file.substr(file.rfind('/') + 1);
        const auto until = std::chrono::steady_clock::now() + test::WAIT_BOUND;
        while (window.empty() && std::chrono::steady_clock::now() < until) {
            test::pumpEvents(100);
            window = test::CommandFirstLine("xdotool search --onlyvisible --name '^" + name +
                                            "$' 2>/dev/null");
        }
    }
    ~FreshProgram() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    FreshProgram(const FreshProgram&) = delete;
    FreshProgram& operator=(const FreshProgram&) = delete;
    FreshProgram(FreshProgram&&) = delete;
    FreshProgram& operator=(FreshProgram&&) = delete;

    void keys(const std::string& keys) const {
        Shell("xdotool windowfocus --sync " + window + " key --delay 80 " + keys);
    }

    test::TempFolder home{"qv-fresh-home"};
    std::string window;
    pid_t pid = -1;
};

class SavedLimits : public test::WindowFixture {
protected:
    test::TempFolder folder{"qv-saved-limits"};
};

TEST_F(SavedLimits, ADefiniteIntegralAndABarWithTwoLimitsOpenAsTheyWereSaved) {
    folder.writeFile("limits.pld", EMPTY_ROW);
    const std::string path = folder.path() + "/limits.pld";
    OpenDocumentArg(path.c_str(), xGetFileType(path));
    Settle();
    FileView* view = _frontFileView;
    ASSERT_NE(view, nullptr);

    // Insert > Integral > Definite Integral over the empty row, its slots filled with Tab.
    ChooseMenu(view, {"InsertMenu", "IIntegMenu", "IInteg__i2"});
    FocusNotebook(view);
    Shell("xdotool type --delay 40 '1/x^2'");
    Shell("xdotool key --delay 40 Tab x Tab 0 Tab 2 Return");
    Settle();
    // A new row: the evaluation bar of x^2, its variable typed into both limits.
    ChooseMenu(view, {"InsertMenu", "IIntegMenu", "IInteg__i7"});
    FocusNotebook(view);
    Shell("xdotool type --delay 40 'x^2'");
    Shell("xdotool key --delay 40 Tab x Tab x Return");
    Settle();
    const std::string typed = test::RowsText(*view->notebook);
    ASSERT_NE(typed.find("Integral(1/x^2*d*x):(0):(2)"), std::string::npos) << typed;
    ASSERT_NE(typed.find("EvaluateAt(x^2):(x=-1):(x=1)"), std::string::npos) << typed;
    Screenshot("saved-limits-typed.png");

    const ino_t before = InodeOf(path);
    FocusNotebook(view);
    Shell("xdotool key ctrl+s");
    ASSERT_TRUE(WaitForNewFile(path, before)) << "not saved";
    const std::string saved = ReadFile(path);
    EXPECT_FALSE(view->notebook->changed);

    // Closed and opened again in this window.
    DoCommand(CMD_FILE_CLOSE);
    Settle();
    OpenDocumentArg(path.c_str(), xGetFileType(path));
    Settle();
    ASSERT_NE(_frontFileView, nullptr);
    EXPECT_EQ(test::RowsText(*_frontFileView->notebook), typed);
    Screenshot("saved-limits-reopened.png");
    DoCommand(CMD_FILE_CLOSE);
    Settle();

    // A fresh process opens the file and saves it again: the same text.
    const ino_t first = InodeOf(path);
    FreshProgram program(path);
    ASSERT_FALSE(program.window.empty()) << "the program did not open the file";
    Settle();
    Shell("import -display \"$DISPLAY\" -window " + program.window + " " +
          test::OutputPath("saved-limits-fresh-process.png"));
    program.keys("ctrl+s");
    ASSERT_TRUE(WaitForNewFile(path, first)) << "the fresh process did not save";
    EXPECT_EQ(ReadFile(path), saved);
}

} // namespace
} // namespace qv
