#pragma once

// What an outside command prints, for tests that start programs and read their answers.

#include <cstdio>
#include <string>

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

} // namespace qv::test
