// Measures what a program costs an X connection, optionally over a slow link: starts the
// program with the traffic counter preloaded (x_traffic_counter.cpp), watches its top-level
// windows with the Damage extension from a connection of its own, and either
//   type: once the windows are drawn and quiet (no drawing and no reply awaited for a while),
//         types a burst of keys into the program's first window through XTest (a letter and
//         BackSpace in turn) and reports the time from the first key to the last pixel the
//         burst drew, and per key the requests that waited for a reply, the writes (flushes),
//         the reads, the reads that found nothing and the waits;
//   open: reports the time from exec to the last pixel drawn, how often each window was mapped
//         and moved after its map, the bursts of drawing, and the traffic until then.
// With --delay MS the program talks to the server through a proxy in this process that holds
// every byte MS milliseconds in each direction (a TCP connection on the loopback, as a remote
// display would be); this process's own connection is direct. One line of figures goes to
// standard output. Needs a display reachable through a Unix socket without authorisation (the
// script starts its own Xvfb).
//
// Usage: x_link_bench type|open --counter LIB [--delay MS] [--keys N] PROGRAM [ARGUMENTS...]

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <string>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <X11/keysym.h>

#include "x_traffic.h"

namespace {

using Clock = std::chrono::steady_clock;
using qv::bench::XTraffic;

constexpr auto LIMIT = std::chrono::seconds(120);
// The proxy ends by itself after this long, whatever happens to this process.
constexpr auto PROXY_LIFETIME = std::chrono::seconds(300);
// Drawing no wider or taller than this is a blinking insertion point, not the window's drawing.
constexpr int CARET_SIZE = 3;
// Damage closer together than this is one burst of drawing.
constexpr auto BURST_GAP = std::chrono::milliseconds(30);
constexpr int FIRST_PROXY_DISPLAY = 150;
constexpr int LAST_PROXY_DISPLAY = 249;
constexpr int X_TCP_PORT = 6000;

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// ---- The slow link: a TCP-to-Unix-socket proxy holding each byte `delay` each way. ----

struct Held {
    Clock::time_point due;
    std::vector<char> bytes;
};

struct Direction {
    int from = -1;
    int to = -1;
    std::deque<Held> held;
    bool ended = false;
};

class SlowLink {
public:
    SlowLink(std::string serverSocket, std::chrono::milliseconds delay)
        : server(std::move(serverSocket))
        , delay(delay) {
        listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        for (int n = FIRST_PROXY_DISPLAY; listener >= 0 && n <= LAST_PROXY_DISPLAY; ++n) {
            sockaddr_in at{};
            at.sin_family = AF_INET;
            at.sin_port = htons(static_cast<uint16_t>(X_TCP_PORT + n));
            at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if (bind(listener, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0 &&
                listen(listener, 4) == 0) {
                display = n;
                break;
            }
        }
        if (display >= 0) {
            worker = std::thread([this] { run(); });
        }
    }
    ~SlowLink() {
        stop = true;
        if (worker.joinable()) {
            worker.join();
        }
        for (Direction& d : directions) {
            close(d.from);
        }
        if (listener >= 0) {
            close(listener);
        }
    }
    SlowLink(const SlowLink&) = delete;
    SlowLink& operator=(const SlowLink&) = delete;

    // The display name that reaches the server through the link; empty when none.
    [[nodiscard]] std::string displayName() const {
        return display < 0 ? std::string() : "127.0.0.1:" + std::to_string(display);
    }

private:
    void accept() {
        const int client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) {
            return;
        }
        const int one = 1;
        setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        const int upstream = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un at{};
        at.sun_family = AF_UNIX;
        std::snprintf(at.sun_path, sizeof at.sun_path, "%s", server.c_str());
        if (upstream < 0 || connect(upstream, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0) {
            close(client);
            if (upstream >= 0) {
                close(upstream);
            }
            return;
        }
        directions.push_back({client, upstream, {}, false});
        directions.push_back({upstream, client, {}, false});
    }

    static bool writeAll(int fd, const std::vector<char>& bytes) {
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

    void run() {
        const auto end = Clock::now() + PROXY_LIFETIME;
        std::vector<char> buffer(1 << 16);
        while (!stop && Clock::now() < end) {
            // Hand on whatever is due, and find how long until the next is.
            int wait = 50;
            const auto now = Clock::now();
            for (Direction& d : directions) {
                while (!d.held.empty() && d.held.front().due <= now) {
                    if (!writeAll(d.to, d.held.front().bytes)) {
                        d.ended = true;
                    }
                    d.held.pop_front();
                }
                if (!d.held.empty()) {
                    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                                          d.held.front().due - now)
                                          .count() +
                                      1;
                    wait = std::min(wait, static_cast<int>(std::max<long>(left, 0)));
                }
            }
            std::vector<pollfd> watch{{listener, POLLIN, 0}};
            for (const Direction& d : directions) {
                watch.push_back({d.ended ? -1 : d.from, POLLIN, 0});
            }
            if (poll(watch.data(), watch.size(), wait) <= 0) {
                continue;
            }
            if ((watch[0].revents & POLLIN) != 0) {
                accept();
            }
            for (size_t i = 1; i < watch.size(); ++i) {
                if (watch[i].revents == 0) {
                    continue;
                }
                Direction& d = directions[i - 1];
                const ssize_t n = read(d.from, buffer.data(), buffer.size());
                if (n <= 0) {
                    d.ended = true;
                    shutdown(d.to, SHUT_WR);
                    continue;
                }
                d.held.push_back(
                    {Clock::now() + delay, std::vector<char>(buffer.begin(), buffer.begin() + n)});
            }
        }
    }

    std::string server;
    std::chrono::milliseconds delay;
    int listener = -1;
    int display = -1;
    std::vector<Direction> directions;
    std::atomic<bool> stop{false};
    std::thread worker;
};

// ---- The counts, shared with the counter preloaded into the program. ----

class TrafficFile {
public:
    TrafficFile() {
        char name[] = "/tmp/qv-traffic-XXXXXX";
        const int fd = mkstemp(name);
        if (fd < 0) {
            return;
        }
        path = name;
        if (ftruncate(fd, sizeof(XTraffic)) == 0) {
            void* at = mmap(nullptr, sizeof(XTraffic), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
            counts = at == MAP_FAILED ? nullptr : static_cast<XTraffic*>(at);
        }
        close(fd);
    }
    ~TrafficFile() {
        if (counts != nullptr) {
            munmap(counts, sizeof(XTraffic));
        }
        if (!path.empty()) {
            unlink(path.c_str());
        }
    }
    TrafficFile(const TrafficFile&) = delete;
    TrafficFile& operator=(const TrafficFile&) = delete;

    [[nodiscard]] XTraffic now() const {
        XTraffic t;
        if (counts != nullptr) {
            t.replies = std::atomic_ref<long>(counts->replies).load();
            t.writes = std::atomic_ref<long>(counts->writes).load();
            t.reads = std::atomic_ref<long>(counts->reads).load();
            t.emptyReads = std::atomic_ref<long>(counts->emptyReads).load();
            t.polls = std::atomic_ref<long>(counts->polls).load();
            t.keyReleases = std::atomic_ref<long>(counts->keyReleases).load();
        }
        return t;
    }

    std::string path;

private:
    XTraffic* counts = nullptr;
};

XTraffic Minus(const XTraffic& a, const XTraffic& b) {
    return {a.replies - b.replies,       a.writes - b.writes, a.reads - b.reads,
            a.emptyReads - b.emptyReads, a.polls - b.polls,   a.keyReleases - b.keyReleases};
}

// Processor time of all the process's threads so far, in ms; -1 when unknown.
double CpuMs(pid_t pid) {
    const std::string folder = "/proc/" + std::to_string(pid) + "/task";
    DIR* tasks = opendir(folder.c_str());
    if (tasks == nullptr) {
        return -1;
    }
    double ns = 0;
    while (const dirent* task = readdir(tasks)) {
        if (task->d_name[0] == '.') {
            continue;
        }
        const std::string stat = folder + "/" + task->d_name + "/schedstat";
        if (FILE* file = std::fopen(stat.c_str(), "r")) {
            double n = 0;
            if (std::fscanf(file, "%lf", &n) == 1) {
                ns += n;
            }
            std::fclose(file);
        }
    }
    closedir(tasks);
    return ns / 1e6;
}

// ---- The windows watched. ----

struct Watched {
    int maps = 0;
    int movesAfterMap = 0;
    bool mapped = false;
    int x = 0;
    int y = 0;
    Damage damage = 0;
};

class Watcher {
public:
    explicit Watcher(Display* display)
        : display(display) {
        int error = 0;
        XDamageQueryExtension(display, &damageEvent, &error);
        XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
        XSync(display, False);
    }

