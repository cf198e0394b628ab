// Measures how long plug-in mode takes to show a notebook: the time from the host's 'n'
// message (the downloaded file is ready) to the embedded view showing the notebook's rows.
// Usage: plugin_first_draw PROGRAM NOTEBOOK. Prints the milliseconds on standard output and
// exits 1 when nothing was drawn within 20 s, 2 without a display.
//
// It plays the browser's host: one window per instance, the program started with a pipe. A
// first instance shows an expression, which needs no file; once its view is in its window
// the program is up, and the clock starts with the second instance's 'n'. The expression is
// the notebook's first comment, as a page would carry it. The view counts as drawn when the
// top left of its window, below the header bar, shows dark pixels.

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "host_protocol.h"

namespace {

using qv::host::attributes;
using qv::host::hasChild;
using qv::host::makeHostWindow;
using qv::host::message;
using qv::host::startProgram;
using qv::host::text;
using qv::host::windowInfo;
using qv::host::writeAll;
using Clock = std::chrono::steady_clock;

// Below the header bar of an embedded notebook.
constexpr int CONTENT_TOP = 16;
// Where the first rows of a notebook are drawn: the top left of the view, clear of the scroll
// bars, whose dark parts are not the notebook. A small grab also keeps the host's polling from
// taking the time it measures: host, program and server share one core.
constexpr int ROWS_WIDTH = 300;
constexpr int ROWS_HEIGHT = 120;
constexpr int DARK_SUM = 3 * 64;
constexpr int LIMIT_SECONDS = 20;

bool showsInk(Display* display, Window window) {
    XImage* image =
        XGetImage(display, window, 0, CONTENT_TOP, ROWS_WIDTH, ROWS_HEIGHT, AllPlanes, ZPixmap);
    if (image == nullptr) {
        return false;
    }
    bool ink = false;
    for (int y = 0; y < ROWS_HEIGHT && !ink; y += 2) {
        for (int x = 0; x < ROWS_WIDTH && !ink; ++x) {
            const unsigned long p = XGetPixel(image, x, y);
            ink = ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) < DARK_SUM;
        }
    }
    XDestroyImage(image);
    return ink;
}

template <typename Test>
bool waitFor(Test test, Clock::time_point limit) {
    while (Clock::now() < limit) {
        if (test()) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// The expression code of the notebook's first comment; empty when it has none.
std::string expressionOf(const char* notebook) {
    std::ifstream in(notebook, std::ios::binary);
    const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t start = file.find("]|Expr|[");
    const size_t end = file.find("]|[", start == std::string::npos ? 0 : start + 8);
    if (start == std::string::npos || end == std::string::npos) {
        return {};
    }
    return file.substr(start, end + 3 - start);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s PROGRAM NOTEBOOK\n", argv[0]);
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "plugin_first_draw: no display\n");
        return 2;
    }
    const std::string expression = expressionOf(argv[2]);
    if (expression.empty()) {
        std::fprintf(stderr, "plugin_first_draw: %s holds no comment\n", argv[2]);
        return 2;
    }
    signal(SIGPIPE, SIG_IGN);
    const Window first = makeHostWindow(display, 0);
    const Window second = makeHostWindow(display, 1);
    int pipeEnd = -1;
    const pid_t child = startProgram(argv[1], pipeEnd);
    if (child < 0) {
        return 2;
    }
    const auto limit = Clock::now() + std::chrono::seconds(LIMIT_SECONDS);
    // Named attribute lists: GCC's -O2 flow analysis takes braced temporaries of strings
    // here for ones that may be read uninitialised.
    std::vector<qv::host::Attribute> exprTag(1);
    exprTag[0] = {"exprcode", expression};
    std::vector<qv::host::Attribute> notebookTag(1);
    notebookTag[0] = {"src", "http://h/x/demo.pld"};
    bool ok = writeAll(pipeEnd, message('i', 1, attributes(exprTag))) &&
              writeAll(pipeEnd, message('w', 1, windowInfo(static_cast<uint32_t>(first)))) &&
              writeAll(pipeEnd, message('i', 2, attributes(notebookTag))) &&
              writeAll(pipeEnd, message('w', 2, windowInfo(static_cast<uint32_t>(second))));
    ok = ok && waitFor([&] { return hasChild(display, first); }, limit);
    // The first view is in its window: let it finish drawing before the clock starts.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto start = Clock::now();
    ok = ok && writeAll(pipeEnd, message('n', 2, text(argv[2])));
    ok = ok && waitFor([&] { return showsInk(display, second); }, limit);
    const auto end = Clock::now();
    (void)writeAll(pipeEnd, message('q', 0, {}));
    close(pipeEnd);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    XCloseDisplay(display);
    if (!ok) {
        std::fprintf(stderr, "plugin_first_draw: the notebook was not drawn\n");
        return 1;
    }
    std::printf("%.1f\n", std::chrono::duration<double, std::milli>(end - start).count());
    return 0;
}
