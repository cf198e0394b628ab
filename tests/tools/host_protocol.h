#pragma once

// The host's side of the plug-in pipe, shared by the stand-in host and the plug-in drawing
// benchmark: the message encoder (written apart from the program's decoder, so each checks
// the other), starting the program on a pipe, and the host's drawing windows.

#include <array>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <string>
#include <sys/types.h>
#include <unistd.h>
#include <vector>

#include <X11/Xlib.h>

namespace qv::host {

using Bytes = std::vector<unsigned char>;

constexpr int WINDOW_WIDTH = 600;
constexpr int WINDOW_HEIGHT = 400;

inline void put16(Bytes& out, int value) {
    out.push_back(static_cast<unsigned char>(value & 0xFF));
    out.push_back(static_cast<unsigned char>((value >> 8) & 0xFF));
}

inline void put32(Bytes& out, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) {
        out.push_back(static_cast<unsigned char>((value >> shift) & 0xFFU));
    }
}

// Little-endian header: code, instance id, payload length; then the payload.
inline Bytes message(char code, int id, const Bytes& payload) {
    Bytes out;
    put16(out, code);
    put16(out, id);
    put32(out, static_cast<uint32_t>(payload.size()));
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

struct Attribute {
    std::string name;
    std::string value;
};

// The 'i' payload: the count, then each name and value with its length (the NUL counted).
inline Bytes attributes(const std::vector<Attribute>& list) {
    Bytes out;
    put16(out, static_cast<int>(list.size()));
    for (const Attribute& attribute : list) {
        for (const std::string* text : {&attribute.name, &attribute.value}) {
            put16(out, static_cast<int>(text->size() + 1));
            out.insert(out.end(), text->begin(), text->end());
            out.push_back(0);
        }
    }
    return out;
}

// The 'w' payload: the window and its place and size.
inline Bytes windowInfo(uint32_t window, int width = WINDOW_WIDTH, int height = WINDOW_HEIGHT) {
    Bytes out;
    put32(out, window);
    put32(out, 0);
    put32(out, 0);
    put32(out, static_cast<uint32_t>(width));
    put32(out, static_cast<uint32_t>(height));
    return out;
}

// The 'n' payload: a path and its NUL.
inline Bytes text(const std::string& path) {
    Bytes out(path.begin(), path.end());
    out.push_back(0);
    return out;
}

inline bool writeAll(int fd, const Bytes& bytes) {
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

// Starts the program with the read end as its pipe; the write end is close-on-exec, so the
// program sees end of pipe once the host closes it. -1 when no pipe could be made.
inline pid_t startProgram(const std::string& program, int& writeEnd) {
    std::array<int, 2> ends{-1, -1};
    if (pipe(ends.data()) != 0) {
        return -1;
    }
    (void)fcntl(ends[1], F_SETFD, FD_CLOEXEC);
    const pid_t child = fork();
    if (child == 0) {
        const std::string fd = std::to_string(ends[0]);
        execl(program.c_str(), program.c_str(), "-plugin", "-pipe", fd.c_str(), "-nosplash",
              static_cast<char*>(nullptr));
        _exit(127);
    }
    close(ends[0]);
    writeEnd = ends[1];
    return child;
}

// A browser's drawing window, mapped; side by side, two a row, so that no window covers
// another in a screenshot. It selects only Exposure and StructureNotify, never ButtonPress:
// the program must be able to take the clicks.
inline Window makeHostWindow(Display* display, int index) {
    const int screen = DefaultScreen(display);
    const Window window = XCreateSimpleWindow(
        display, RootWindow(display, screen), 20 + (index % 2) * (WINDOW_WIDTH + 20),
        20 + (index / 2) * (WINDOW_HEIGHT + 20), WINDOW_WIDTH, WINDOW_HEIGHT, 0,
        BlackPixel(display, screen), WhitePixel(display, screen));
    XSelectInput(display, window, ExposureMask | StructureNotifyMask);
    XStoreName(display, window, "plughost");
    XMapWindow(display, window);
    XSync(display, False);
    return window;
}

// Whether a window of the program's is in `host`.
inline bool hasChild(Display* display, Window host) {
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

} // namespace qv::host
