#pragma once

// Fixed-pitch font metrics for the headless benchmarks: no display is open, so every font
// measures as one of FONT_PX pixels at 96 dots per inch.

#include <cstdint>
#include <optional>
#include <string_view>

#include "base/seam.h"
#include "framework/font_metrics.h"

namespace qv::bench {

// 96 dots per inch
constexpr int32_t RESOLUTION = 21;
constexpr int32_t FONT_PX = 18;

class BenchMetrics final : public FontMetricsProvider {
public:
    BenchMetrics()
        : installed(*this) {}
    std::optional<TextExtent> textExtent(std::string_view text, int32_t /*font*/,
                                         int32_t /*resolution*/,
                                         MetricsSource /*source*/) override {
        if (text.empty()) {
            return std::nullopt;
        }
        return TextExtent{0, static_cast<int32_t>(text.size()) * FONT_PX / 2, FONT_PX * 3 / 4,
                          FONT_PX / 4};
    }
    FontLineMetrics lineMetrics(int32_t /*font*/, int32_t /*resolution*/) override {
        return oLineMetricsFrom(FONT_PX * 3 / 4, FONT_PX / 4);
    }

private:
    ScopedSeam<FontMetricsProvider> installed;
};

} // namespace qv::bench
