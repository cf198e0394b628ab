#pragma once

// The rules of one paste from another program, without X, so that they are tested on their
// own: how long the paste may wait in all, and what a change of the selection's owner during
// the wait means.

#include <cstdint>

#include "x11/clip_incr.h"

namespace qv {

// The time one paste waits for the owner, across all the requests it makes (the list of
// targets, then the data, perhaps in pieces): CLIPBOARD_TRANSFER_TICKS in all, however many
// requests there are. Ticks are hundredths of a second and wrap, so spans are differences.
class ClipPasteBudget {
public:
    // A request starts waiting at tick `now`.
    void begin(uint32_t now) noexcept { started = now; }
    // The ticks the paste has waited by `now`, the running request's included.
    [[nodiscard]] uint32_t waited(uint32_t now) const noexcept { return spent + (now - started); }
    // The running request counts as begun `spent` ticks before it did.
    [[nodiscard]] bool overdue(uint32_t now) const noexcept {
        return ClipTransferOverdue(started - spent, now);
    }
    // The running request ends at `now`: its wait counts against the requests after it.
    void end(uint32_t now) noexcept { spent = waited(now); }

private:
    uint32_t spent = 0;
    uint32_t started = 0;
};

// What became of the owner a request was sent to, by the selection's owner now.
enum class ClipOwnerNow : uint8_t {
    SAME,    // it still holds the selection
    GONE,    // nobody holds it: the owner ended or gave it up
    CHANGED, // another window took it (something else was copied meanwhile)
};

[[nodiscard]] constexpr ClipOwnerNow ClipOwnerAfter(unsigned long asked,
                                                    unsigned long now) noexcept {
    if (now == asked) {
        return ClipOwnerNow::SAME;
    }
    return now == 0 ? ClipOwnerNow::GONE : ClipOwnerNow::CHANGED;
}

} // namespace qv
