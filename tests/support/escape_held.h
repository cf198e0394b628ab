#pragma once

// A keyboard on which Escape is always waiting, so the next real abort poll throws.

#include <optional>

#include "app/process_services.h"

namespace qv::test {

struct EscapeHeld final : KeyEventSource {
    std::optional<bool> takeEscape() override { return true; }
    bool pressPending() override { return true; }
};

} // namespace qv::test
