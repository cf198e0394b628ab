#pragma once

// A real window manager on the test's display for the tests where one matters: it moves the
// focus to a window it maps (a question among them), raises the window clicked and gives it
// the focus, and puts frames around the program's windows. Started and stopped by the test on
// its own display, so X tests keep running side by side, each on a server of its own. X tests
// only.

#include <sys/types.h>

namespace qv::test {

class WindowManager {
public:
    // Starts the manager and waits until it manages the screen; `running()` tells whether it
    // did.
    WindowManager();
    // Stops it; the program's windows go back to the root window, unframed.
    ~WindowManager();
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;
    WindowManager(WindowManager&&) = delete;
    WindowManager& operator=(WindowManager&&) = delete;

    [[nodiscard]] bool running() const { return managing; }

private:
    pid_t pid = -1;
    bool managing = false;
};

} // namespace qv::test
