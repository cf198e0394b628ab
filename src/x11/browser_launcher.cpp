#include "x11/browser_launcher.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>

#include "base/error_stack.h"
#include "base/string_resources.h"
#include "x11/alert.h"
#include "x11/app_dialogs.h"
#include "x11/font_table.h"
#include "x11/window.h"

namespace qv {
namespace {

// Tried in this order, each through the search path.
constexpr std::array<const char*, 6> BROWSERS{"x-www-browser", "htmlview", "firefox",
                                              "netscape",      "mozilla",  "konqueror"};

constexpr int32_t STAND_BY_STRING = 65537;
constexpr int32_t BROWSER_STARTING_STRING = 65538;
// The notice's frames lie this far inside each other and around the text.
constexpr int32_t NOTICE_INSET = 5;
constexpr int32_t NOTICE_MARGIN = 20;
// The address shown when no browser starts keeps at most this many characters.
constexpr size_t SHOWN_ADDRESS_MAX = 254;

// Runs in the browser's own process: only exec, write and _exit, nothing that touches the
// program's state (its display connection above all). On failure the error number goes to
// the program through `report`.
[[noreturn]] void execBrowser(const char* address, int report) noexcept {
    // A launch from the crash handler would otherwise hand the browser a blocked signal.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    int result = 0;
    for (const char* browser : BROWSERS) {
        std::array<char*, 3> argv{const_cast<char*>(browser), const_cast<char*>(address), nullptr};
        result = execvp(browser, argv.data());
    }
    const int error = errno;
    std::printf("the exec returned... %d with errno %d\n", result, error);
    std::fflush(stdout);
    // Nothing more can be done if the report is lost: the parent then sees no error code.
    const ssize_t reported = write(report, &error, sizeof error);
    (void)reported;
    _exit(1);
}

// Draws the "starting the browser" notice in the front window.
void showNotice(oWindow& window) {
    const int32_t font = xStdFontIndex('d');
    const char* first = xGetResString(BROWSER_STARTING_STRING);
    const char* second = xGetResString(STAND_BY_STRING);
    oZone metrics;
    const int32_t ascent = window.measureString("Xg", font, metrics);
    const int32_t lineHeight = metrics.bottom - metrics.top;
    const int32_t textWidth =
        std::max(window.stringWidth(first, font), window.stringWidth(second, font));
    oZone box = xBrowserNoticeBox(window.bounds, lineHeight, textWidth);
    window.eraseZone(box);
    window.frameZone(box, 1, nullptr, LineStyle::DASH_SOLID, TransferMode::TM_COPY);
    oZoneInset(box, NOTICE_INSET, NOTICE_INSET);
    window.frameZone(box, 1, nullptr, LineStyle::DASH_SOLID, TransferMode::TM_COPY);
    const int32_t x = box.left + NOTICE_INSET;
    const int32_t y = box.top + ascent + NOTICE_INSET;
    window.drawString(first, font, x, y);
    window.drawString(second, font, x, y + lineHeight);
}

} // namespace

oZone xBrowserNoticeBox(const oZone& window, int32_t lineHeight, int32_t textWidth) {
    const int32_t freeWidth = window.right - window.left - textWidth - NOTICE_MARGIN;
    const int32_t freeHeight = window.bottom - window.top - 2 * lineHeight - NOTICE_MARGIN;
    oZone box;
    box.left = window.left + freeWidth / 2;
    box.right = window.right - freeWidth / 2;
    box.top = window.top + freeHeight / 3;
    box.bottom = window.bottom - 2 * freeHeight / 3;
    return box;
}

int xStartBrowser(const char* address) {
    const char* argument = address != nullptr ? address : "";
    std::array<int, 2> report{-1, -1};
    if (pipe2(report.data(), O_CLOEXEC) != 0) {
        return errno;
    }
    // Double fork: the intermediate process ends at once and is reaped here, the browser is
    // left to init, so no zombie stays behind and SIGCHLD keeps its default handling.
    const pid_t child = fork();
    if (child == 0) {
        close(report[0]);
        const pid_t browser = fork();
        if (browser == 0) {
            execBrowser(argument, report[1]);
        }
        if (browser < 0) {
            // No process for the browser: reported like a failed exec, never as a start.
            const int error = errno;
            const ssize_t reported = write(report[1], &error, sizeof error);
            (void)reported;
        }
        _exit(0);
    }
    close(report[1]);
    int error = child < 0 ? errno : 0;
    if (child > 0) {
        while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
        }
        // End of file: the browser's exec closed the pipe. An error number: none started.
        ssize_t got = 0;
        do {
            got = read(report[0], &error, sizeof error);
        } while (got < 0 && errno == EINTR);
        if (got != static_cast<ssize_t>(sizeof error)) {
            error = 0;
        }
    }
    close(report[0]);
    return error;
}

int32_t xLaunchBrowser(const char* address) {
    if (_frontWindow != nullptr && _frontWindow->nativePort != nullptr) {
        showNotice(*_frontWindow);
    }
    const int error = xStartBrowser(address);
    if (error != 0) {
        // The exec's error names no file: its file messages would mislead, and the dialog
        // that follows tells what to do.
        (void)xErrorAlertText(INTERNAL_ERROR_TEXT);
        WebSurfErrorRecord record;
        const std::string shown =
            std::string(address != nullptr ? address : "").substr(0, SHOWN_ADDRESS_MAX);
        std::memcpy(record.url, shown.c_str(), shown.size() + 1);
        (void)RunWebSurfErrorDialog(&record);
    }
    return 0;
}

void xOpenFileURL(const char* path) {
    (void)xLaunchBrowser(xFileURL(path).c_str());
}

std::string xFileURL(const char* path) {
    // A folder may be named with the characters that end a path in an address or start an
    // escape; written as they are, the browser would open another file.
    constexpr std::string_view ESCAPED = "%#?";
    constexpr const char* HEX_DIGITS = "0123456789ABCDEF";
    constexpr unsigned HIGH_NIBBLE_SHIFT = 4;
    constexpr unsigned NIBBLE = 0xF;
    std::string address = "file:";
    for (const char* c = path != nullptr ? path : ""; *c != '\0'; ++c) {
        const bool escape = ESCAPED.find(*c) != std::string_view::npos;
        const size_t length = escape ? 3 : 1;
        if (address.size() + length > FILE_URL_MAX) {
            break; // never a cut escape
        }
        if (escape) {
            const auto byte = static_cast<unsigned char>(*c);
            address += '%';
            address += HEX_DIGITS[byte >> HIGH_NIBBLE_SHIFT];
            address += HEX_DIGITS[byte & NIBBLE];
        } else {
            address += *c;
        }
    }
    return address;
}

} // namespace qv
