#include "base/abort_poll.h"

#include "base/error_codes.h"
#include "base/error_stack.h"
#include "base/stop_signals.h"

namespace qv {
namespace {

int32_t abortPollCount = 0;

} // namespace

void xCheckAbort() {
    // A long computation never returns to an event loop: a stop signal is served here.
    if (xPendingStopSignal() != 0) {
        xServeStopSignal();
    }
    if (++abortPollCount < ABORT_POLL_PERIOD) {
        return;
    }
    abortPollCount = 0;
    const std::optional<bool> escape = seam<KeyEventSource>().takeEscape();
    if (escape.value_or(false)) {
        xThrowError(oUserInterruptError);
    }
}

bool xUserEventPending() {
    if (seam<KeyEventSource>().pressPending()) {
        return true;
    }
    xCheckAbort();
    return false;
}

} // namespace qv
