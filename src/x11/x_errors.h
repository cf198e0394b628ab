#pragma once

// X protocol errors of requests that may fail for reasons outside the program (out of
// server memory). For its lifetime a trap records the errors instead of reporting them;
// the issuer synchronises and then decides, in normal code, what to throw.

#include <cstdint>

struct _XDisplay; // NOLINT(bugprone-reserved-identifier): an X type

namespace qv {

class XErrorTrap {
public:
    XErrorTrap();
    ~XErrorTrap();
    XErrorTrap(const XErrorTrap&) = delete;
    XErrorTrap& operator=(const XErrorTrap&) = delete;
    XErrorTrap(XErrorTrap&&) = delete;
    XErrorTrap& operator=(XErrorTrap&&) = delete;

    // Waits for the server to answer every request so far; the first error code since the
    // trap was set, 0 when none.
    [[nodiscard]] int32_t sync();

private:
    void* previous = nullptr;
    // The next request's serial right after the last sync: no request since means nothing
    // left to wait for.
    unsigned long syncedTo = 0;
};

} // namespace qv
