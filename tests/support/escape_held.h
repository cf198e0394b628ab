#pragma once

// Keyboards for the abort poll: Escape always waiting, or Escape from the second real poll
// on, so that an interruption falls inside work that has already begun.

#include <cstdint>
#include <optional>

#include "base/abort_poll.h"

namespace qv::test {

struct EscapeHeld final : KeyEventSource {
    std::optional<bool> takeEscape() override { return true; }
    bool pressPending() override { return true; }
};

struct EscapeAfterOnePoll final : KeyEventSource {
    std::optional<bool> takeEscape() override {
        ++polls;
        return polls == 1 ? std::nullopt : std::optional<bool>(true);
    }
    bool pressPending() override { return polls > 0; }
    int polls = 0;
};

// Escape on the n-th call of the abort poll that reaches the key queue, and on no other.
struct EscapeOnPoll final : KeyEventSource {
    std::optional<bool> takeEscape() override {
        ++polls;
        return polls == escapeAt ? std::optional<bool>(true) : std::nullopt;
    }
    bool pressPending() override { return false; }

    // Places Escape at the p-th call of the abort poll from now (from 1). The poll asks the
    // keys only on every ABORT_POLL_PERIOD-th call, so its own count is brought to 0 first.
    void armAtPoll(int32_t p) {
        escapeAt = 0;
        polls = 0;
        while (polls == 0) {
            xCheckAbort();
        }
        const int32_t m = (p + ABORT_POLL_PERIOD - 1) / ABORT_POLL_PERIOD;
        for (int32_t k = ABORT_POLL_PERIOD * m - p; k > 0; --k) {
            xCheckAbort();
        }
        polls = 0;
        escapeAt = m;
    }

    int32_t polls = 0;
    int32_t escapeAt = 0;
};

} // namespace qv::test