    // Takes every event that came; answers whether any drawing came.
    bool take() {
        bool drew = false;
        while (XPending(display) != 0) {
            XEvent event{};
            XNextEvent(display, &event);
            if (event.type == MapNotify && event.xmap.override_redirect == False &&
                event.xmap.event == DefaultRootWindow(display)) {
                Watched& w = windows[event.xmap.window];
                ++w.maps;
                w.mapped = true;
                if (w.damage == 0) {
                    w.damage =
                        XDamageCreate(display, event.xmap.window, XDamageReportRawRectangles);
                    order.push_back(event.xmap.window);
                }
            } else if (event.type == UnmapNotify) {
                windows[event.xunmap.window].mapped = false;
            } else if (event.type == ConfigureNotify &&
                       event.xconfigure.event == DefaultRootWindow(display)) {
                Watched& w = windows[event.xconfigure.window];
                if (w.mapped && (w.x != event.xconfigure.x || w.y != event.xconfigure.y)) {
                    ++w.movesAfterMap;
                }
                w.x = event.xconfigure.x;
                w.y = event.xconfigure.y;
            } else if (event.type == damageEvent + XDamageNotify) {
                const auto& d = reinterpret_cast<const XDamageNotifyEvent&>(event);
                if (d.area.width > CARET_SIZE && d.area.height > CARET_SIZE) {
                    const auto now = Clock::now();
                    if (lastDrawn == Clock::time_point{} || now - lastDrawn > BURST_GAP) {
                        ++bursts;
                    }
                    lastDrawn = now;
                    drew = true;
                }
            }
        }
        return drew;
    }
    // Waits up to `ms` for events.
    void wait(int ms) const {
        XFlush(display);
        pollfd watch{ConnectionNumber(display), POLLIN, 0};
        poll(&watch, 1, ms);
    }
    // Takes events until no drawing came for `quiet`, or the limit passed.
    void settle(Clock::duration quiet, Clock::time_point limit) {
        auto since = Clock::now();
        while (Clock::now() < limit && (order.empty() || Clock::now() - since < quiet)) {
            if (take()) {
                since = Clock::now();
            }
            wait(5);
        }
    }

