#pragma once

// Another process that holds a file's lock (framework/file_lock.h), as a second copy of the
// program would, until the object goes.

#include <string>
#include <sys/types.h>

namespace qv::test {

class OtherProcessLock {
public:
    explicit OtherProcessLock(const std::string& path);
    ~OtherProcessLock();
    OtherProcessLock(const OtherProcessLock&) = delete;
    OtherProcessLock& operator=(const OtherProcessLock&) = delete;
    OtherProcessLock(OtherProcessLock&&) = delete;
    OtherProcessLock& operator=(OtherProcessLock&&) = delete;

    // Whether the other process got the lock.
    [[nodiscard]] bool held() const { return got; }

private:
    pid_t pid = -1;
    int release = -1;
    bool got = false;
};

// Whether another process could lock the file at `path` now (it lets go at once).
[[nodiscard]] bool AnotherProcessCanLock(const std::string& path);

} // namespace qv::test
