#include "framework/file_lock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace qv {
namespace {

// A save by another process can replace the file between the open and the lock; a few tries
// follow it to the new file.
constexpr int LOCK_TRIES = 8;

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Locks without waiting; false only when another handle holds the lock. A file system that
// has no locks is taken as unlocked.
bool lockNow(int fd) {
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK) {
            return false;
        }
        if (errno != EINTR) {
            return true;
        }
    }
    return true;
}

} // namespace

oFileLock::~oFileLock() {
    release();
}

oFileLock::oFileLock(oFileLock&& other) noexcept
    : fd(std::exchange(other.fd, -1))
    , lastError(other.lastError) {
}

oFileLock& oFileLock::operator=(oFileLock&& other) noexcept {
    if (this != &other) {
        release();
        fd = std::exchange(other.fd, -1);
        lastError = other.lastError;
    }
    return *this;
}

void oFileLock::release() noexcept {
    if (fd >= 0) {
        // Closing the last handle of the open file drops its lock.
        ::close(fd);
        fd = -1;
    }
}

oFileLock::Outcome oFileLock::take(const std::string& path) {
    release();
    lastError = 0;
    for (int attempt = 0; attempt < LOCK_TRIES; ++attempt) {
        // Only a regular file is opened: opening a device for writing may act on it. The open
        // never blocks, should a FIFO have taken the file's place in between.
        struct stat info {};
        if (::stat(path.c_str(), &info) != 0) {
            lastError = errno;
            return Outcome::CANNOT_OPEN;
        }
        if (!S_ISREG(info.st_mode)) {
            lastError = EINVAL;
            return Outcome::CANNOT_OPEN;
        }
        const int opened =
            ::open(path.c_str(), O_WRONLY | O_APPEND | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (opened < 0) {
            lastError = errno;
            return Outcome::CANNOT_OPEN;
        }
        if (adopt(opened) == Outcome::LOCKED_ELSEWHERE) {
            return Outcome::LOCKED_ELSEWHERE;
        }
        if (holds(path)) {
            return Outcome::HELD;
        }
        release();
    }
    // Replaced on every try: someone is saving over it right now.
    return Outcome::LOCKED_ELSEWHERE;
}

oFileLock::Outcome oFileLock::adopt(int handle) {
    release();
    if (!lockNow(handle)) {
        ::close(handle);
        return Outcome::LOCKED_ELSEWHERE;
    }
    fd = handle;
    return Outcome::HELD;
}

bool oFileLock::holds(const std::string& path) const {
    struct stat mine {};
    struct stat there {};
    return fd >= 0 && ::fstat(fd, &mine) == 0 && ::stat(path.c_str(), &there) == 0 &&
           sameFile(mine, there);
}

} // namespace qv
