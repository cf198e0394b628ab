#pragma once

// A notebook view that draws nothing and logs each invalidation, null for the whole view.

#include <optional>
#include <vector>

#include "display/layout_fixture.h"
#include "display/notebook_view.h"
#include "framework/zone.h"

namespace qv::test {

class LoggingView final : public NotebookView {
public:
    explicit LoggingView(const oZone& viewBounds) {
        resolution = RESOLUTION_96_DPI;
        scale = 1;
        bounds = viewBounds;
        clip = viewBounds;
    }
    void invalidate(const oZone* zone) override {
        log.push_back(zone != nullptr ? std::optional<oZone>(*zone) : std::nullopt);
    }
    std::vector<std::optional<oZone>> log;
};

} // namespace qv::test
