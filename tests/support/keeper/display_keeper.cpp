// Holds one connection to the X server for as long as the process that started it lives.
//
// Xvfb resets when its last client disconnects, and a client connecting during the reset is
// refused. The x11 tests start one program per test, so without a connection held across
// them a test could find the display closed. Run as `qv_display_keeper && ctest ...`: it
// returns once connected and leaves a child holding the connection until the calling
// process (the shell that goes on to run ctest) or the server ends.

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <thread>
#include <unistd.h>

#include <X11/Xlib.h>

namespace {

int endOnLostServer(Display* /*display*/) {
    _exit(0);
}

Display* connect() {
    constexpr int TRIES = 200;
    for (int i = 0; i < TRIES; ++i) {
        if (Display* d = XOpenDisplay(nullptr); d != nullptr) {
            return d;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return nullptr;
}

bool alive(pid_t pid) {
    return kill(pid, 0) == 0 || errno == EPERM;
}

void detachOutput() {
    const int null = open("/dev/null", O_RDWR);
    if (null >= 0) {
        dup2(null, STDIN_FILENO);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        close(null);
    }
}

} // namespace

int main() {
    Display* display = connect();
    if (display == nullptr) {
        std::fprintf(stderr, "qv_display_keeper: cannot open the display\n");
        return 1;
    }
    const pid_t caller = getppid();
    const pid_t child = fork();
    if (child < 0) {
        std::perror("qv_display_keeper: fork");
        return 1;
    }
    if (child > 0) {
        // The child holds the connection; leaving without closing it keeps the socket open.
        _exit(0);
    }
    setsid();
    detachOutput();
    XSetIOErrorHandler(&endOnLostServer);
    const int fd = ConnectionNumber(display);
    constexpr int CHECK_MS = 1000;
    while (alive(caller)) {
        pollfd watched{fd, POLLIN, 0};
        if (poll(&watched, 1, CHECK_MS) > 0) {
            // Reading reaches the I/O error handler once the server has gone.
            while (XPending(display) > 0) {
                XEvent event;
                XNextEvent(display, &event);
            }
        }
    }
    XCloseDisplay(display);
    return 0;
}
