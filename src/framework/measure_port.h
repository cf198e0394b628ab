#pragma once

// The measuring port: the base of every graph port, carrying only text measurement, so that
// layout can be done for any resolution without a drawable.

#include <cstdint>
#include <memory>
#include <string_view>

#include "framework/forward.h"
#include "framework/object.h"
#include "x11/forward.h"

namespace qv {

// Resolutions are in pixels per 16 points: 16 is one pixel per point.
constexpr int32_t RESOLUTION_POINTS = 16;

// (resolution + 8) / 16, truncated toward zero.
[[nodiscard]] constexpr int32_t oScaleForResolution(int32_t resolution) {
    return (resolution + RESOLUTION_POINTS / 2) / RESOLUTION_POINTS;
}

class oMeasurePort : public oObject {
public:
    oMeasurePort() = default;
    ~oMeasurePort() override = default;
    oMeasurePort(const oMeasurePort&) = delete;
    oMeasurePort& operator=(const oMeasurePort&) = delete;
    oMeasurePort(oMeasurePort&&) = delete;
    oMeasurePort& operator=(oMeasurePort&&) = delete;

    // right - left of measureString.
    virtual int32_t stringWidth(std::string_view text, int32_t font);
    // out = {-(left bearing), 0, advance, ascent + descent, ascent, ascent}; returns the
    // ascent. An empty text gives all zeros.
    virtual int32_t measureString(std::string_view text, int32_t font, oZone& out);
    // first and third get 0, advance the larger of width and right bearing; null outputs
    // are skipped.
    virtual void stringExtent(std::string_view text, int32_t font, int32_t* first, int32_t* advance,
                              int32_t* third);
    virtual void unsetPort();
    virtual void setPort();

    // The X half; null in measuring and PostScript ports.
    InternalPortBase* nativePort = nullptr;
    int32_t resolution = 0;
    int32_t scale = 0;
    // Measure with the PostScript font metrics instead of the X fonts.
    bool usePSMetrics = false;
};

// A measuring port for layout at another resolution (printing, pictures).
[[nodiscard]] std::unique_ptr<oMeasurePort> oNewMeasurePort(int32_t resolution, bool usePSMetrics);

} // namespace qv
