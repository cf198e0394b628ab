#pragma once

// How long a test waits for what it checks (a window, a file's text, the program's idle state)
// before it fails. A bound, not a time waited: every wait ends as soon as what it waits for
// has come, so the bound is generous enough that only a program that never gets there fails,
// however loaded the machine (a sanitized program on two busy cores takes many times its
// usual time).

#include <chrono>
#include <functional>
#include <thread>

namespace qv::test {

inline constexpr std::chrono::seconds WAIT_BOUND{120};

// Looks at `holds` every 50 ms until it holds (true) or the bound has passed (false): for what
// another process does, which this one can only look at.
inline bool WaitUntil(const std::function<bool()>& holds) {
    const auto until = std::chrono::steady_clock::now() + WAIT_BOUND;
    for (;;) {
        if (holds()) {
            return true;
        }
        if (std::chrono::steady_clock::now() >= until) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

} // namespace qv::test
