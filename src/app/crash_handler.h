#pragma once

// The crash handler. On SIGSEGV, SIGBUS, SIGILL, SIGFPE or SIGABRT the program writes a
// crash log with a backtrace to /tmp/QVCrash-XXXXXX.cr; a process of its own writes a
// recovery copy of each notebook with unsaved changes (as when the display is lost) and adds
// the list of copies to the log; then the program ends with the signal number as its exit
// status, and a separate process reads the log back, writes the crash page and opens it in
// the browser.

#include <array>
#include <csignal>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/crash_report.h"

namespace qv {

// The signals reported, in the order their handlers are installed.
constexpr std::array<int, 5> CRASH_SIGNALS{SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
// The backtrace holds at most this many return addresses.
constexpr int CRASH_BACKTRACE_FRAMES = 100;
// The crashed program waits this long at most for the process that writes the recovery
// copies of its changed notebooks, then stops it.
constexpr int CRASH_RECOVERY_SECONDS = 60;
// The process that writes the page gives up after this long (a crash inside the allocator
// can leave it unable to allocate).
constexpr unsigned CRASH_PAGE_TIME_LIMIT_SECONDS = 60;

// When the platform information is gathered: at once, or once the program's first window is
// up (it runs outside commands, which would hold the first window back).
enum class PlatformInfoTime : uint8_t { NOW, AFTER_START };

// Empties the five texts, installs the handler for the crash signals, gathers the platform
// information (or leaves it for xGatherPendingPlatformInfo) and keeps the program folder.
// The context must outlive the program's run.
void xInitCrashReporter(CrashReportContext& context, const std::string& programFolder,
                        PlatformInfoTime when = PlatformInfoTime::NOW);
// Starts gathering, on a thread of its own, the platform information xInitCrashReporter left
// for later, and puts it into the context on a later call once it is done; called on every
// timer turn. Calls after that do nothing.
void xGatherPendingPlatformInfo();
// Whether the platform information left for later is not in the context yet.
[[nodiscard]] bool xPlatformInfoGathering() noexcept;
// Installs the crash handler for CRASH_SIGNALS.
void xInstallCrashSignals();
// Writes `text` as a crash log of its own (an end that is not a signal, such as the display
// lost) and answers its path; empty when no log could be made.
std::string xWriteCrashNote(std::string_view text);

} // namespace qv
