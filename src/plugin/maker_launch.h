#pragma once

// Opening the notebook of an embedded view in the authoring program "zoveviz", which runs
// apart from this one.

#include <cstdint>
#include <string>

namespace qv {

// What the child writes when the exec of the program returned: 1239860 in the machine's
// byte order.
constexpr int32_t XN_EXEC_FAILED_MARKER = 0x12EB34;
constexpr const char* XN_MAKER_PROGRAM = "zoveviz";

// Starts `program` through the search path with `path` as its one argument, in a process
// the program never waits for (no zombie is left). False only when it certainly did not
// start: no pipe, no process, or the exec returned.
[[nodiscard]] bool xnLaunchWithExecCheck(const char* program, const std::string& path);

// The authoring program for the downloaded file behind the front file view; false when
// there is no such view or file, or the program did not start.
[[nodiscard]] bool xnLaunchMaker();

// The command: when the program does not start, message 66107 offers the page telling where
// to get it (help topic "getmaker").
void OpenInMaker();

} // namespace qv
