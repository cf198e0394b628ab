#pragma once

// Lets a test wait for the processes its code leaves behind (a browser started by a double
// fork, the process that writes a crash page): for the object's lifetime this process
// adopts its orphaned descendants, so it can reap them.

#include <vector>

namespace qv::test {

class DescendantReaper {
public:
    DescendantReaper();
    ~DescendantReaper();
    DescendantReaper(const DescendantReaper&) = delete;
    DescendantReaper& operator=(const DescendantReaper&) = delete;
    DescendantReaper(DescendantReaper&&) = delete;
    DescendantReaper& operator=(DescendantReaper&&) = delete;

    struct Result {
        bool allEnded = false;
        // Wait statuses of the processes reaped, in the order they ended.
        std::vector<int> statuses;
    };
    // Reaps children, adopted ones included, until none is left or the time is up.
    Result waitForAll(int seconds = 60);
};

} // namespace qv::test