    Display* display;
    int damageEvent = 0;
    std::map<Window, Watched> windows;
    std::vector<Window> order;
    Clock::time_point lastDrawn{};
    int bursts = 0;
};

struct Options {
    std::string mode;
    std::string counter;
    int delayMs = 0;
    int keys = 1000;
    char** program = nullptr;
};

bool ParseOptions(int argc, char** argv, Options& o) {
    if (argc < 2) {
        return false;
    }
    o.mode = argv[1];
    int i = 2;
    for (; i + 1 < argc && std::strncmp(argv[i], "--", 2) == 0; i += 2) {
        const std::string name = argv[i];
        if (name == "--counter") {
            o.counter = argv[i + 1];
        } else if (name == "--delay") {
            o.delayMs = std::atoi(argv[i + 1]);
        } else if (name == "--keys") {
            o.keys = std::atoi(argv[i + 1]);
        } else {
            return false;
        }
    }
    o.program = argv + i;
    return i < argc && (o.mode == "type" || o.mode == "open") && !o.counter.empty() && o.keys > 0 &&
           o.delayMs >= 0;
}

// The Unix socket of the display this process talks to (":N" or "unix:N").
std::string ServerSocket(const char* name) {
    const char* colon = name != nullptr ? std::strrchr(name, ':') : nullptr;
    return colon == nullptr ? std::string()
                            : "/tmp/.X11-unix/X" + std::to_string(std::atoi(colon + 1));
}

pid_t Start(const Options& o, const std::string& display, const TrafficFile& traffic) {
    const pid_t child = fork();
    if (child == 0) {
        setenv("DISPLAY", display.c_str(), 1);
        setenv("LD_PRELOAD", o.counter.c_str(), 1);
        setenv("QV_TRAFFIC_FILE", traffic.path.c_str(), 1);
        execv(o.program[0], o.program);
        _exit(127);
    }
    return child;
}

void PrintTraffic(const XTraffic& t, double per) {
    std::printf(" replies %.3f writes %.3f reads %.3f empty_reads %.3f polls %.3f", t.replies / per,
                t.writes / per, t.reads / per, t.emptyReads / per, t.polls / per);
}

void WaitForNoReplies(const TrafficFile& traffic, Clock::duration quiet, Clock::time_point limit) {
    long replies = traffic.now().replies;
    auto since = Clock::now();
    while (Clock::now() < limit && Clock::now() - since < quiet) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const long now = traffic.now().replies;
        if (now != replies) {
            replies = now;
            since = Clock::now();
        }
    }
}

int TypeBurst(const Options& o, Display* display, Watcher& watcher, pid_t child,
              const TrafficFile& traffic, Clock::time_point limit) {
    const Window target = watcher.order.front();
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, target, &attributes);
    XWarpPointer(display, None, target, 0, 0, 0, 0, attributes.width / 2, attributes.height / 2);
    XSetInputFocus(display, target, RevertToPointerRoot, CurrentTime);
    watcher.settle(std::chrono::milliseconds(500 + 4 * o.delayMs), limit);
    // What opening left for later (the first timer turns: pulldowns, palette) may go on
    // without drawing, one round trip after another: the burst measures typing, so it starts
    // once no request has waited for a reply for as long.
    WaitForNoReplies(traffic, std::chrono::milliseconds(500 + 4 * o.delayMs), limit);
    const KeyCode letter = XKeysymToKeycode(display, XK_a);
    const KeyCode back = XKeysymToKeycode(display, XK_BackSpace);
    const XTraffic before = traffic.now();
    const double cpuBefore = CpuMs(child);
    const auto start = Clock::now();
    for (int k = 0; k < o.keys; ++k) {
        const KeyCode code = k % 2 == 0 ? letter : back;
        XTestFakeKeyEvent(display, code, True, CurrentTime);
        XTestFakeKeyEvent(display, code, False, CurrentTime);
    }
    XFlush(display);
    // Until the program has taken every key, then what the last keys drew.
    while (Clock::now() < limit && Minus(traffic.now(), before).keyReleases < o.keys) {
        watcher.take();
        watcher.wait(2);
    }
    const auto taken = Clock::now();
    const auto tail = std::chrono::milliseconds(500 + 4 * o.delayMs);
    while (Clock::now() < taken + tail) {
        watcher.take();
        watcher.wait(2);
    }
    const XTraffic spent = Minus(traffic.now(), before);
    const double cpu = CpuMs(child) - cpuBefore;
    const auto end = std::max(watcher.lastDrawn, taken);
    if (spent.keyReleases < o.keys) {
        std::fprintf(stderr, "x_link_bench: the program took %ld of %d keys\n", spent.keyReleases,
                     o.keys);
        return 1;
    }
    const double ms = Ms(end - start);
    std::printf("keys %d delay_ms %d burst_ms %.1f ms_per_key %.3f cpu_ms %.1f", o.keys, o.delayMs,
                ms, ms / o.keys, cpu);
    PrintTraffic(spent, o.keys);
    std::printf(" (per key)\n");
    return 0;
}

int Open(const Options& o, Watcher& watcher, const TrafficFile& traffic, Clock::time_point start) {
    const double ms = Ms(watcher.lastDrawn - start);
    std::printf("exec_to_last_drawn_ms %.1f windows %zu bursts %d", ms, watcher.order.size(),
                watcher.bursts);
    for (const Window w : watcher.order) {
        const Watched& watched = watcher.windows[w];
        std::printf(" [maps %d moves_after_map %d]", watched.maps, watched.movesAfterMap);
    }
    PrintTraffic(traffic.now(), 1);
    std::printf(" delay_ms %d\n", o.delayMs);
    return watcher.order.empty() ? 1 : 0;
}

} // namespace

