#pragma once

// Text and line metrics of the fonts of the font table. Measuring goes through a runtime
// provider: the program measures with the X fonts or the PostScript font metrics, tests
// install fixed metrics.

#include <cstdint>
#include <optional>
#include <string_view>

#include "base/seam.h"

namespace qv {

// The ink of a whole text: left bearing, the larger of width and right bearing, and the
// text's ascent and descent, in pixels.
struct TextExtent {
    int32_t leftBearing = 0;
    int32_t advance = 0;
    int32_t ascent = 0;
    int32_t descent = 0;
};

// Font-wide line metrics of a font table entry at one resolution.
struct FontLineMetrics {
    int32_t lineHeight = 0; // ascent + descent
    int32_t ascent = 0;
    int32_t descent = 0;
    int32_t height = 0;     // ascent + descent
    int32_t halfHeight = 0; // (ascent + descent) / 2
};

[[nodiscard]] constexpr FontLineMetrics oLineMetricsFrom(int32_t ascent, int32_t descent) {
    return {ascent + descent, ascent, descent, ascent + descent, (ascent + descent) / 2};
}

enum class MetricsSource : uint8_t {
    X_FONT,     // the entry's X font, already at screen resolution
    POSTSCRIPT, // the entry's PostScript font metrics, scaled to the resolution
};

class FontMetricsProvider {
public:
    FontMetricsProvider() = default;
    virtual ~FontMetricsProvider() = default;
    FontMetricsProvider(const FontMetricsProvider&) = delete;
    FontMetricsProvider& operator=(const FontMetricsProvider&) = delete;
    FontMetricsProvider(FontMetricsProvider&&) = delete;
    FontMetricsProvider& operator=(FontMetricsProvider&&) = delete;

    // The extent of `text` in font table entry `font`; nullopt for an empty text.
    // `resolution` is in pixels per 16 points.
    virtual std::optional<TextExtent> textExtent(std::string_view text, int32_t font,
                                                 int32_t resolution, MetricsSource source) = 0;
    virtual FontLineMetrics lineMetrics(int32_t font, int32_t resolution) = 0;
};

template <>
struct SeamDefault<FontMetricsProvider> {
    static FontMetricsProvider& instance();
};

// The line metrics of font table entry `font`, valid for `resolution`.
[[nodiscard]] FontLineMetrics oFontMetrics(int32_t font, int32_t resolution);

} // namespace qv
