#pragma once

// The bell the engine rings when a step ends: the display's in the program, which the X layer
// provides (SeamDefault<Bell>), a counter in tests.

#include "base/seam.h"

namespace qv {

class Bell {
public:
    Bell() = default;
    virtual ~Bell() = default;
    Bell(const Bell&) = delete;
    Bell& operator=(const Bell&) = delete;
    Bell(Bell&&) = delete;
    Bell& operator=(Bell&&) = delete;

    virtual void ring() = 0;
};

template <>
struct SeamDefault<Bell> {
    static Bell& instance();
};

void xBeep();

} // namespace qv
