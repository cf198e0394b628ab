#pragma once

// Every function handed to Xt, Motif, Mrm or Xlib enters the program through a trampoline:
// no exception may cross the toolkit's C frames, so a trampoline catches everything and
// reports it exactly as the run loop does, and the toolkit carries on.

#include <exception>

#include "base/error_stack.h"

namespace qv {

// Shows the error alert for `code`; a failure while showing it is only logged.
void xReportLoopError(int32_t code) noexcept;
// Something other than a program error escaped: logged, then shown as "Internal Error.".
void xReportUnexpectedError() noexcept;

template <class Body>
void xTrampoline(Body&& body) noexcept {
    try {
        body();
    } catch (const QvError& error) {
        xReportLoopError(error.code);
    } catch (...) {
        xReportUnexpectedError();
    }
}

} // namespace qv
