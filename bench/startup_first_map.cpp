// Measures a program's start-up: the time from its exec to the first window it maps on the
// screen. Usage: startup_first_map PROGRAM [ARGUMENTS...]. Prints the milliseconds on
// standard output, kills the program, and exits 1 when no window was mapped within 20 s.
// Without a window manager a top-level window maps as a child of the root window, so the
// root's substructure events show it. Override-redirect windows do not count: the toolkit
// maps an invisible one for drag and drop, and menus are not the first window either.

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xlib.h>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s PROGRAM [ARGUMENTS...]\n", argv[0]);
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "startup_first_map: no display\n");
        return 2;
    }
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, False);
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        execv(argv[1], argv + 1);
        _exit(127);
    }
    const auto limit = start + std::chrono::seconds(20);
    bool mapped = false;
    while (!mapped && std::chrono::steady_clock::now() < limit) {
        if (XPending(display) == 0) {
            pollfd watch{ConnectionNumber(display), POLLIN, 0};
            poll(&watch, 1, 50);
            continue;
        }
        XEvent event{};
        XNextEvent(display, &event);
        mapped = event.type == MapNotify && event.xmap.override_redirect == False;
    }
    const auto end = std::chrono::steady_clock::now();
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    XCloseDisplay(display);
    if (!mapped) {
        std::fprintf(stderr, "startup_first_map: %s mapped no window\n", argv[1]);
        return 1;
    }
    std::printf("%.1f\n", std::chrono::duration<double, std::milli>(end - start).count());
    return 0;
}
