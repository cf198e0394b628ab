// The program's font metrics: the font table's X fonts and PostScript metrics.

#include <optional>
#include <string_view>

#include "framework/font_metrics.h"

namespace qv {
namespace {

// TODO(fc): the font table is not loaded yet, so no entry has a font to measure: every text
// and line measures 0, which lays text out on top of itself. The font table answers here
// once it exists.
class FontTableMetrics final : public FontMetricsProvider {
public:
    std::optional<TextExtent> textExtent(std::string_view text, int32_t /*font*/,
                                         int32_t /*resolution*/,
                                         MetricsSource /*source*/) override {
        if (text.empty()) {
            return std::nullopt;
        }
        return TextExtent{};
    }

    FontLineMetrics lineMetrics(int32_t /*font*/, int32_t /*resolution*/) override { return {}; }
};

} // namespace

FontMetricsProvider& SeamDefault<FontMetricsProvider>::instance() {
    static FontTableMetrics provider;
    return provider;
}

} // namespace qv
