/*
 * Builds the text line that describes a style and draws the current style's line in the palette
 * cell. The text reports the style's real size, while the drawing uses a fixed size that suits the
 * cell.
 */
#include "editor/style_cell.h"

#include <string_view>

#include "base/string_resources.h"
#include "editor/style_description.h"
#include "editor/style_gather.h"
#include "gen/rids.h"
#include "x11/font_table.h"

namespace qv {
namespace {

constexpr int32_t CELL_POINTS = 14;
constexpr int32_t LARGE_CELL_POINTS = 28;
constexpr int32_t TEXT_INSET = 4;
constexpr size_t STYLE_TEXT_ENTRY = 1;
constexpr oColor INK{16, 16, 24, 255};

std::string sizeText(int32_t size) {
    if (size >= 0) {
        return std::to_string(size);
    }
    if (size == SIZE_MIXED || size == SIZE_UNCHANGED || size == SIZE_NO_STYLE) {
        return "";
    }
    // Negative sizes are steps counted from SIZE_UNCHANGED: three above it gives "+3", and two
    // below gives "-2", whose sign comes from to_string.
    const int32_t steps = size - SIZE_UNCHANGED;
    return (steps > 0 ? "+" : "") + std::to_string(steps);
}

} // namespace

std::string tsStyleCellText(const TextStyle& s) {
    const char* letters = xGetResString(rid_BoldItalicEtcString);
    std::string text = tsShortFontName(s.name());
    // Both spaces are added even when the name or size is empty.
    text += ' ';
    text += sizeText(s.size);
    text += ' ';
    text += tsStyleLetters(s, FIELD_ON, letters != nullptr ? letters : "");
    return text;
}

void tsDrawStyleCell(oGraphPort& port, const oZone& box, bool large) {
    // Erasing comes before the early return so that an old line disappears when there is no
    // current style.
    port.eraseZone(box);
    if (_currentStyle.size == SIZE_NO_STYLE) {
        return;
    }
    TextStyle drawn = _storedStyles[STYLE_TEXT_ENTRY];
    if (_currentStyle.name() != FONT_MIXED) {
        TextStyle over = _currentStyle;
        // Only the copy is altered; the text below still describes _currentStyle itself.
        tsMixedToUnchanged(over);
        tsApplyStyle(drawn, over);
    }
    drawn.size = large ? LARGE_CELL_POINTS : CELL_POINTS;
    int32_t font = xFontIndexForStyle(&drawn);
    if (font == 0) {
        font = xFontIndexFor("Times", drawn.size, 0);
    }
    // A copy of the clip is kept so it can be put back after the line is confined to the box.
    const oZone saved = port.clip;
    port.clipToZone(&box);
    port.drawDeluxeString(tsStyleCellText(_currentStyle), font, box.left + TEXT_INSET,
                          box.top + box.height() * 3 / 4, &INK, TransferMode::TM_COPY);
    port.clipToZone(&saved);
}

} // namespace qv
