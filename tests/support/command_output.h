#pragma once

// What an outside command prints, for tests that start programs and read their answers.

#include <array>
#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace qv::test {

// The first line of a command's output, without its line end; empty when it cannot run.
inline std::string CommandFirstLine(const std::string& command) {
    std::string line;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return line;
    }
    char buffer[256] = {};
    if (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
        line = buffer;
    }
    pclose(pipe);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
        line.pop_back();
    }
    return line;
}

// All a command prints; empty when it cannot run.
inline std::string CommandOutput(const std::string& command) {
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return output;
    }
    std::array<char, 256> buffer{};
    size_t got = 0;
    while ((got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) {
        output.append(buffer.data(), got);
    }
    pclose(pipe);
    return output;
}

// A run of this test executable's own cases matching `filter` (disabled ones included), in a
// process of its own started with `environment` (VAR=value words) before it.
struct OwnCasesRun {
    bool exited = false;
    int status = -1;
    std::string output;
};
inline OwnCasesRun RunOwnCases(const std::string& environment, const std::string& filter) {
    OwnCasesRun run;
    std::string exe(4096, '\0');
    const ssize_t length = readlink("/proc/self/exe", exe.data(), exe.size() - 1);
    if (length <= 0) {
        return run;
    }
    exe.resize(static_cast<size_t>(length));
    const std::string command = environment + " '" + exe +
                                "' --gtest_also_run_disabled_tests --gtest_filter=" + filter +
                                " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return run;
    }
    std::array<char, 512> piece{};
    while (std::fgets(piece.data(), static_cast<int>(piece.size()), pipe) != nullptr) {
        run.output += piece.data();
    }
    const int status = pclose(pipe);
    run.exited = WIFEXITED(status);
    run.status = run.exited ? WEXITSTATUS(status) : -1;
    return run;
}

} // namespace qv::test
