#pragma once

// The code of the program error a piece of work throws.

#include <cstdint>

#include "base/error_stack.h"

namespace qv::test {

// Runs `body` in an error frame of its own; the code of the QvError it throws, 0 for none.
template <class Body>
int32_t ThrownCode(Body&& body) {
    try {
        const ErrorFrame frame;
        body();
    } catch (const QvError& e) {
        return e.code;
    }
    return 0;
}

} // namespace qv::test