int main(int argc, char** argv) {
    Options o;
    if (!ParseOptions(argc, argv, o)) {
        std::fprintf(stderr,
                     "usage: %s type|open --counter LIB [--delay MS] [--keys N] PROGRAM [ARGS]\n",
                     argv[0]);
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    int event = 0;
    int error = 0;
    int major = 0;
    int minor = 0;
    if (display == nullptr || XDamageQueryExtension(display, &event, &error) == 0 ||
        XTestQueryExtension(display, &event, &error, &major, &minor) == 0) {
        std::fprintf(stderr, "x_link_bench: no display with the Damage and XTest extensions\n");
        return 2;
    }
    const TrafficFile traffic;
    std::unique_ptr<SlowLink> link;
    std::string name = DisplayString(display);
    if (o.delayMs > 0) {
        link = std::make_unique<SlowLink>(ServerSocket(DisplayString(display)),
                                          std::chrono::milliseconds(o.delayMs));
        name = link->displayName();
        if (name.empty()) {
            std::fprintf(stderr, "x_link_bench: no free port for the link\n");
            return 2;
        }
    }
    Watcher watcher(display);
    const auto start = Clock::now();
    const auto limit = start + LIMIT;
    const pid_t child = Start(o, name, traffic);
    // Drawn and quiet: no drawing for a second, and four crossings of the link.
    watcher.settle(std::chrono::milliseconds(1000 + 4 * o.delayMs), limit);
    int status = 1;
    if (watcher.order.empty()) {
        std::fprintf(stderr, "x_link_bench: %s mapped no window\n", o.program[0]);
    } else if (o.mode == "type") {
        status = TypeBurst(o, display, watcher, child, traffic, limit);
    } else {
        status = Open(o, watcher, traffic, start);
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    link.reset();
    XCloseDisplay(display);
    return status;
}
