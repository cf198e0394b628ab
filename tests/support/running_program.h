#pragma once

// The program built beside the tests, run as a process of its own for the tests of what only
// a whole program shows: start-up, its own windows, printing.

#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

#include "support/temp_folder.h"

namespace qv::test {

// How the program is started.
struct ProgramStart {
    // The working folder (where an untitled notebook is saved), however deep; with HOME
    // there too unless `home` says otherwise. Empty: the test's own, with HOME in a fresh
    // folder.
    std::string folder;
    // HOME, when not the folder's.
    std::string home;
    // The file standard error is written to, unless empty.
    std::string errors;
    // Standard error a pipe whose reading end is closed (a pager quit, a log gone).
    bool errorsToClosedPipe = false;
    // Standard error the descriptor the test holds (a pipe, a terminal), unless -1.
    int errorsTo = -1;
    // Signals the program is started with ignored, as nohup or a script's background job
    // starts it.
    std::vector<int> ignored;
    // Variables set in its environment.
    std::vector<std::pair<std::string, std::string>> environment;
};

// The program started with `arguments` and HOME in a fresh folder, or, with `folder`, started
// in that folder (where an untitled notebook is saved) with HOME there too; killed when the
// object goes unless it has ended.
class RunningProgram {
public:
    explicit RunningProgram(const std::vector<std::string>& arguments,
                            const std::string& folder = "");
    // The same, with the program's standard error written to the file `errors` (unless
    // empty), started with the signals `ignored` ignored.
    RunningProgram(const std::vector<std::string>& arguments, const std::string& folder,
                   const std::string& errors, const std::vector<int>& ignored = {});
    RunningProgram(const std::vector<std::string>& arguments, const ProgramStart& start);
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
// `pattern`, waiting up to the bound of every wait; empty when none appears.
[[nodiscard]] std::string WaitForWindow(const std::string& how, const std::string& pattern);

// Types `keys` (xdotool key names) into the window.
void TypeInto(const std::string& window, const std::string& keys);

// Types `keys` into a notebook's window and returns once the program has handled them: the
// open dialog, asked for behind them, shows only once the keys before it were handled; it
// is then closed again. False when the dialog never showed or stayed.
[[nodiscard]] bool TypeHandled(const std::string& window, const std::string& keys);

} // namespace qv::test
