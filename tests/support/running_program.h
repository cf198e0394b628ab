#pragma once

// The program built beside the tests, run as a process of its own for the tests of what only
// a whole program shows: start-up, its own windows, printing.

#include <string>
#include <sys/types.h>
#include <vector>

#include "support/temp_folder.h"

namespace qv::test {

// The program started with `arguments` and HOME in a fresh folder, or, with `folder`, started
// in that folder (where an untitled notebook is saved) with HOME there too; killed when the
// object goes unless it has ended.
class RunningProgram {
public:
    explicit RunningProgram(const std::vector<std::string>& arguments,
                            const std::string& folder = "");
    // The same, with the program's standard error written to the file `errors` (unless
    // empty), started with the signals `ignored` ignored, as nohup or a script's background
    // job starts it.
    RunningProgram(const std::vector<std::string>& arguments, const std::string& folder,
                   const std::string& errors, const std::vector<int>& ignored = {});
    ~RunningProgram();
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;
    RunningProgram(RunningProgram&&) = delete;
    RunningProgram& operator=(RunningProgram&&) = delete;

    // The wait status once the program ended, or -1 after `seconds`.
    int waitExit(int seconds);

    pid_t pid = -1;

private:
    TempFolder home{"qv-home"};
    bool ended = false;
};

// The id of a visible window that xdotool's search `how` ("--name", "--classname") finds by
// `pattern`, waiting up to 20 s; empty when none appears.
[[nodiscard]] std::string WaitForWindow(const std::string& how, const std::string& pattern);

} // namespace qv::test
