#pragma once

// Fixed font metrics for layout tests, installed for the lifetime of the object.
//
// Every font measures as a fixed-pitch font of `size` pixels (FIXED_FONT_SIZE unless set
// with setSize): each character is size / 2 wide with no bearings, the ascent is
// size * 3 / 4, the descent size / 4 and the line height their sum. The resolution and the
// PostScript flag do not change anything, as with screen fonts. With the default size a
// character is 6 wide, the ascent 9, the descent 3 and the line height 12.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string_view>

#include "base/seam.h"
#include "framework/font_metrics.h"
#include "framework/measure_port.h"

namespace qv::test {

constexpr int32_t FIXED_FONT_SIZE = 12;

class FixedMetrics final : public FontMetricsProvider {
public:
    FixedMetrics();
    ~FixedMetrics() override = default;
    FixedMetrics(const FixedMetrics&) = delete;
    FixedMetrics& operator=(const FixedMetrics&) = delete;
    FixedMetrics(FixedMetrics&&) = delete;
    FixedMetrics& operator=(FixedMetrics&&) = delete;

    std::optional<TextExtent> textExtent(std::string_view text, int32_t font, int32_t resolution,
                                         MetricsSource source) override;
    FontLineMetrics lineMetrics(int32_t font, int32_t resolution) override;

    // Makes font table entry `font` measure as a font of `size` pixels.
    void setSize(int32_t font, int32_t size) { sizes[font] = size; }
    [[nodiscard]] int32_t sizeOf(int32_t font) const;
    [[nodiscard]] int32_t charWidth(int32_t font) const { return sizeOf(font) / 2; }

private:
    std::map<int32_t, int32_t> sizes;
    ScopedSeam<FontMetricsProvider> installed;
};

// A measuring port at one pixel per point that measures with fixed metrics.
struct FixedMeasurePort {
    FixedMetrics metrics;
    std::unique_ptr<oMeasurePort> port = oNewMeasurePort(RESOLUTION_POINTS, false);
};

} // namespace qv::test
