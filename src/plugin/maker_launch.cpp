#include "plugin/maker_launch.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/assert_log.h"
#include "base/string_resources.h"
#include "display/file_view.h"
#include "gen/rids.h"
#include "plugin/instance.h"
#include "x11/help.h"
#include "x11/window.h"

namespace qv {
namespace {

// Runs in the grandchild after fork: only async-signal-safe calls, and _exit so that no
// destructor or exit handler touches state shared with the program (its X connection).
[[noreturn]] void execOrReport(const char* program, const char* path, int report) noexcept {
    execlp(program, program, path, static_cast<char*>(nullptr));
    const int32_t marker = XN_EXEC_FAILED_MARKER;
    std::array<unsigned char, sizeof marker> bytes{};
    std::memcpy(bytes.data(), &marker, sizeof marker);
    const ssize_t written = write(report, bytes.data(), bytes.size());
    (void)written;
    _exit(127);
}

} // namespace

bool xnLaunchWithExecCheck(const char* program, const std::string& path) {
    std::array<int, 2> report{-1, -1};
    if (pipe2(report.data(), O_CLOEXEC) != 0) {
        return false;
    }
    // Double fork: the middle process ends at once and is reaped here; the program itself is
    // left to init, so nothing stays behind as a zombie.
    const pid_t child = fork();
    if (child == 0) {
        close(report[0]);
        const pid_t launched = fork();
        if (launched == 0) {
            execOrReport(program, path.c_str(), report[1]);
        }
        if (launched < 0) {
            const int32_t marker = XN_EXEC_FAILED_MARKER;
            const ssize_t written = write(report[1], &marker, sizeof marker);
            (void)written;
        }
        _exit(0);
    }
    close(report[1]);
    if (child < 0) {
        close(report[0]);
        return false;
    }
    while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
    // End of file: the exec closed the write end. Exactly the marker: it did not start.
    std::array<unsigned char, sizeof(int32_t)> got{};
    size_t have = 0;
    while (have < got.size()) {
        const ssize_t n = read(report[0], got.data() + have, got.size() - have);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        have += static_cast<size_t>(n);
    }
    close(report[0]);
    int32_t marker = 0;
    std::memcpy(&marker, got.data(), sizeof marker);
    return !(have == got.size() && marker == XN_EXEC_FAILED_MARKER);
}

bool xnLaunchMaker() {
    FileView* view = _frontFileView;
    if (view == nullptr) {
        return false;
    }
    auto* window = dynamic_cast<oWindow*>(view->parent);
    auto& instances = xnWinInstanceMap();
    const auto found = instances.find(window);
    if (found == instances.end()) {
        xAssertFailed(__FILE__, __LINE__, "ps != _WinInstanceMap.end()");
        return false;
    }
    const xnInstance& instance = *found->second;
    if (!instance.streamData.has_value()) {
        return false;
    }
    return xnLaunchWithExecCheck(XN_MAKER_PROGRAM, *instance.streamData);
}

void OpenInMaker() {
    if (!xnLaunchMaker()) {
        (void)xHelpDialogOpen(xGetResString(rid_WanaBuyString), "getmaker");
    }
}

} // namespace qv
