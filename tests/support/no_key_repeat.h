#pragma once

// The test's X server repeats no key for a scope. A key the test's tool presses is held down
// only until the tool sends its release; a tool slowed by a loaded machine between the two
// holds it past the server's repeat delay, and the server then sends the key again, as for a
// user holding it down. A test that counts the keys it typed turns repeats off, so that what
// it counts is what it typed. X tests only.

#include <X11/Xlib.h>

namespace qv::test {

class NoKeyRepeat {
public:
    // Turns the repeat off on `display`'s server; the setting is the server's, for every client.
    explicit NoKeyRepeat(Display* display);
    // Gives the server back the repeat it had.
    ~NoKeyRepeat();
    NoKeyRepeat(const NoKeyRepeat&) = delete;
    NoKeyRepeat& operator=(const NoKeyRepeat&) = delete;
    NoKeyRepeat(NoKeyRepeat&&) = delete;
    NoKeyRepeat& operator=(NoKeyRepeat&&) = delete;

private:
    Display* display;
    bool repeated = false;
};

} // namespace qv::test
