/*
 * Computes text extents and line metrics from a pixel size alone, so layout results in tests do
 * not depend on real fonts.
 */
#include "support/fixed_metrics.h"

namespace qv::test {
namespace {

constexpr int32_t ASCENT_QUARTERS = 3;
constexpr int32_t QUARTERS = 4;

} // namespace

FixedMetrics::FixedMetrics()
    : installed(*this) {
}

int32_t FixedMetrics::sizeOf(int32_t font) const {
    const auto found = sizes.find(font);
    return found != sizes.end() ? found->second : FIXED_FONT_SIZE;
}

// Width counts bytes, and each division rounds down: at size 13, "abc" is 18 wide, with ascent 9
// and descent 3.
std::optional<TextExtent> FixedMetrics::textExtent(std::string_view text, int32_t font,
                                                   int32_t /*resolution*/,
                                                   MetricsSource /*source*/) {
    if (text.empty()) {
        return std::nullopt;
    }
    const int32_t size = sizeOf(font);
    return TextExtent{0, static_cast<int32_t>(text.size()) * (size / 2),
                      size * ASCENT_QUARTERS / QUARTERS, size / QUARTERS};
}

// Uses the same ascent and descent as textExtent; change both together.
FontLineMetrics FixedMetrics::lineMetrics(int32_t font, int32_t /*resolution*/) {
    const int32_t size = sizeOf(font);
    return oLineMetricsFrom(size * ASCENT_QUARTERS / QUARTERS, size / QUARTERS);
}

} // namespace qv::test
