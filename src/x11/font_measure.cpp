// The program's font metrics: the font table's X fonts and their PostScript metrics.

#include <optional>
#include <string_view>

#include "framework/font_metrics.h"
#include "framework/postscript_port.h"
#include "x11/font_table.h"
#include "x11/ps_fonts.h"

namespace qv {
namespace {

// X fonts are already at screen resolution; PostScript metrics are scaled to the port's.
// An entry without PostScript metrics measures with its X font.
class FontTableMetrics final : public FontMetricsProvider {
public:
    std::optional<TextExtent> textExtent(std::string_view text, int32_t font, int32_t resolution,
                                         MetricsSource source) override {
        TextExtent extent;
        if (source == MetricsSource::POSTSCRIPT && xPSTextMetrics(text, font, resolution, extent)) {
            return extent;
        }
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
        // While a PostScript document is written or its pages are cut, lines are measured
        // like its text, the font's metrics looked up on first use: the X font's lines are
        // of the screen's size.
        FontLineMetrics metrics;
        if ((_printing || _psPortOpen) && xPSLineMetrics(font, resolution, metrics)) {
            return metrics;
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
