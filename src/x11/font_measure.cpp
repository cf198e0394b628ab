// The program's font metrics: the font table's X fonts.

#include <optional>
#include <string_view>

#include "framework/font_metrics.h"
#include "x11/font_table.h"

namespace qv {
namespace {

// PostScript metrics are not read yet, so both sources measure with the X font, which is
// already at screen resolution.
class FontTableMetrics final : public FontMetricsProvider {
public:
    std::optional<TextExtent> textExtent(std::string_view text, int32_t font,
                                         int32_t /*resolution*/,
                                         MetricsSource /*source*/) override {
        TextExtent extent;
        if (!xTextExtent(text, font, extent)) {
            return std::nullopt;
        }
        return extent;
    }

    FontLineMetrics lineMetrics(int32_t font, int32_t resolution) override {
        FontTableEntry* entry = xFontEntry(font);
        if (entry == nullptr) {
            return {};
        }
        if (entry->measured != resolution) {
            xMeasureFontEntry(font, resolution);
        }
        return entry->metrics;
    }
};

} // namespace

FontMetricsProvider& SeamDefault<FontMetricsProvider>::instance() {
    static FontTableMetrics provider;
    return provider;
}

} // namespace qv
