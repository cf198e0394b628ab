#pragma once

// Keyboards for the abort poll: Escape always waiting, or Escape from the second real poll
// on, so that an interruption falls inside work that has already begun.

#include <optional>

#include "app/process_services.h"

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

} // namespace qv::test
