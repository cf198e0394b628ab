#include "notebook/settings_fonts.h"

#include "editor/text_style.h"
#include "framework/font_metrics.h"
#include "x11/font_table.h"

namespace qv {
namespace {

// The standard font of the notebook (the font of every letter without one of its own).
constexpr int32_t NOTEBOOK_STD_FONT = 1;
// What the notebook font is when the server lists none of its own.
constexpr const char* FALLBACK_TEXT_FONT = "Times";
constexpr int32_t FALLBACK_TEXT_FONT_SIZE = 12;
constexpr std::string_view DIGITS = "0123456789";

uint8_t StyleBits(FontFace face) {
    switch (face) {
    case FontFace::PLAIN:
    case FontFace::PLAIN_IN_LANGUAGE:
        return 0;
    case FontFace::ITALIC:
        return FONT_ITALIC;
    case FontFace::BOLD:
        return FONT_BOLD;
    case FontFace::BOLD_ITALIC:
        return FONT_BOLD | FONT_ITALIC;
    }
    return 0;
}

} // namespace

StandardFont StandardTextFont() {
    const xFontDesc& desc = xStdFont(NOTEBOOK_STD_FONT);
    // Before the fonts are set up the descriptor names no family yet.
    if (desc.family.empty() || desc.family == "*" || desc.size <= 0) {
        return StandardFont{FALLBACK_TEXT_FONT, FALLBACK_TEXT_FONT_SIZE};
    }
    return StandardFont{desc.family, desc.size};
}

void ResetStoredTextStyles() {
    tsResetStoredStyles();
}

void KeepFontOfInterfaceScript(std::array<char, 128>& /*fontName*/) {
    // Every interface language the program carries is written in the Roman script, where
    // any expression font will do.
}

std::array<int32_t, 3> FontIndexesForSizes(const char* family, const std::array<int32_t, 3>& sizes,
                                           FontFace face) {
    std::array<int32_t, 3> fonts{};
    for (size_t level = 0; level < sizes.size(); ++level) {
        fonts[level] = xFontIndexFor(family, sizes[level], StyleBits(face));
    }
    return fonts;
}

bool DigitsDescendBelowBaseline(int32_t font) {
    TextExtent extent;
    return xTextExtent(DIGITS, font, extent) && extent.descent > 0;
}

} // namespace qv
