// Counts the X traffic of the process it is preloaded into (LD_PRELOAD), for the link
// benchmarks: the requests that wait for a reply (each goes through Xlib's _XReply), the
// writes to the X connection (each a flush: a packet on a network link), the reads from it,
// the reads that found nothing, the waits (poll), and the key releases taken from the event queue.
// The counts live in a small file named by QV_TRAFFIC_FILE, mapped shared, so that the benchmark
// reads them while the process runs, before and after what it measures. Part of no program.

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <X11/Xlib.h>
#include <X11/Xlibint.h>

#include "x_traffic.h"

namespace {

using qv::bench::XTraffic;

XTraffic* counts() {
    static XTraffic* mapped = [] {
        const char* path = std::getenv("QV_TRAFFIC_FILE");
        if (path == nullptr) {
            return static_cast<XTraffic*>(nullptr);
        }
        const int fd = open(path, O_RDWR | O_CLOEXEC);
        if (fd < 0) {
            return static_cast<XTraffic*>(nullptr);
        }
        void* at = mmap(nullptr, sizeof(XTraffic), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        close(fd);
        return at == MAP_FAILED ? static_cast<XTraffic*>(nullptr) : static_cast<XTraffic*>(at);
    }();
    return mapped;
}

void add(long XTraffic::*field) {
    if (XTraffic* c = counts()) {
        std::atomic_ref<long>(c->*field).fetch_add(1, std::memory_order_relaxed);
    }
}

// Only stream sockets count: the X connection is the process's one (a plug-in pipe is not).
bool isSocket(int fd) {
    int type = 0;
    socklen_t length = sizeof type;
    return getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length) == 0 && type == SOCK_STREAM;
}

template <class Fn>
Fn next(const char* name) {
    return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" Status _XReply(Display* display, xReply* reply, int extra, Bool discard) {
    static auto real = next<Status (*)(Display*, xReply*, int, Bool)>("_XReply");
    add(&XTraffic::replies);
    return real(display, reply, extra, discard);
}

extern "C" ssize_t writev(int fd, const struct iovec* iov, int count) {
    static auto real = next<ssize_t (*)(int, const struct iovec*, int)>("writev");
    if (isSocket(fd)) {
        add(&XTraffic::writes);
    }
    return real(fd, iov, count);
}

extern "C" ssize_t sendmsg(int fd, const struct msghdr* message, int flags) {
    static auto real = next<ssize_t (*)(int, const struct msghdr*, int)>("sendmsg");
    if (isSocket(fd)) {
        add(&XTraffic::writes);
    }
    return real(fd, message, flags);
}

extern "C" ssize_t recvmsg(int fd, struct msghdr* message, int flags) {
    static auto real = next<ssize_t (*)(int, struct msghdr*, int)>("recvmsg");
    const int saved = errno;
    const ssize_t got = real(fd, message, flags);
    if (isSocket(fd)) {
        add(&XTraffic::reads);
        if (got < 0) {
            add(&XTraffic::emptyReads);
        }
    }
    if (got >= 0) {
        errno = saved;
    }
    return got;
}

extern "C" int poll(struct pollfd* fds, nfds_t count, int timeout) {
    static auto real = next<int (*)(struct pollfd*, nfds_t, int)>("poll");
    add(&XTraffic::polls);
    return real(fds, count, timeout);
}

extern "C" int XNextEvent(Display* display, XEvent* event) {
    static auto real = next<int (*)(Display*, XEvent*)>("XNextEvent");
    const int result = real(display, event);
    if (event->type == KeyRelease) {
        add(&XTraffic::keyReleases);
    }
    return result;
}
