#include "support/running_program.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/command_output.h"
#include "support/question_windows.h"
#include "support/test_paths.h"
#include "support/wait_bound.h"
#include "support/x_clients.h"

namespace qv::test {

namespace {

// As long as a window may take to show: the server reads a closed connection as soon as it
// is scheduled again, however loaded the machine.
constexpr int WINDOWS_GONE_SECONDS = 20;

// Makes `folder` the working folder, one step at a time when it is too long to name at once.
bool ChangeFolder(const std::string& folder) {
    if (chdir(folder.c_str()) == 0) {
        return true;
    }
    if (errno != ENAMETOOLONG || folder.empty() || folder.front() != '/' || chdir("/") != 0) {
        return false;
    }
    size_t start = 1;
    while (start < folder.size()) {
        const size_t slash = std::min(folder.find('/', start), folder.size());
        const std::string step = folder.substr(start, slash - start);
        if (!step.empty() && chdir(step.c_str()) != 0) {
            return false;
        }
        start = slash + 1;
    }
    return true;
}

// In the child before the program starts: its standard error as `start` says.
bool DirectErrors(const ProgramStart& start) {
    if (start.errorsToClosedPipe) {
        std::array<int, 2> ends{};
        if (pipe(ends.data()) != 0 || dup2(ends[1], STDERR_FILENO) < 0) {
            return false;
        }
        close(ends[0]);
        close(ends[1]);
        return true;
    }
    if (start.errorsTo >= 0) {
        return dup2(start.errorsTo, STDERR_FILENO) >= 0;
    }
    if (start.errors.empty()) {
        return true;
    }
    const int fd = open(start.errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    return fd >= 0 && dup2(fd, STDERR_FILENO) >= 0;
}

} // namespace

RunningProgram::RunningProgram(const std::vector<std::string>& arguments, const std::string& folder)
    : RunningProgram(arguments, folder, "") {
}

RunningProgram::RunningProgram(const std::vector<std::string>& arguments, const std::string& folder,
                               const std::string& errors, const std::vector<int>& ignored)
    : RunningProgram(arguments, [&] {
        ProgramStart start;
        start.folder = folder;
        start.errors = errors;
        start.ignored = ignored;
        return start;
    }()) {
}

RunningProgram::RunningProgram(const std::vector<std::string>& arguments,
                               const ProgramStart& start) {
    const std::string program = qv::test::ProgramFolder() + "/quorvane";
    pid = fork();
    if (pid == 0) {
        if (!DirectErrors(start)) {
            _exit(125);
        }
        for (const int sig : start.ignored) {
            (void)signal(sig, SIG_IGN);
        }
        if (!start.folder.empty() && !ChangeFolder(start.folder)) {
            _exit(126);
        }
        const std::string& homeFolder = !start.home.empty()    ? start.home
                                        : start.folder.empty() ? home.path()
                                                               : start.folder;
        setenv("HOME", homeFolder.c_str(), 1);
        // The toolkit keeps memory for the life of the process.
        setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
        for (const auto& [name, value] : start.environment) {
            setenv(name.c_str(), value.c_str(), 1);
        }
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& a : arguments) {
            argv.push_back(const_cast<char*>(a.c_str()));
        }
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
}

RunningProgram::~RunningProgram() {
    if (pid > 0 && !ended) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        (void)WaitUntilServerDropsProcess(pid, WINDOWS_GONE_SECONDS);
    }
}

int RunningProgram::waitExit(int seconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < until) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            ended = true;
            // Its windows go only once the server has seen its connection close; until then
            // the next program's window is not the only one of its name.
            (void)WaitUntilServerDropsProcess(pid, WINDOWS_GONE_SECONDS);
            return status;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
}

std::string WaitForWindow(const std::string& how, const std::string& pattern) {
    // One search ends at once, finding nothing, when a window it looks at goes meanwhile (a
    // program's start-up makes and drops windows of its own): it is made again until the
    // time is up, not waited on once.
    const auto until = std::chrono::steady_clock::now() + WAIT_BOUND;
    for (;;) {
        const std::string found = CommandFirstLine("xdotool search --onlyvisible " + how + " '" +
                                                   pattern + "' 2>/dev/null");
        if (!found.empty() || std::chrono::steady_clock::now() >= until) {
            return found;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

void TypeInto(const std::string& window, const std::string& keys) {
    // A key typed at a question before anyone could have read it would press no button.
    EXPECT_TRUE(WaitUntilReadable(window)) << window;
    const std::string command = "xdotool windowfocus --sync " + window + " key " + keys;
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

bool TypeHandled(const std::string& window, const std::string& keys) {
    TypeInto(window, keys + " ctrl+o");
    const std::string dialog = WaitForWindow("--classname", "^fileselection_popup$");
    if (dialog.empty()) {
        return false;
    }
    TypeInto(dialog, "Escape");
    const auto until = std::chrono::steady_clock::now() + WAIT_BOUND;
    for (;;) {
        const std::string left = CommandFirstLine(
            "xdotool search --onlyvisible --classname '^fileselection_popup$' 2>/dev/null");
        if (left.empty()) {
            return true;
        }
        if (std::chrono::steady_clock::now() >= until) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

} // namespace qv::test
