/*
 * Measures text by asking the font metrics provider for an extent at the port's own resolution,
 * from PostScript or X font metrics. Both measureString and stringExtent go through extentOf and
 * turn a missing extent into zeros, and stringWidth reduces measureString's zone to its width. The
 * port needs resolution and usePSMetrics set before it measures, which oNewMeasurePort does.
 */
#include "framework/measure_port.h"

#include <optional>

#include "base/assert_log.h"
#include "base/seam.h"
#include "framework/font_metrics.h"
#include "framework/zone.h"

namespace qv {
namespace {

std::optional<TextExtent> extentOf(const oMeasurePort& port, std::string_view text, int32_t font) {
    const MetricsSource source =
        port.usePSMetrics ? MetricsSource::POSTSCRIPT : MetricsSource::X_FONT;
    return seam<FontMetricsProvider>().textExtent(text, font, port.resolution, source);
}

} // namespace

int32_t oMeasurePort::stringWidth(std::string_view text, int32_t font) {
    oZone zone;
    // A virtual call, so an override of measureString changes the width too. Left bearing 2 and
    // advance 40 give 42 here, where stringExtent reports 40.
    measureString(text, font, zone);
    return zone.width();
}

int32_t oMeasurePort::measureString(std::string_view text, int32_t font, oZone& out) {
    const std::optional<TextExtent> extent = extentOf(*this, text, font);
    if (!extent) {
        out = oZone{};
        return 0;
    }
    out = oZone{-extent->leftBearing, 0,
                extent->advance,      extent->ascent + extent->descent,
                extent->ascent,       extent->ascent};
    return extent->ascent;
}

void oMeasurePort::stringExtent(std::string_view text, int32_t font, int32_t* first,
                                int32_t* advance, int32_t* third) {
    if (first != nullptr) {
        *first = 0;
    }
    if (third != nullptr) {
        *third = 0;
    }
    if (advance != nullptr) {
        const std::optional<TextExtent> extent = extentOf(*this, text, font);
        *advance = extent ? extent->advance : 0;
    }
}

void oMeasurePort::unsetPort() {
    QV_CHECK(false, "oGr::unsetPort");
}

void oMeasurePort::setPort() {
    QV_CHECK(false, "oGr::setPort");
}

std::unique_ptr<oMeasurePort> oNewMeasurePort(int32_t resolution, bool usePSMetrics) {
    auto port = std::make_unique<oMeasurePort>();
    port->resolution = resolution;
    // Rounds to the nearest whole scale: resolution 24 gives 32 / 16 = 2, and 23 gives 1.
    port->scale = oScaleForResolution(resolution);
    port->usePSMetrics = usePSMetrics;
    return port;
}

} // namespace qv
