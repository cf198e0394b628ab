#include "app/crash_handler.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <ctime>
#include <execinfo.h>
#include <fcntl.h>
#include <memory>
#include <pthread.h>
#include <string_view>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

#include "base/assert_log.h"
#include "display/recovery_copies.h"
#include "framework/file_access.h"
#include "x11/browser_launcher.h"
#include "x11/process_services.h"

namespace qv {
namespace {

// Everything the handler uses is prepared here beforehand: inside the signal it only calls
// async-signal-safe functions (sigaction, open, write, close, _Fork, waitpid, kill,
// clock_gettime, nanosleep, _exit) and backtrace, which is loaded before any crash. Whatever
// needs more (the recovery copies, the crash page) runs in a process of its own, which a
// fault or a lock left held by the crash can only stop, bounded in time.

CrashReportContext* activeContext = nullptr;
// Set while the platform information waits for the end of start-up.
bool platformInfoPending = false;

// The platform information gathered on a thread of its own (its three commands take
// milliseconds the interface should not wait for), handed to the context on the interface's
// thread once done.
struct PlatformInfoWork {
    std::string text;
    std::atomic<bool> done{false};
};
std::shared_ptr<PlatformInfoWork> platformInfoWork;

constexpr char LOG_TEMPLATE[] = "/tmp/QVCrash-XXXXXX.cr";
constexpr size_t LOG_UNIQUE_START = sizeof("/tmp/QVCrash-") - 1;
constexpr size_t LOG_UNIQUE_LENGTH = 6;
constexpr int LOG_NAME_ATTEMPTS = 100;
constexpr std::string_view NAME_LETTERS =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

constexpr std::string_view SEGV_LINE = "Fatal Error: Segment Violation:\n";
constexpr std::string_view ABORT_LINE = "Program Terminating.\n";
constexpr std::string_view SIGNAL_LINE = "Signal Intercepted: ";
constexpr std::string_view RECOVERY_HEADING = "\nUnsaved work:\n";
// The stack of the thread that writes the recovery copies: room for the recursion guard's
// allowance, twice over for the sanitizers' larger frames.
constexpr size_t RECOVERY_STACK_BYTES = size_t{16} << 20;

std::array<char, sizeof(LOG_TEMPLATE)> logPath{};
std::array<void*, CRASH_BACKTRACE_FRAMES> frames{};

// A stack of its own lets the handler run after a stack overflow.
constexpr size_t CRASH_STACK_SIZE = size_t{64} * 1024;
alignas(16) std::array<char, CRASH_STACK_SIZE> crashStack{};

void writeAll(int fd, std::string_view text) noexcept {
    (void)oWriteAll(fd, text);
}

void writeNumber(int fd, int number) noexcept {
    // Crash reports give numbers in decimal.
    constexpr int REPORT_NUMBER_RADIX = 10;
    std::array<char, 16> digits{};
    size_t at = digits.size();
    unsigned value =
        number < 0 ? 0U - static_cast<unsigned>(number) : static_cast<unsigned>(number);
    do {
        digits[--at] = static_cast<char>('0' + value % REPORT_NUMBER_RADIX);
        value /= REPORT_NUMBER_RADIX;
    } while (value != 0 && at > 1);
    if (number < 0) {
        digits[--at] = '-';
    }
    writeAll(fd, std::string_view(digits.data() + at, digits.size() - at));
}

// What mkstemps does, with only calls that are safe inside a signal.
int openCrashLog() noexcept {
    // A 64-bit linear congruential generator seeded from the clock and the process id.
    constexpr uint64_t MULTIPLIER = 6364136223846793005U;
    constexpr unsigned SECONDS_SHIFT = 20;
    constexpr unsigned PID_SHIFT = 40;
    constexpr unsigned HIGH_BITS = 33;
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    uint64_t seed = static_cast<uint64_t>(now.tv_nsec) ^
                    (static_cast<uint64_t>(now.tv_sec) << SECONDS_SHIFT) ^
                    (static_cast<uint64_t>(getpid()) << PID_SHIFT);
    for (int attempt = 0; attempt < LOG_NAME_ATTEMPTS; ++attempt) {
        for (size_t i = 0; i < sizeof(LOG_TEMPLATE); ++i) {
            logPath[i] = LOG_TEMPLATE[i];
        }
        for (size_t i = 0; i < LOG_UNIQUE_LENGTH; ++i) {
            seed = seed * MULTIPLIER + 1;
            logPath[LOG_UNIQUE_START + i] = NAME_LETTERS[(seed >> HIGH_BITS) % NAME_LETTERS.size()];
        }
        const int fd =
            open(logPath.data(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    return -1;
}

void writeCrashLog(int fd, int sig) noexcept {
    if (sig == SIGSEGV) {
        writeAll(fd, SEGV_LINE);
    } else if (sig == SIGABRT) {
        writeAll(fd, ABORT_LINE);
    } else {
        writeAll(fd, SIGNAL_LINE);
        writeNumber(fd, sig);
        writeAll(fd, "\n");
    }
    const int count = backtrace(frames.data(), CRASH_BACKTRACE_FRAMES);
    backtrace_symbols_fd(frames.data(), count, fd);
}

void unblockSignals() noexcept {
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
}

// Runs in a fresh process after the crash, so it may allocate and read files; a fault here
// ends only this process (the crash signals already exit).
[[noreturn]] void writePageAndOpen() noexcept {
    unblockSignals();
    signal(SIGALRM, SIG_DFL);
    alarm(CRASH_PAGE_TIME_LIMIT_SECONDS);
    try {
        CrashReportContext& context = *activeContext;
        (void)xReadTextFile(logPath.data(), context.crashReport);
        context.loggedInfo = xLoggedInfo();
        // Quietly: this process shares the program's display connection, so it must not
        // draw or show dialogs.
        if (xWriteCrashReport(context) == 1) {
            (void)xStartBrowser(xFileURL(context.reportPath.c_str()).c_str());
        }
    } catch (...) {
        // Nothing is left to report to: the page is simply not made.
        _exit(1);
    }
    _exit(0);
}

[[noreturn]] void exitWithSignal(int sig) noexcept {
    _exit(sig);
}

void recoveryWork(int logFd) noexcept {
    try {
        const std::vector<RecoveryOutcome> outcomes = SaveRecoveryCopies();
        if (!outcomes.empty()) {
            writeAll(logFd, RECOVERY_HEADING);
            writeAll(logFd, RecoveryLines(outcomes));
        }
    } catch (...) {
        // The copies that were written are written; the log simply does not list them.
    }
}

void* recoveryThread(void* logFd) noexcept {
    // This stack is new: the recursion guard measures from here.
    xRestartStackDepth();
    recoveryWork(*static_cast<int*>(logFd));
    return nullptr;
}

// Runs in a fresh copy of the crashed program: the notebooks' rows are there as they were,
// and the same writer as for a lost display copies each changed one. The list of copies goes
// to the end of the crash log, so the crash page shows it too. The work runs on a thread with
// a stack of its own, since the signal's stack is small and far from the one the recursion
// guard knows. A fault here ends only this process (the crash signals already exit).
[[noreturn]] void writeRecoveryCopies(int logFd) noexcept {
    unblockSignals();
    pthread_attr_t attributes;
    pthread_t worker{};
    if (pthread_attr_init(&attributes) == 0 &&
        pthread_attr_setstacksize(&attributes, RECOVERY_STACK_BYTES) == 0 &&
        pthread_create(&worker, &attributes, recoveryThread, &logFd) == 0) {
        pthread_join(worker, nullptr);
    }
    _exit(0);
}

// Waits for `child` at most `seconds`, then stops it.
void waitBounded(pid_t child, int seconds) noexcept {
    constexpr long POLL_NS = 10'000'000;
    timespec start{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;) {
        const pid_t done = waitpid(child, nullptr, WNOHANG);
        if (done == child || (done < 0 && errno != EINTR)) {
            return;
        }
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        if (now.tv_sec - start.tv_sec >= seconds) {
            kill(child, SIGKILL);
            while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
            }
            return;
        }
        timespec pause{0, POLL_NS};
        nanosleep(&pause, nullptr);
    }
}

void crashHandler(int sig) noexcept {
    // A fault while reporting ends the program at once.
    struct sigaction quit {};
    quit.sa_handler = exitWithSignal;
    sigemptyset(&quit.sa_mask);
    for (const int s : CRASH_SIGNALS) {
        sigaction(s, &quit, nullptr);
    }
    const int fd = openCrashLog();
    if (fd >= 0) {
        writeCrashLog(fd, sig);
    }
    // A writer of recovery copies that crashes leaves the copies to the process it serves.
    if (!RecoveryCopiesUnderWay()) {
        const pid_t writer = _Fork();
        if (writer == 0) {
            writeRecoveryCopies(fd);
        }
        if (writer > 0) {
            waitBounded(writer, CRASH_RECOVERY_SECONDS);
        }
    }
    if (fd >= 0) {
        close(fd);
        if (activeContext != nullptr && _Fork() == 0) {
            writePageAndOpen();
        }
    }
    _exit(sig);
}

void installCrashStack() noexcept {
    stack_t current{};
    if (sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE) == 0) {
        return; // one is in place already (the sanitizers install their own)
    }
    stack_t mine{};
    mine.ss_sp = crashStack.data();
    mine.ss_size = crashStack.size();
    sigaltstack(&mine, nullptr);
}

} // namespace

std::string xWriteCrashNote(std::string_view text) {
    const int fd = openCrashLog();
    if (fd < 0) {
        return {};
    }
    writeAll(fd, text);
    close(fd);
    return std::string(logPath.data());
}

void xInstallCrashSignals() {
    // backtrace loads its unwinder on first use, which would allocate inside the signal.
    (void)backtrace(frames.data(), 1);
    installCrashStack();
    struct sigaction action {};
    action.sa_handler = crashHandler;
    action.sa_flags = SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (const int s : CRASH_SIGNALS) {
        sigaction(s, &action, nullptr);
    }
}

void xInitCrashReporter(CrashReportContext& context, const std::string& programFolder,
                        PlatformInfoTime when) {
    context.productVersion.clear();
    context.crashReport.clear();
    context.platformInfo.clear();
    context.dumpfileInfo.clear();
    context.loggedInfo.clear();
    context.programFolder = programFolder;
    activeContext = &context;
    xInstallCrashSignals();
    platformInfoPending = when == PlatformInfoTime::AFTER_START;
    if (!platformInfoPending) {
        xGatherPlatformInfo(context.platformInfo);
    }
}

void xGatherPendingPlatformInfo() {
    if (platformInfoPending && activeContext != nullptr) {
        platformInfoPending = false;
        auto work = std::make_shared<PlatformInfoWork>();
        try {
            std::thread([work]() noexcept {
                try {
                    xGatherPlatformInfo(work->text);
                } catch (...) {
                    work->text.clear();
                }
                work->done.store(true, std::memory_order_release);
            }).detach();
            platformInfoWork = std::move(work);
        } catch (const std::system_error&) {
            // No thread to be had: gathered here, as it always was.
            xGatherPlatformInfo(activeContext->platformInfo);
        }
    }
    if (platformInfoWork != nullptr && activeContext != nullptr &&
        platformInfoWork->done.load(std::memory_order_acquire)) {
        activeContext->platformInfo = std::move(platformInfoWork->text);
        platformInfoWork.reset();
    }
}

bool xPlatformInfoGathering() noexcept {
    return platformInfoPending || platformInfoWork != nullptr;
}

} // namespace qv
