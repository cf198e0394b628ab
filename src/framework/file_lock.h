#pragma once

// The guard of an open notebook's file: the file held open for appending with an advisory
// lock on it, for as long as the notebook's window is open. A second copy of the program that
// opens the same file finds it locked and opens the notebook untitled, so the two never save
// over each other. The lock is the system's whole-file lock (flock), which other processes
// see, on this machine and through network file systems that support it.

#include <cstdint>
#include <string>

namespace qv {

class oFileLock {
public:
    // What an attempt to take the lock found.
    enum class Outcome : uint8_t {
        HELD,             // the file is open and locked by this lock
        LOCKED_ELSEWHERE, // another open handle (another process) holds the file's lock
        CANNOT_OPEN,      // the file cannot be opened for appending; `error` says why
    };

    oFileLock() = default;
    ~oFileLock();
    oFileLock(const oFileLock&) = delete;
    oFileLock& operator=(const oFileLock&) = delete;
    oFileLock(oFileLock&& other) noexcept;
    oFileLock& operator=(oFileLock&& other) noexcept;

    // Opens the file at `path` for appending and locks it, never waiting: a file that
    // another handle has locked answers LOCKED_ELSEWHERE at once. The lock taken is on the
    // file the path names when it returns (a save elsewhere that replaced the file in
    // between is noticed, and the new file locked instead). A file system without locks
    // keeps the file open unlocked: HELD.
    Outcome take(const std::string& path);
    // Adopts `fd` (which it closes) and locks its file; HELD, or LOCKED_ELSEWHERE (fd closed).
    Outcome adopt(int fd);
    // Unlocks and closes the file.
    void release() noexcept;

    [[nodiscard]] bool held() const noexcept { return fd >= 0; }
    // Whether `path` names the file this lock holds (the file was not replaced or removed).
    [[nodiscard]] bool holds(const std::string& path) const;
    // The system error of the last take that answered CANNOT_OPEN.
    [[nodiscard]] int error() const noexcept { return lastError; }

private:
    int fd = -1;
    int lastError = 0;
};

} // namespace qv
