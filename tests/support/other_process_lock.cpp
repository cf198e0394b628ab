/*
 * Forks children that try a file's lock through oFileLock, since the answer has to come from a
 * separate process. One pipe carries the child's one-letter answer back; the other keeps the child
 * holding the lock until the destructor closes its end.
 */
#include "support/other_process_lock.h"

#include <array>
#include <sys/wait.h>
#include <unistd.h>

#include "framework/file_lock.h"

namespace qv::test {

OtherProcessLock::OtherProcessLock(const std::string& path) {
    std::array<int, 2> toChild{-1, -1};
    std::array<int, 2> fromChild{-1, -1};
    if (pipe(toChild.data()) != 0 || pipe(fromChild.data()) != 0) {
        return;
    }
    pid = fork();
    if (pid == 0) {
        // Only system calls: the test process may hold the display and other threads' locks.
        close(toChild[1]);
        close(fromChild[0]);
        oFileLock lock;
        const char answer = lock.take(path) == oFileLock::Outcome::HELD ? 'h' : 'n';
        (void)!write(fromChild[1], &answer, 1);
        char ignored = 0;
        // Until the test closes its end.
        (void)!read(toChild[0], &ignored, 1);
        // Leaves without running the exit handlers and static destructors inherited from the test.
        _exit(0);
    }
    close(toChild[0]);
    // With this copy closed, a child that ends without answering gives end of file here instead of
    // a read that waits forever.
    close(fromChild[1]);
    release = toChild[1];
    char answer = 0;
    got = pid > 0 && read(fromChild[0], &answer, 1) == 1 && answer == 'h';
    close(fromChild[0]);
}

OtherProcessLock::~OtherProcessLock() {
    if (release >= 0) {
        close(release);
    }
    if (pid > 0) {
        waitpid(pid, nullptr, 0);
    }
}

bool AnotherProcessCanLock(const std::string& path) {
    const pid_t child = fork();
    if (child == 0) {
        oFileLock lock;
        _exit(lock.take(path) == oFileLock::Outcome::HELD ? 0 : 1);
    }
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

} // namespace qv::test
