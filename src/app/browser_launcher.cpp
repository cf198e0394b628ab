#include "app/browser_launcher.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace qv {
namespace {

// Tried in this order, each through the search path.
constexpr std::array<const char*, 6> BROWSERS{"x-www-browser", "htmlview", "firefox",
                                              "netscape",      "mozilla",  "konqueror"};

// Runs in the browser's own process: only exec and _exit, nothing that touches the
// program's state (its display connection above all).
[[noreturn]] void execBrowser(const char* address) noexcept {
    // A launch from the crash handler would otherwise hand the browser a blocked signal.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    for (const char* browser : BROWSERS) {
        std::array<char*, 3> argv{const_cast<char*>(browser), const_cast<char*>(address), nullptr};
        execvp(browser, argv.data());
    }
    _exit(1);
}

} // namespace

// TODO(browser): the "starting" notice in the front window, and the alert and dialog shown
// when no browser starts, are not built yet; until then a failed launch goes unnoticed.
int32_t xLaunchBrowser(const char* address) {
    const char* argument = address != nullptr ? address : "";
    // Double fork: the intermediate process ends at once and is reaped here, the browser is
    // left to init, so no zombie stays behind and SIGCHLD keeps its default handling.
    const pid_t child = fork();
    if (child == 0) {
        if (fork() == 0) {
            execBrowser(argument);
        }
        _exit(0);
    }
    if (child > 0) {
        while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    return 0;
}

void xOpenFileURL(const char* path) {
    std::string address = "file:";
    address += path != nullptr ? path : "";
    if (address.size() > FILE_URL_MAX) {
        address.resize(FILE_URL_MAX);
    }
    (void)xLaunchBrowser(address.c_str());
}

} // namespace qv
