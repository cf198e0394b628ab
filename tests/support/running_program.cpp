#include "support/running_program.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "support/command_output.h"
#include "support/test_paths.h"

namespace qv::test {

RunningProgram::RunningProgram(const std::vector<std::string>& arguments, const std::string& folder)
    : RunningProgram(arguments, folder, "") {
}

RunningProgram::RunningProgram(const std::vector<std::string>& arguments, const std::string& folder,
                               const std::string& errors, const std::vector<int>& ignored) {
    const std::string program = qv::test::ProgramFolder() + "/quorvane";
    pid = fork();
    if (pid == 0) {
        if (!errors.empty()) {
            const int fd = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            if (fd < 0 || dup2(fd, STDERR_FILENO) < 0) {
                _exit(125);
            }
        }
        for (const int sig : ignored) {
            (void)signal(sig, SIG_IGN);
        }
        if (!folder.empty() && chdir(folder.c_str()) != 0) {
            _exit(126);
        }
        setenv("HOME", folder.empty() ? home.path().c_str() : folder.c_str(), 1);
        // The toolkit keeps memory for the life of the process.
        setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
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
    }
}

int RunningProgram::waitExit(int seconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < until) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            ended = true;
            return status;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
}

std::string WaitForWindow(const std::string& how, const std::string& pattern) {
    return CommandFirstLine("timeout 20 xdotool search --sync --onlyvisible " + how + " '" +
                            pattern + "' 2>/dev/null");
}

} // namespace qv::test
