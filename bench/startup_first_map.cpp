// Measures a program's start-up: the time from its exec to the first window it maps on the
// screen. Usage: startup_first_map [--drawn] PROGRAM [ARGUMENTS...]. Prints the milliseconds
// on standard output, kills the program, and exits 1 when no window was mapped within 20 s.
// Without a window manager a top-level window maps as a child of the root window, so the
// root's substructure events show it. Override-redirect windows do not count: the toolkit
// maps an invisible one for drag and drop, and menus are not the first window either. With
// --drawn the clock stops only once the window shows dark pixels below its menu bar (the
// first drawn rows), and the program's resident memory at that moment follows the time, in MB.
// With --idle (after --drawn) the program is then left alone for 2 s to settle and the
// processor time all its threads take in the next 10 s follows, in ms.
// Started pinned to one core, the program keeps that core to itself: this process moves to
// the others and pauses between its looks at the window, whose pictures cost the server and
// this process thousands of fresh pages a second.

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <poll.h>
#include <sched.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

// Below the menu bar of a file window.
constexpr int CONTENT_TOP = 48;
constexpr int DARK_SUM = 3 * 64;

bool ShowsInk(Display* display, Window window) {
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, window, &attributes) == 0 ||
        attributes.height <= CONTENT_TOP + 8 || attributes.width <= 16) {
        return false;
    }
    const unsigned width = static_cast<unsigned>(attributes.width - 24);
    const unsigned height = static_cast<unsigned>(attributes.height - CONTENT_TOP - 24);
    XImage* image = XGetImage(display, window, 8, CONTENT_TOP, width, height, AllPlanes, ZPixmap);
    if (image == nullptr) {
        return false;
    }
    bool ink = false;
    for (unsigned y = 0; y < height && !ink; y += 2) {
        for (unsigned x = 0; x < width && !ink; ++x) {
            const unsigned long p = XGetPixel(image, static_cast<int>(x), static_cast<int>(y));
            ink = ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) < DARK_SUM;
        }
    }
    XDestroyImage(image);
    return ink;
}

// When this process is pinned to one core (as the program it starts is), moves it to every
// other core, so that watching the window takes no time from the program measured.
void LeaveTheProgramsCore() {
    cpu_set_t pinned;
    CPU_ZERO(&pinned);
    if (sched_getaffinity(0, sizeof pinned, &pinned) != 0 || CPU_COUNT(&pinned) != 1) {
        return;
    }
    cpu_set_t others;
    CPU_ZERO(&others);
    const long cores = sysconf(_SC_NPROCESSORS_ONLN);
    for (int core = 0; core < cores && core < CPU_SETSIZE; ++core) {
        if (!CPU_ISSET(core, &pinned)) {
            CPU_SET(core, &others);
        }
    }
    if (CPU_COUNT(&others) > 0) {
        (void)sched_setaffinity(0, sizeof others, &others);
    }
}

// VmRSS of the process in MB; -1 when unknown.
double ResidentMb(pid_t pid) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/status", static_cast<int>(pid));
    FILE* status = std::fopen(path, "r");
    if (status == nullptr) {
        return -1;
    }
    char line[256];
    double kb = -1;
    while (std::fgets(line, sizeof line, status) != nullptr) {
        if (std::sscanf(line, "VmRSS: %lf kB", &kb) == 1) {
            break;
        }
    }
    std::fclose(status);
    return kb < 0 ? -1 : kb / 1024;
}

// Processor time of all the process's threads so far, in ns (from the scheduler's figures,
// which count to the nanosecond where the tick-based ones count in 10 ms steps); -1 when
// unknown.
double CpuNs(pid_t pid) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/task", static_cast<int>(pid));
    DIR* tasks = opendir(path);
    if (tasks == nullptr) {
        return -1;
    }
    double total = 0;
    bool any = false;
    while (const dirent* task = readdir(tasks)) {
        if (task->d_name[0] == '.') {
            continue;
        }
        char stat[320];
        std::snprintf(stat, sizeof stat, "/proc/%d/task/%s/schedstat", static_cast<int>(pid),
                      task->d_name);
        FILE* file = std::fopen(stat, "r");
        if (file == nullptr) {
            continue;
        }
        double ns = 0;
        if (std::fscanf(file, "%lf", &ns) == 1) {
            total += ns;
            any = true;
        }
        std::fclose(file);
    }
    closedir(tasks);
    return any ? total : -1;
}

constexpr auto SETTLE = std::chrono::seconds(2);
constexpr auto IDLE_SPAN = std::chrono::seconds(10);

} // namespace

int main(int argc, char** argv) {
    const bool drawn = argc > 1 && std::strcmp(argv[1], "--drawn") == 0;
    if (drawn) {
        --argc;
        ++argv;
    }
    const bool idle = drawn && argc > 1 && std::strcmp(argv[1], "--idle") == 0;
    if (idle) {
        --argc;
        ++argv;
    }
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
    LeaveTheProgramsCore();
    const auto limit = start + std::chrono::seconds(20);
    bool mapped = false;
    Window window = 0;
    while (!mapped && std::chrono::steady_clock::now() < limit) {
        if (XPending(display) == 0) {
            pollfd watch{ConnectionNumber(display), POLLIN, 0};
            poll(&watch, 1, 50);
            continue;
        }
        XEvent event{};
        XNextEvent(display, &event);
        mapped = event.type == MapNotify && event.xmap.override_redirect == False;
        window = mapped ? event.xmap.window : 0;
    }
    // The first window mapped need not be the one that draws: every window mapped so far is
    // looked at.
    std::vector<Window> windows{window};
    bool shown = !drawn;
    while (mapped && !shown && std::chrono::steady_clock::now() < limit) {
        while (XPending(display) != 0) {
            XEvent event{};
            XNextEvent(display, &event);
            if (event.type == MapNotify && event.xmap.override_redirect == False) {
                windows.push_back(event.xmap.window);
            }
        }
        for (const Window w : windows) {
            shown = shown || ShowsInk(display, w);
        }
        if (!shown) {
            // A new window's map wakes the wait at once; otherwise the next look is in 1 ms.
            pollfd watch{ConnectionNumber(display), POLLIN, 0};
            poll(&watch, 1, 1);
        }
    }
    const auto end = std::chrono::steady_clock::now();
    const double resident = drawn ? ResidentMb(child) : -1;
    if (drawn) {
        // The first ink can show while the rows are still being drawn: the program is given
        // the moment it needs to finish them and report its own timing before it goes.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    double idleMs = -1;
    if (idle && mapped && shown) {
        std::this_thread::sleep_for(SETTLE);
        const double before = CpuNs(child);
        std::this_thread::sleep_for(IDLE_SPAN);
        const double after = CpuNs(child);
        idleMs = before >= 0 && after >= 0 ? (after - before) / 1e6 : -1;
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    XCloseDisplay(display);
    if (!mapped || !shown) {
        std::fprintf(stderr, "startup_first_map: %s %s no window\n", argv[1],
                     mapped ? "drew" : "mapped");
        return 1;
    }
    const double ms = std::chrono::duration<double, std::milli>(end - start).count();
    if (idle) {
        std::printf("%.1f %.1f %.1f\n", ms, resident, idleMs);
    } else if (drawn) {
        std::printf("%.1f %.1f\n", ms, resident);
    } else {
        std::printf("%.1f\n", ms);
    }
    return 0;
}
