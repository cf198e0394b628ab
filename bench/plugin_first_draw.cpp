// Measures how long plug-in mode takes to show a notebook: the time from the host's 'n'
// message (the downloaded file is ready) to the embedded view showing the notebook's rows.
// Usage: plugin_first_draw PROGRAM NOTEBOOK. Prints the milliseconds on standard output and
// exits 1 when nothing was drawn within 20 s, 2 without a display.
//
// It plays the browser's host: one window per instance, the program started with a pipe. A
// first instance shows an expression, which needs no file; once its view is in its window
// the program is up, and the clock starts with the second instance's 'n'. The expression is
// the notebook's first comment, as a page would carry it. The view counts as drawn when its
// window shows dark pixels below the header bar.

#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

using Bytes = std::vector<unsigned char>;
using Clock = std::chrono::steady_clock;

constexpr int WIDTH = 600;
constexpr int HEIGHT = 400;
// Below the header bar of an embedded notebook.
constexpr int CONTENT_TOP = 16;
constexpr int DARK_SUM = 3 * 64;
constexpr int LIMIT_SECONDS = 20;

void put16(Bytes& out, int value) {
    out.push_back(static_cast<unsigned char>(value & 0xFF));
    out.push_back(static_cast<unsigned char>((value >> 8) & 0xFF));
}

void put32(Bytes& out, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) {
        out.push_back(static_cast<unsigned char>((value >> shift) & 0xFFU));
    }
}

// Little-endian header: code, instance id, payload length; then the payload.
Bytes message(char code, int id, const Bytes& payload) {
    Bytes out;
    put16(out, code);
    put16(out, id);
    put32(out, static_cast<uint32_t>(payload.size()));
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

Bytes text(const std::string& value) {
    Bytes out(value.begin(), value.end());
    out.push_back(0);
    return out;
}

Bytes attribute(const std::string& name, const std::string& value) {
    Bytes out;
    put16(out, 1);
    for (const std::string* part : {&name, &value}) {
        put16(out, static_cast<int>(part->size() + 1));
        const Bytes bytes = text(*part);
        out.insert(out.end(), bytes.begin(), bytes.end());
    }
    return out;
}

Bytes windowInfo(Window window) {
    Bytes out;
    put32(out, static_cast<uint32_t>(window));
    put32(out, 0);
    put32(out, 0);
    put32(out, WIDTH);
    put32(out, HEIGHT);
    return out;
}

bool writeAll(int fd, const Bytes& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

Window hostWindow(Display* display, int index) {
    const int screen = DefaultScreen(display);
    const Window window = XCreateSimpleWindow(
        display, RootWindow(display, screen), 20 + index * (WIDTH + 20), 20, WIDTH, HEIGHT, 0,
        BlackPixel(display, screen), WhitePixel(display, screen));
    XSelectInput(display, window, ExposureMask | StructureNotifyMask);
    XMapWindow(display, window);
    XSync(display, False);
    return window;
}

bool hasChild(Display* display, Window host) {
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, host, &root, &parent, &children, &count) == 0) {
        return false;
    }
    if (children != nullptr) {
        XFree(children);
    }
    return count > 0;
}

bool showsInk(Display* display, Window window) {
    XImage* image =
        XGetImage(display, window, 0, CONTENT_TOP, WIDTH, HEIGHT - CONTENT_TOP, AllPlanes, ZPixmap);
    if (image == nullptr) {
        return false;
    }
    bool ink = false;
    for (int y = 0; y < HEIGHT - CONTENT_TOP && !ink; y += 2) {
        for (int x = 0; x < WIDTH && !ink; ++x) {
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

pid_t startProgram(const char* program, int& writeEnd) {
    std::array<int, 2> ends{-1, -1};
    if (pipe(ends.data()) != 0) {
        return -1;
    }
    (void)fcntl(ends[1], F_SETFD, FD_CLOEXEC);
    const pid_t child = fork();
    if (child == 0) {
        const std::string fd = std::to_string(ends[0]);
        execl(program, program, "-plugin", "-pipe", fd.c_str(), "-nosplash",
              static_cast<char*>(nullptr));
        _exit(127);
    }
    close(ends[0]);
    writeEnd = ends[1];
    return child;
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
    const Window first = hostWindow(display, 0);
    const Window second = hostWindow(display, 1);
    int pipeEnd = -1;
    const pid_t child = startProgram(argv[1], pipeEnd);
    if (child < 0) {
        return 2;
    }
    const auto limit = Clock::now() + std::chrono::seconds(LIMIT_SECONDS);
    bool ok = writeAll(pipeEnd, message('i', 1, attribute("exprcode", expression))) &&
              writeAll(pipeEnd, message('w', 1, windowInfo(first))) &&
              writeAll(pipeEnd, message('i', 2, attribute("src", "http://h/x/demo.pld"))) &&
              writeAll(pipeEnd, message('w', 2, windowInfo(second)));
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
