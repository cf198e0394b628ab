#include "support/child_processes.h"

#include <chrono>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

namespace qv::test {
namespace {

// The parent of the process `pid` as /proc says it, or 0.
pid_t ParentOf(const std::string& pid) {
    std::ifstream stat("/proc/" + pid + "/stat");
    std::string line;
    std::getline(stat, line);
    // The name in parentheses may hold anything; the state and the parent follow the last.
    const size_t close = line.rfind(')');
    if (close == std::string::npos || close + 4 >= line.size()) {
        return 0;
    }
    return static_cast<pid_t>(std::strtol(line.c_str() + close + 4, nullptr, 10));
}

struct ClosesFolder {
    void operator()(DIR* folder) const { closedir(folder); }
};

// A child of `parent` other than `besides`, as /proc lists them now; 0 when none.
pid_t ChildOf(pid_t parent, pid_t besides) {
    const std::unique_ptr<DIR, ClosesFolder> proc(opendir("/proc"));
    while (const dirent* entry = proc != nullptr ? readdir(proc.get()) : nullptr) {
        const std::string name = entry->d_name;
        if (name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        const auto pid = static_cast<pid_t>(std::stol(name));
        if (pid != besides && ParentOf(name) == parent) {
            return pid;
        }
    }
    return 0;
}

} // namespace

pid_t WaitForChildOf(pid_t parent, int seconds, pid_t besides) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (;;) {
        const pid_t child = ChildOf(parent, besides);
        if (child != 0 || std::chrono::steady_clock::now() >= until) {
            return child;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

} // namespace qv::test
