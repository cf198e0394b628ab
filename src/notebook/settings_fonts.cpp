#include "notebook/settings_fonts.h"

namespace qv {
namespace {

// The standard text font when the server lists no notebook font of its own.
constexpr const char* FALLBACK_TEXT_FONT = "Times";
constexpr int32_t FALLBACK_TEXT_FONT_SIZE = 12;

} // namespace

StandardFont StandardTextFont() {
    return StandardFont{FALLBACK_TEXT_FONT, FALLBACK_TEXT_FONT_SIZE};
}

void ResetStoredTextStyles() {
}

void KeepFontOfInterfaceScript(std::array<char, 128>& /*fontName*/) {
}

std::array<int32_t, 3> FontIndexesForSizes(const char* /*family*/,
                                           const std::array<int32_t, 3>& /*sizes*/,
                                           FontFace /*face*/) {
    return {0, 0, 0};
}

bool DigitsDescendBelowBaseline(int32_t /*font*/) {
    return false;
}

} // namespace qv
