// A notebook named on the command line by a path relative to the working folder: its Save
// dialog proposes the notebook's own file, and OK saves there, never into a folder of the same
// name inside it. The program itself, started in a folder of its own.

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "support/app_display.h"
#include "support/command_output.h"
#include "support/deep_folder.h"
#include "support/running_program.h"
#include "support/temp_folder.h"
#include "support/test_paths.h"
#include "support/wait_bound.h"
#include "support/window_manager.h"

namespace qv {
// Named, so that the unity build keeps these helpers apart from other files' own.
namespace program_paths {
namespace {

using namespace std::chrono_literals;
using test::fileComesToHold;
using test::RunningProgram;

const std::string NOTEBOOK = "~v356 200\n~w40 40 400 300 0 0 0 0 ~A(x=2)~p0\n0 ~e\n";

std::string waitForWindow(const std::string& name) {
    return test::WaitForWindow("--classname", "^" + name + "$");
}

void screenshot(const std::string& window, const std::string& name) {
    const std::string folder = test::ProgramFolder() + "/test-output";
    mkdir(folder.c_str(), 0755);
    const std::string command =
        "import -window " + window + " '" + folder + "/" + name + ".png' 2>/dev/null";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

// Presses the replace question's Replace button, at the dialog's lower right.
void pressReplace(const std::string& question) {
    const std::string size = test::CommandFirstLine("xdotool getwindowgeometry --shell " +
                                                    question + " | tr '\\n' ' ' 2>/dev/null");
    int width = 0;
    int height = 0;
    std::sscanf(size.c_str(), "WINDOW=%*d X=%*d Y=%*d WIDTH=%d HEIGHT=%d", &width, &height);
    const std::string click = "xdotool mousemove --window " + question + " " +
                              std::to_string(width - 60) + " " + std::to_string(height - 28) +
                              " click 1";
    EXPECT_EQ(std::system(click.c_str()), 0) << click;
}

bool exists(const std::string& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0;
}

// Save As of a notebook opened as "f/doc.pld" proposes its own file, and the question about
// replacing it names that file; the answer saves there. A folder "f/f/" beside it, where the
// path joined twice would lead, takes nothing.
TEST(ProgramPaths, SaveAsOfANotebookOpenedByARelativePathSavesOverItsOwnFile) {
    for (const bool doubledFolderExists : {false, true}) {
        SCOPED_TRACE(doubledFolderExists ? "with f/f/" : "without f/f/");
        const test::TempFolder folder("qv-relative-path");
        folder.writeFile("f/doc.pld", NOTEBOOK);
        if (doubledFolderExists) {
            ASSERT_EQ(mkdir((folder.path() + "/f/f").c_str(), 0700), 0);
        }
        RunningProgram program({"-nosplash", "f/doc.pld"}, folder.path());
        const std::string window = test::WaitForWindow("--name", "^doc.pld$");
        ASSERT_FALSE(window.empty()) << "the program did not start";
        test::TypeInto(window, "c plus 3 Return ctrl+shift+s");
        const std::string dialog = waitForWindow("fileselection_popup");
        ASSERT_FALSE(dialog.empty()) << "Save As did not ask where to save";
        screenshot(dialog, "relative-path-save-as");
        test::TypeInto(dialog, "Return");
        const std::string question = waitForWindow("xReplaceFileDialog_popup");
        ASSERT_FALSE(question.empty()) << "OK did not ask about replacing the notebook's file";
        screenshot(question, "relative-path-replace-question");
        pressReplace(question);
        EXPECT_TRUE(fileComesToHold(folder.path() + "/f/doc.pld", "c+3"))
            << test::readWholeFile(folder.path() + "/f/doc.pld").text;
        EXPECT_FALSE(exists(folder.path() + "/f/f/doc.pld"));
    }
}

// The second copy of the program given a locked "f/doc.pld" shows it untitled; its Save
// proposes the locked file itself (not "f/f/doc.pld"), which it then refuses to replace.
TEST(ProgramPaths, ALockedCopyOfARelativePathProposesTheFileItself) {
    const test::TempFolder folder("qv-relative-locked");
    folder.writeFile("f/doc.pld", NOTEBOOK);
    const std::string path = folder.path() + "/f/doc.pld";
    RunningProgram first({"-nosplash", "f/doc.pld"}, folder.path());
    const std::string firstWindow = test::WaitForWindow("--name", "^doc.pld$");
    ASSERT_FALSE(firstWindow.empty()) << "the first copy did not start";
    RunningProgram second({"-nosplash", "f/doc.pld"}, folder.path());
    const std::string locked = waitForWindow("xErrorDialog_popup");
    ASSERT_FALSE(locked.empty()) << "the second copy was not told the file is locked";
    test::TypeInto(locked, "Return");
    std::string secondWindow;
    const auto until = std::chrono::steady_clock::now() + test::WAIT_BOUND;
    while (secondWindow.empty() && std::chrono::steady_clock::now() < until) {
        const std::string list = test::CommandOutput(
            "timeout 20 xdotool search --onlyvisible --name '^doc.pld$' 2>/dev/null");
        size_t start = 0;
        while (start < list.size() && secondWindow.empty()) {
            const size_t end = list.find('\n', start);
            const std::string id = list.substr(start, end - start);
            if (!id.empty() && id != firstWindow) {
                secondWindow = id;
            }
            start = end == std::string::npos ? list.size() : end + 1;
        }
        std::this_thread::sleep_for(50ms);
    }
    ASSERT_FALSE(secondWindow.empty()) << "the second copy shows no notebook";
    test::TypeInto(secondWindow, "b plus 2 Return ctrl+s");
    const std::string dialog = waitForWindow("fileselection_popup");
    ASSERT_FALSE(dialog.empty()) << "the second copy's Save did not ask where to save";
    screenshot(dialog, "relative-path-locked-save");
    test::TypeInto(dialog, "Return");
    const std::string question = waitForWindow("xReplaceFileDialog_popup");
    ASSERT_FALSE(question.empty()) << "OK did not ask about replacing the locked file";
    pressReplace(question);
    const std::string refused = waitForWindow("xErrorDialog_popup");
    ASSERT_FALSE(refused.empty()) << "replacing the locked file was not refused";
    test::TypeInto(refused, "Return");
    // The file is read once the program has handled everything before (the keys of a marker
    // dialog behind them): a write it made would be in it.
    ASSERT_TRUE(test::TypeHandled(secondWindow, "")) << "the second copy handles no keys";
    EXPECT_EQ(test::readWholeFile(path).text, NOTEBOOK);
    EXPECT_FALSE(exists(folder.path() + "/f/f"));
}

// A notebook named by a path relative to a working folder that is then removed ("../x2.pld"
// from a folder deleted since): Save still writes its file, and a request to end still keeps
// the unsaved row beside it, not in the home folder.
TEST(ProgramPaths, ANotebookOpenedFromAWorkingFolderSinceRemovedIsSavedBesideItsFile) {
    for (const bool managed : {false, true}) {
        SCOPED_TRACE(managed ? "under a window manager" : "without a window manager");
        std::optional<test::WindowManager> manager;
        if (managed) {
            // The manager is started and stopped through this process's own connection.
            ASSERT_TRUE(test::openAppDisplay());
            manager.emplace();
            ASSERT_TRUE(manager->running());
        }
        const test::TempFolder folder("qv-gone-folder");
        folder.writeFile("x2.pld", NOTEBOOK);
        const std::string gone = folder.path() + "/gone";
        ASSERT_EQ(mkdir(gone.c_str(), 0700), 0);
        const test::TempFolder output("qv-gone-folder-home");
        const std::string errors = output.path() + "/errors.txt";
        test::ProgramStart start;
        start.folder = gone;
        start.home = output.path();
        start.errors = errors;
        RunningProgram program({"-nosplash", "../x2.pld"}, start);
        const std::string window = test::WaitForWindow("--name", "^x2.pld$");
        ASSERT_FALSE(window.empty()) << "the program did not start";
        ASSERT_EQ(rmdir(gone.c_str()), 0);
        test::TypeInto(window, "c plus 3 Return ctrl+s");
        EXPECT_TRUE(fileComesToHold(folder.path() + "/x2.pld", "c+3"))
            << test::readWholeFile(errors).text;
        screenshot(window, managed ? "gone-folder-saved-managed" : "gone-folder-saved");
        ASSERT_TRUE(test::TypeHandled(window, "d plus 4 Return")) << "the row was not typed";
        ASSERT_EQ(kill(program.pid, SIGTERM), 0);
        const int status = program.waitExit(60);
        const std::string said = test::readWholeFile(errors).text;
        ASSERT_TRUE(WIFEXITED(status)) << status << "; standard error: " << said;
        const std::string copy = folder.path() + "/x2 (recovered).pld";
        EXPECT_NE(test::readWholeFile(copy).text.find("d+4"), std::string::npos) << said;
        EXPECT_NE(said.find("was saved as \"" + copy + "\""), std::string::npos) << said;
    }
}

// Started in a folder deeper than a path can name (more than 4,096 characters), the program
// opens a notebook given by its short name, which works from there, and saves it there.
// The deep folder's file `name` comes to hold `text` within the bound of every wait (read a
// folder at a time, as the path is too long to open).
bool deepFileComesToHold(const test::DeepFolder& deep, const std::string& name,
                         const std::string& text) {
    return test::WaitUntil(
        [&] { return deep.readFile(name).text.find(text) != std::string::npos; });
}

TEST(ProgramPaths, ANotebookInAFolderTooDeepToNameOpensAndSavesByItsOwnName) {
    const test::TempFolder folder("qv-deep-folder");
    const test::DeepFolder deep(folder.path(), 4096 + 128);
    deep.writeFile("doc.pld", NOTEBOOK);
    test::ProgramStart start;
    start.folder = deep.path();
    start.home = folder.path();
    RunningProgram program({"-nosplash", "doc.pld"}, start);
    const std::string window = test::WaitForWindow("--name", "^doc.pld$");
    ASSERT_FALSE(window.empty()) << "the notebook did not open";
    test::TypeInto(window, "c plus 3 Return ctrl+s");
    EXPECT_TRUE(deepFileComesToHold(deep, "doc.pld", "c+3")) << deep.readFile("doc.pld").text;
}

// Those of `paths` that do not exist yet are removed when the object goes, whoever made them.
class FilesMadeGo {
public:
    explicit FilesMadeGo(const std::vector<std::string>& paths) {
        for (const std::string& path : paths) {
            if (!exists(path)) {
                made.push_back(path);
            }
        }
    }
    ~FilesMadeGo() {
        for (const std::string& path : made) {
            (void)unlink(path.c_str());
        }
    }
    FilesMadeGo(const FilesMadeGo&) = delete;
    FilesMadeGo& operator=(const FilesMadeGo&) = delete;
    FilesMadeGo(FilesMadeGo&&) = delete;
    FilesMadeGo& operator=(FilesMadeGo&&) = delete;

private:
    std::vector<std::string> made;
};

// Save As of a notebook named by its short name in a folder too deep to name proposes that
// name as it stands, where it proposed "/doc.pld", and the file dialog lists no folder in
// place of the one it cannot show. OK asks about replacing the notebook's own file and saves
// there; Ctrl+S and a request to end then keep to it: nothing lands at the root.
TEST(ProgramPaths, SaveAsInAFolderTooDeepToNameKeepsToTheNotebooksOwnFile) {
    const std::vector<std::string> atRoot = {"/doc.pld", "/doc (recovered).pld"};
    const FilesMadeGo cleanUp(atRoot);
    for (const bool managed : {false, true}) {
        SCOPED_TRACE(managed ? "under a window manager" : "without a window manager");
        std::optional<test::WindowManager> manager;
        if (managed) {
            ASSERT_TRUE(test::openAppDisplay());
            manager.emplace();
            ASSERT_TRUE(manager->running());
        }
        const test::TempFolder folder("qv-deep-save-as");
        const test::DeepFolder deep(folder.path(), 4096 + 128);
        deep.writeFile("doc.pld", NOTEBOOK);
        test::ProgramStart start;
        start.folder = deep.path();
        start.home = folder.path();
        start.errors = folder.path() + "/errors.txt";
        RunningProgram program({"-nosplash", "doc.pld"}, start);
        const std::string window = test::WaitForWindow("--name", "^doc.pld$");
        ASSERT_FALSE(window.empty()) << "the notebook did not open";
        test::TypeInto(window, "c plus 3 Return ctrl+shift+s");
        const std::string dialog = waitForWindow("fileselection_popup");
        ASSERT_FALSE(dialog.empty()) << "Save As did not ask where to save";
        screenshot(dialog, managed ? "deep-folder-save-as-managed" : "deep-folder-save-as");
        test::TypeInto(dialog, "Return");
        const std::string question = waitForWindow("xReplaceFileDialog_popup");
        EXPECT_FALSE(question.empty()) << "OK did not ask about replacing the notebook's own file";
        if (!question.empty()) {
            pressReplace(question);
        }
        EXPECT_TRUE(deepFileComesToHold(deep, "doc.pld", "c+3")) << deep.readFile("doc.pld").text;
        ASSERT_TRUE(test::TypeHandled(window, "d plus 4 Return ctrl+s")) << "the row was not typed";
        EXPECT_TRUE(deepFileComesToHold(deep, "doc.pld", "d+4")) << deep.readFile("doc.pld").text;
        ASSERT_TRUE(test::TypeHandled(window, "e plus 5 Return")) << "the row was not typed";
        ASSERT_EQ(kill(program.pid, SIGTERM), 0);
        const int status = program.waitExit(60);
        const std::string said = test::readWholeFile(start.errors).text;
        EXPECT_TRUE(WIFEXITED(status)) << status << "; standard error: " << said;
        EXPECT_NE(deep.readFile("doc (recovered).pld").text.find("e+5"), std::string::npos) << said;
        for (const std::string& path : atRoot) {
            EXPECT_FALSE(exists(path)) << path;
        }
    }
}

} // namespace
} // namespace program_paths
} // namespace qv
