#include "base/abort_poll.h"

#include "base/error_codes.h"
#include "base/error_stack.h"

namespace qv {
namespace {

int32_t abortPollCount = 0;

} // namespace

void xCheckAbort() {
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
