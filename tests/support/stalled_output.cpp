#include "support/stalled_output.h"

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <thread>
#include <unistd.h>

namespace qv::test {
namespace {

// Whether a write to `fd` would be taken at once.
bool Writable(int fd) {
    pollfd ready{fd, POLLOUT, 0};
    return poll(&ready, 1, 0) == 1 && (ready.revents & POLLOUT) != 0;
}

// Fills the pipe whose writing end is `fd` until it takes nothing more. The writes go
// through a description of the pipe of their own, so that the program's end keeps its flags
// (it waits when the pipe is full).
bool FillPipe(int fd) {
    const int filler =
        open(("/proc/self/fd/" + std::to_string(fd)).c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (filler < 0) {
        return false;
    }
    constexpr size_t PIECE = 4096;
    const std::array<char, PIECE> text{};
    for (size_t size = PIECE; size > 0;) {
        if (write(filler, text.data(), size) < 0) {
            size /= 2;
        }
    }
    close(filler);
    return true;
}

// A terminal's controlling side and the terminal itself, both closed across exec; -1s when
// none could be made.
std::array<int, 2> OpenTerminal() {
    const int control = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (control < 0 || grantpt(control) != 0 || unlockpt(control) != 0) {
        if (control >= 0) {
            close(control);
        }
        return {-1, -1};
    }
    const char* name = ptsname(control);
    const int terminal = name != nullptr ? open(name, O_RDWR | O_NOCTTY | O_CLOEXEC) : -1;
    if (terminal < 0) {
        close(control);
        return {-1, -1};
    }
    return {control, terminal};
}

} // namespace

StalledOutput::StalledOutput(Kind kind)
    : kind(kind) {
    if (kind == Kind::PIPE) {
        std::array<int, 2> ends{-1, -1};
        if (pipe2(ends.data(), O_CLOEXEC) == 0) {
            otherEnd = ends[0];
            writeEnd = ends[1];
        }
        return;
    }
    const std::array<int, 2> ends = OpenTerminal();
    otherEnd = ends[0];
    writeEnd = ends[1];
}

StalledOutput::~StalledOutput() {
    for (const int fd : {writeEnd, otherEnd}) {
        if (fd >= 0) {
            close(fd);
        }
    }
}

bool StalledOutput::stall() const {
    if (!ok()) {
        return false;
    }
    if (kind == Kind::PIPE) {
        return FillPipe(writeEnd) && !Writable(writeEnd);
    }
    // Ctrl+S stops the terminal's output (its flow control is on from the start).
    const char stop = '\x13';
    if (write(otherEnd, &stop, 1) != 1) {
        return false;
    }
    // The terminal reads what it is typed a moment later.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (Writable(writeEnd)) {
        if (std::chrono::steady_clock::now() >= until) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

} // namespace qv::test
