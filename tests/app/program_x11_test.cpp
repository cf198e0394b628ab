#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

// After the test framework: Xlib defines macros (Bool, Status) the framework's names must not meet.
#include <X11/Xlib.h>

#include "support/command_output.h"
#include "support/question_windows.h"
#include "support/running_program.h"
#include "support/stalled_output.h"
#include "support/stub_browser.h"
#include "support/temp_folder.h"
#include "support/test_paths.h"
#include "support/wait_bound.h"

namespace qv {
namespace {

using namespace std::chrono_literals;
using test::fileComesToHold;
using test::RunningProgram;

const std::string SHOTS = qv::test::ProgramFolder() + "/test-output";

// The id of the program's window whose resource name is `name`, waiting up to 20 s; empty
// when none appears.
std::string waitForWindow(const std::string& name) {
    return test::WaitForWindow("--classname", "^" + name + "$");
}

void screenshot(const std::string& window, const std::string& name) {
    mkdir(SHOTS.c_str(), 0755);
    const std::string command =
        "import -window " + window + " '" + SHOTS + "/" + name + ".png' 2>/dev/null";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

void typeInto(const std::string& window, const std::string& keys) {
    // A key typed at a question before anyone could have read it would press no button.
    EXPECT_TRUE(test::WaitUntilReadable(window)) << window;
    const std::string command = "xdotool windowfocus --sync " + window + " key " + keys;
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

// A window's place and size on the screen, as xdotool reports them.
struct Geometry {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

Geometry geometryOf(const std::string& window) {
    Geometry g;
    const std::string text = test::CommandFirstLine("xdotool getwindowgeometry --shell " + window +
                                                    " | tr '\\n' ' ' 2>/dev/null");
    std::sscanf(text.c_str(), "WINDOW=%*d X=%d Y=%d WIDTH=%d HEIGHT=%d", &g.x, &g.y, &g.width,
                &g.height);
    return g;
}

// The test screen is 1280 x 1024 and runs no window manager: a dialog with no window of the
// program shown stands at the screen's centre.
void expectCentredOnTheScreen(const Geometry& g) {
    constexpr int SCREEN_WIDTH = 1280;
    constexpr int SCREEN_HEIGHT = 1024;
    EXPECT_NEAR(g.x + g.width / 2, SCREEN_WIDTH / 2, 2) << g.x << " " << g.width;
    EXPECT_NEAR(g.y + g.height / 2, SCREEN_HEIGHT / 2, 2) << g.y << " " << g.height;
}

TEST(Program, WithoutArgumentsAsksForANotebookAndCancelEndsWithZero) {
    RunningProgram program({"-nosplash"});
    const std::string dialog = waitForWindow("fileselection_popup");
    ASSERT_FALSE(dialog.empty()) << "no file dialog";
    screenshot(dialog, "start-up-file-dialog");
    // Without a window manager the file dialog comes up centred, at its full size.
    const Geometry g = geometryOf(dialog);
    expectCentredOnTheScreen(g);
    EXPECT_GE(g.width, 560);
    EXPECT_GE(g.height, 420);
    screenshot("root", "start-up-file-dialog-on-the-screen");
    typeInto(dialog, "Escape");
    const int status = program.waitExit(20);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(Program, MissingDocumentIsShownThenANotebookIsAskedFor) {
    RunningProgram program({"-NoSplash", "/nope.pld"});
    const std::string alert = waitForWindow("xErrorDialog_popup");
    ASSERT_FALSE(alert.empty()) << "no error alert";
    screenshot(alert, "start-up-missing-document");
    expectCentredOnTheScreen(geometryOf(alert));
    screenshot("root", "start-up-missing-document-on-the-screen");
    typeInto(alert, "Return");
    const std::string dialog = waitForWindow("fileselection_popup");
    ASSERT_FALSE(dialog.empty()) << "no file dialog after the alert";
    typeInto(dialog, "Escape");
    const int status = program.waitExit(20);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(Program, NotebookRefusedInItsBodyIsShownThenANotebookIsAskedFor) {
    // A sound header, then a row record the reader does not know.
    test::TempFolder folder{"qv-refused"};
    folder.writeFile("refused.pld", "~v356 200\n~w143 5 289 549 0 0 0 0 ~V?v0 (x)~p0\n"
                                    "0 ~A(x=2)~p0\n0 ~\x01\x02(((~p0\n0 ~e\n");
    RunningProgram program({"-nosplash", folder.path() + "/refused.pld"});
    const std::string alert = waitForWindow("xErrorDialog_popup");
    ASSERT_FALSE(alert.empty()) << "no error alert";
    screenshot(alert, "start-up-refused-body");
    typeInto(alert, "Return");
    const std::string dialog = waitForWindow("fileselection_popup");
    ASSERT_FALSE(dialog.empty()) << "no file dialog after the alert";
    screenshot(dialog, "start-up-refused-body-then-dialog");
    typeInto(dialog, "Escape");
    const int status = program.waitExit(20);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// Files the system refuses show what happened, then the open dialog follows.
TEST(Program, RefusedFilesShowTheirOwnMessage) {
    test::TempFolder folder{"qv-refused-files"};
    const std::string loop = folder.path() + "/loop.pld";
    ASSERT_EQ(::symlink(loop.c_str(), loop.c_str()), 0);
    const std::string huge = folder.path() + "/huge.pld";
    folder.writeFile("huge.pld", "~v356 200\n");
    ASSERT_EQ(::truncate(huge.c_str(), off_t{300} << 20), 0);
    const std::string tooLong = "/tmp/" + std::string(PATH_MAX, 'n') + ".pld";
    for (const auto& [name, path] :
         {std::pair<std::string, std::string>{"link-loop", loop},
          std::pair<std::string, std::string>{"too-large", huge},
          std::pair<std::string, std::string>{"path-too-long", tooLong}}) {
        SCOPED_TRACE(name);
        RunningProgram program({"-nosplash", path});
        const std::string alert = waitForWindow("xErrorDialog_popup");
        ASSERT_FALSE(alert.empty()) << "no error alert";
        screenshot(alert, "start-up-refused-" + name);
        typeInto(alert, "Return");
        const std::string dialog = waitForWindow("fileselection_popup");
        ASSERT_FALSE(dialog.empty()) << "no file dialog after the alert";
        typeInto(dialog, "Escape");
        const int status = program.waitExit(20);
        ASSERT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
}

TEST(Program, PlugInModeWithoutAPipeEndsWithTwo) {
    struct Case {
        const char* name = nullptr;
        std::vector<std::string> arguments;
    };
    const Case cases[] = {
        {"no -pipe", {"-PLUGIN", "-nosplash"}},
        {"-pipe last", {"-nosplash", "-plugin", "-pipe"}},
        {"not a number", {"-plugin", "-Pipe", "5x"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunningProgram program(c.arguments);
        const int status = program.waitExit(20);
        ASSERT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), 2);
    }
}

// Crash logs in /tmp, by name.
std::vector<std::string> crashLogs() {
    std::vector<std::string> names;
    DIR* folder = opendir("/tmp");
    if (folder == nullptr) {
        return names;
    }
    while (const dirent* entry = readdir(folder)) {
        const std::string name = entry->d_name;
        if (name.rfind("QVCrash-", 0) == 0 && name.size() > 3 &&
            name.compare(name.size() - 3, 3, ".cr") == 0) {
            names.push_back("/tmp/" + name);
        }
    }
    closedir(folder);
    return names;
}

TEST(Program, FloatingPointSignalEndsWithItsNumberAndACrashLog) {
    test::StubBrowsers browsers({"x-www-browser"}, test::StubBrowsers::SearchPath::STAND_INS_FIRST);
    const std::vector<std::string> before = crashLogs();
    RunningProgram program({"-nosplash"});
    ASSERT_FALSE(waitForWindow("fileselection_popup").empty()) << "the program did not start";
    ASSERT_EQ(kill(program.pid, SIGFPE), 0);
    const int status = program.waitExit(30);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), SIGFPE);
    std::string log;
    for (const std::string& name : crashLogs()) {
        bool known = false;
        for (const std::string& old : before) {
            known = known || old == name;
        }
        if (!known) {
            log = name;
        }
    }
    ASSERT_FALSE(log.empty()) << "no new crash log";
    const test::FileText text = test::readWholeFile(log);
    ASSERT_TRUE(text.ok);
    EXPECT_EQ(text.text.substr(0, text.text.find('\n')), "Signal Intercepted: 8");
    // The crash page opens in the browser, started by a process of its own.
    std::optional<test::StubBrowsers::Start> start;
    (void)test::WaitUntil([&] {
        start = browsers.startOf("x-www-browser");
        return start.has_value();
    });
    ASSERT_TRUE(start.has_value()) << "the crash page was not opened";
    EXPECT_EQ(start->firstArgument.rfind("file:/tmp/QVCrashReport-", 0), 0U)
        << start->firstArgument;
    std::remove(log.c_str());
}

// The crash log the program wrote after `before` was taken; empty when none.
std::string newCrashLog(const std::vector<std::string>& before) {
    for (const std::string& name : crashLogs()) {
        bool known = false;
        for (const std::string& old : before) {
            known = known || old == name;
        }
        if (!known) {
            return name;
        }
    }
    return {};
}

// A notebook with a typed row, then the display's server drops the program's connection;
// with `errorsStalled`, standard error is a terminal whose output was stopped before.
void loseTheDisplay(bool errorsStalled) {
    const test::TempFolder folder("qv-lost-display");
    folder.writeFile("work.pld", "~v356 200\n~w40 40 400 300 0 0 0 0 ~A(x=2)~p0\n0 ~e\n");
    const std::vector<std::string> before = crashLogs();
    const test::StalledOutput errors(test::StalledOutput::Kind::TERMINAL);
    test::ProgramStart start;
    if (errorsStalled) {
        ASSERT_TRUE(errors.ok());
        start.errorsTo = errors.programEnd();
    }
    RunningProgram program({"-nosplash", folder.path() + "/work.pld"}, start);
    const std::string window = test::WaitForWindow("--name", "^work.pld$");
    ASSERT_FALSE(window.empty()) << "the program did not start";
    // A new row typed into the notebook: it now has unsaved changes.
    ASSERT_TRUE(test::TypeHandled(window, "y plus 1 Return")) << "the row was not typed";
    if (errorsStalled) {
        ASSERT_TRUE(errors.stall());
    }
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    XKillClient(display, static_cast<XID>(std::stoul(window)));
    XSync(display, False);
    XCloseDisplay(display);
    const int status = program.waitExit(30);
    ASSERT_NE(status, -1) << "the program did not end";
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 1);
    const std::string log = newCrashLog(before);
    ASSERT_FALSE(log.empty()) << "no new crash log";
    const test::FileText text = test::readWholeFile(log);
    const std::string copy = folder.path() + "/work (recovered).pld";
    EXPECT_NE(text.text.find("The connection to the display was lost"), std::string::npos)
        << text.text;
    EXPECT_NE(text.text.find("\"work.pld\" with its unsaved changes was saved as \"" + copy),
              std::string::npos)
        << text.text;
    const test::FileText saved = test::readWholeFile(copy);
    EXPECT_TRUE(saved.ok);
    EXPECT_NE(saved.text.find("~A(x=2)"), std::string::npos) << saved.text;
    EXPECT_EQ(test::readWholeFile(folder.path() + "/work.pld").text.find("y+1"), std::string::npos);
    std::remove(log.c_str());
}

// The display's server drops the program's connection, as when the display goes away while
// a notebook has unsaved changes: the program ends at once, keeps the changes in a recovery
// copy beside the file, and its crash log says so; with standard error a terminal stopped with
// Ctrl+S too, where saying so on it used to hold the program for ever.
TEST(Program, ALostDisplayEndsTheProgramAndKeepsTheUnsavedChanges) {
    struct Case {
        const char* name;
        bool errorsStalled;
    };
    const Case cases[] = {{"standard error the tests' own", false},
                          {"standard error a stopped terminal", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        loseTheDisplay(c.errorsStalled);
    }
}

// A crash while a notebook has unsaved changes: the program still ends with the signal's
// number, and the edit is kept in a recovery copy beside the file, made by a process of its
// own from the crashed program's rows; the crash log lists the copy.
TEST(Program, ACrashKeepsTheUnsavedChangesInARecoveryCopy) {
    test::StubBrowsers browsers({"x-www-browser"}, test::StubBrowsers::SearchPath::STAND_INS_FIRST);
    const test::TempFolder folder("qv-crash-copy");
    folder.writeFile("work.pld", "~v356 200\n~w40 40 400 300 0 0 0 0 ~A(x=2)~p0\n0 ~e\n");
    const std::vector<std::string> before = crashLogs();
    RunningProgram program({"-nosplash", folder.path() + "/work.pld"});
    const std::string window = test::WaitForWindow("--name", "work.pld");
    ASSERT_FALSE(window.empty()) << "the program did not start";
    ASSERT_TRUE(test::TypeHandled(window, "y plus 1 Return")) << "the row was not typed";
    ASSERT_EQ(kill(program.pid, SIGSEGV), 0);
    const int status = program.waitExit(60);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), SIGSEGV);
    const std::string copy = folder.path() + "/work (recovered).pld";
    const test::FileText saved = test::readWholeFile(copy);
    ASSERT_TRUE(saved.ok) << "no recovery copy";
    EXPECT_NE(saved.text.find("~A(x=2)"), std::string::npos) << saved.text;
    EXPECT_NE(saved.text.find("y+1"), std::string::npos) << saved.text;
    struct stat info {};
    ASSERT_EQ(lstat(copy.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600U);
    EXPECT_EQ(test::readWholeFile(folder.path() + "/work.pld").text.find("y+1"), std::string::npos);
    const std::string log = newCrashLog(before);
    ASSERT_FALSE(log.empty()) << "no new crash log";
    const test::FileText text = test::readWholeFile(log);
    EXPECT_TRUE(text.text.starts_with("Fatal Error: Segment Violation:\n")) << text.text;
    EXPECT_NE(text.text.find("\nUnsaved work:\n\"work.pld\" with its unsaved changes was saved "
                             "as \"" +
                             copy + "\".\n"),
              std::string::npos)
        << text.text;
    // The crash page still opens; it is removed with the log.
    std::optional<test::StubBrowsers::Start> start;
    (void)test::WaitUntil([&] {
        start = browsers.startOf("x-www-browser");
        return start.has_value();
    });
    ASSERT_TRUE(start.has_value()) << "the crash page was not opened";
    if (start->firstArgument.starts_with("file:")) {
        std::remove(start->firstArgument.substr(5).c_str());
    }
    std::remove(log.c_str());
}

// The visible windows that xdotool's search `how` finds by `pattern`, by id.
std::vector<std::string> windowsFound(const std::string& how, const std::string& pattern) {
    const std::string list = test::CommandOutput("timeout 20 xdotool search --onlyvisible " + how +
                                                 " '" + pattern + "' 2>/dev/null");
    std::vector<std::string> ids;
    size_t start = 0;
    while (start < list.size()) {
        const size_t end = list.find('\n', start);
        const std::string id = list.substr(start, end - start);
        if (!id.empty()) {
            ids.push_back(id);
        }
        start = end == std::string::npos ? list.size() : end + 1;
    }
    return ids;
}

std::vector<std::string> windowsOfClass(const std::string& name) {
    return windowsFound("--classname", "^" + name + "$");
}

std::vector<std::string> windowsNamed(const std::string& name) {
    return windowsFound("--name", "^" + name + "$");
}

// A request to end (a session ending, a closed terminal, Ctrl+C, a shutdown) while a notebook
// has unsaved changes, also while a modal dialog waits: the program keeps the changes in a
// recovery copy beside the file, says so on standard error, and ends with the signal's number.
TEST(Program, AStopSignalKeepsTheUnsavedChangesInARecoveryCopy) {
    struct Case {
        int sig;
        bool inDialog;
    };
    const Case cases[] = {
        {SIGTERM, false}, {SIGHUP, false}, {SIGINT, false}, {SIGQUIT, false}, {SIGTERM, true},
    };
    const std::string original = "~v356 200\n~w40 40 400 300 0 0 0 0 ~A(x=2)~p0\n0 ~e\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.sig) + (c.inDialog ? " in the open dialog" : ""));
        const test::TempFolder folder("qv-stop-signal");
        folder.writeFile("work.pld", original);
        const test::TempFolder output("qv-stop-signal-errors");
        const std::string errors = output.path() + "/errors.txt";
        RunningProgram program({"-nosplash", folder.path() + "/work.pld"}, "", errors);
        const std::string window = test::WaitForWindow("--name", "work.pld");
        ASSERT_FALSE(window.empty()) << "the program did not start";
        // The open dialog shows only once the keys typed before it were handled: the edit is
        // made before the signal comes, however loaded the machine.
        typeInto(window, "y plus 1 Return ctrl+o");
        const std::string dialog = waitForWindow("fileselection_popup");
        ASSERT_FALSE(dialog.empty()) << "no open dialog";
        if (!c.inDialog) {
            typeInto(dialog, "Escape");
            ASSERT_TRUE(test::WaitUntil([] {
                return windowsOfClass("fileselection_popup").empty();
            })) << "the open dialog stayed";
        }
        ASSERT_EQ(kill(program.pid, c.sig), 0);
        const int status = program.waitExit(60);
        ASSERT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), c.sig);
        const std::string said = test::readWholeFile(errors).text;
        const std::string copy = folder.path() + "/work (recovered).pld";
        const test::FileText saved = test::readWholeFile(copy);
        ASSERT_TRUE(saved.ok) << "no recovery copy; standard error: " << said;
        EXPECT_NE(saved.text.find("~A(x=2)"), std::string::npos) << saved.text;
        EXPECT_NE(saved.text.find("y+1"), std::string::npos) << saved.text;
        struct stat info {};
        ASSERT_EQ(lstat(copy.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0600U);
        EXPECT_EQ(test::readWholeFile(folder.path() + "/work.pld").text, original);
        EXPECT_NE(said.find("The program was asked to end ("), std::string::npos) << said;
        EXPECT_NE(said.find(", signal " + std::to_string(c.sig) + ").\n"), std::string::npos)
            << said;
        EXPECT_NE(
            said.find("\"work.pld\" with its unsaved changes was saved as \"" + copy + "\".\n"),
            std::string::npos)
            << said;
    }
}

// Two copies of the program open one notebook: the second is told the file is locked and
// shows it untitled, so its Save asks where to put the notebook instead of saving over the
// first one's work.
TEST(Program, ASecondCopyGetsTheNotebookUntitledAndNeverSavesOverTheFirst) {
    const test::TempFolder folder("qv-two-copies");
    folder.writeFile("shared.pld", "~v356 200\n~w40 40 400 300 0 0 0 0 ~A(x=2)~p0\n0 ~e\n");
    const std::string path = folder.path() + "/shared.pld";
    RunningProgram first({"-nosplash", path});
    const std::string firstWindow = test::WaitForWindow("--name", "^shared.pld$");
    ASSERT_FALSE(firstWindow.empty()) << "the first copy did not start";
    RunningProgram second({"-nosplash", path});
    const std::string alert = waitForWindow("xErrorDialog_popup");
    ASSERT_FALSE(alert.empty()) << "the second copy was not told the file is locked";
    screenshot(alert, "second-copy-file-locked");
    typeInto(alert, "Return");
    std::string secondWindow;
    const auto until = std::chrono::steady_clock::now() + test::WAIT_BOUND;
    while (secondWindow.empty() && std::chrono::steady_clock::now() < until) {
        for (const std::string& id : windowsNamed("shared.pld")) {
            if (id != firstWindow) {
                secondWindow = id;
            }
        }
        std::this_thread::sleep_for(50ms);
    }
    ASSERT_FALSE(secondWindow.empty()) << "the second copy shows no notebook";
    typeInto(firstWindow, "a plus 1 Return ctrl+s");
    ASSERT_TRUE(fileComesToHold(path, "a+1")) << test::readWholeFile(path).text;
    typeInto(secondWindow, "b plus 2 Return ctrl+s");
    const std::string dialog = waitForWindow("fileselection_popup");
    ASSERT_FALSE(dialog.empty()) << "the second copy's Save did not ask where to save";
    screenshot(dialog, "second-copy-save-asks");
    // The dialog proposes the file's own path; replacing it is refused while the first copy
    // holds it.
    typeInto(dialog, "Return");
    const std::string replace = waitForWindow("xReplaceFileDialog_popup");
    ASSERT_FALSE(replace.empty()) << "no question about replacing the file";
    const Geometry box = geometryOf(replace);
    // The Replace button, at the dialog's lower right.
    const std::string click = "xdotool mousemove --window " + replace + " " +
                              std::to_string(box.width - 60) + " " +
                              std::to_string(box.height - 28) + " click 1";
    EXPECT_EQ(std::system(click.c_str()), 0) << click;
    const std::string refused = waitForWindow("xErrorDialog_popup");
    ASSERT_FALSE(refused.empty()) << "Save As onto the locked file was not refused";
    screenshot(refused, "second-copy-save-as-refused");
    typeInto(refused, "Return");
    // Read once the second copy has handled everything before: a write it made would be in
    // the file.
    ASSERT_TRUE(test::TypeHandled(secondWindow, "")) << "the second copy handles no keys";
    const std::string text = test::readWholeFile(path).text;
    EXPECT_NE(text.find("a+1"), std::string::npos) << text;
    EXPECT_EQ(text.find("b+2"), std::string::npos) << text;
}

} // namespace
} // namespace qv
