/*
 * Turns a font table entry into a standard PostScript font name and measures text from that font's
 * AFM widths, without asking a display. The public calls taking a font number look up its entry,
 * and xPSFontFor finds the AFM record by the standard name and keeps it in the descriptor's afm
 * field. The widths and heights are then summed in AFM units and scaled to the caller's resolution
 * by xPSScale. The search path is built at the first lookup that needs it, and xResetPSFonts must
 * run for records already kept to be looked up again.
 */
#include "x11/ps_fonts.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "base/error_stack.h"
#include "framework/afm_catalog.h"
#include "framework/postscript_port.h"
#include "x11/font_table.h"

namespace qv {

std::string _psDeferredError;

namespace {

// AFM units are 1/1000 of the size; a resolution is device units per 16 points.
constexpr int64_t AFM_UNITS_PER_POINT_16 = int64_t{1000} * RESOLUTION_POINTS;
// Room added to every character and above the ascender, in AFM units.
constexpr int32_t CHAR_SPACING = 30;
constexpr int32_t ASCENT_ROOM = 50;
constexpr int32_t EM = 1000;

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}

bool has(const std::string& text, std::string_view word) {
    return text.find(word) != std::string::npos;
}

// False until the AFM folder path is built for the current afmDirectory resource.
bool afmPathBuilt = false;

// Null for an unknown font number as well as for an entry without metrics; during printing the
// second case throws instead.
const AFMFontInfo* recordOf(int32_t font) {
    FontTableEntry* entry = xFontEntry(font);
    return entry == nullptr ? nullptr : xPSFontFor(entry->desc);
}

} // namespace

std::string_view xPSStandardName(std::string_view family, uint8_t style) {
    const std::string n = lower(family);
    // Bold adds 1 and italic 2, the order of each name table: bold italic is 3, so a Helvetica
    // family gives Helvetica-BoldOblique.
    const size_t variant =
        ((style & FONT_BOLD) != 0 ? 1U : 0U) | ((style & FONT_ITALIC) != 0 ? 2U : 0U);
    if (has(n, "helv")) {
        constexpr std::array<std::string_view, 4> NAMES = {
            "Helvetica", "Helvetica-Bold", "Helvetica-Oblique", "Helvetica-BoldOblique"};
        return NAMES.at(variant);
    }
    if (has(n, "symbol")) {
        return "Symbol";
    }
    if (has(n, "courier") || has(n, "fixed")) {
        constexpr std::array<std::string_view, 4> NAMES = {
            "Courier", "Courier-Bold", "Courier-Oblique", "Courier-BoldOblique"};
        return NAMES.at(variant);
    }
    // A family matched by none of the tests above is set in Times, so a name always comes back.
    constexpr std::array<std::string_view, 4> NAMES = {"Times-Roman", "Times-Bold", "Times-Italic",
                                                       "Times-BoldItalic"};
    return NAMES.at(variant);
}

AFMFontInfo* xPSFontFor(xFontDesc& desc) {
    if (desc.afm != nullptr) {
        return static_cast<AFMFontInfo*>(desc.afm);
    }
    if (!afmPathBuilt) {
        xInitAFMPath();
        afmPathBuilt = true;
    }
    // Only a record that was found is kept; after a failure afm stays null and the next call
    // searches again.
    AFMFontInfo* found = xFindAFM(xPSStandardName(desc.family, desc.style));
    if (found != nullptr) {
        desc.afm = found;
        return found;
    }
    if (_printing) {
        xThrowError(xPSGenerationError);
    }
    // The first error stays until it is cleared; later ones do not replace it.
    if (_psDeferredError.empty()) {
        _psDeferredError =
            std::string(xErrorMessageText(xPSGenerationError)).substr(0, PS_DEFERRED_ERROR_MAX);
    }
    return nullptr;
}

bool xPSFontName(int32_t font, PSFontSpec& out) {
    FontTableEntry* entry = xFontEntry(font);
    if (entry == nullptr) {
        return false;
    }
    const xFontDesc& desc = entry->desc;
    const std::string_view standard = xPSStandardName(desc.family, desc.style);
    // Filled in before the record is looked up, so that a false answer still leaves a usable name,
    // size and style.
    out.name = standard;
    out.size = desc.size;
    out.bold = (desc.style & FONT_BOLD) != 0;
    out.italic = (desc.style & FONT_ITALIC) != 0;
    out.underline = (desc.style & FONT_UNDERLINE) != 0;
    out.kind = 'p';
    const AFMFontInfo* record = xPSFontFor(entry->desc);
    if (record == nullptr) {
        return false;
    }
    // A substitute from another family is written under its own name, which the printer
    // then has; the standard fonts and their free stand-ins keep the standard name.
    const std::string& own = record->global.fontName;
    if (own != standard && own != xAFMAlias(standard)) {
        out.name = own;
    }
    return true;
}

int32_t xPSScale(int32_t value, int32_t size, int32_t resolution) {
    // Multiplied in 64 bits, as the total of a long text times size and resolution can pass 32. A
    // value of 1000 at size 12 and resolution 67 is 804000 / 16000, cut to 50.
    const int64_t scaled = static_cast<int64_t>(value) * size * resolution / AFM_UNITS_PER_POINT_16;
    return static_cast<int32_t>(scaled);
}

bool xPSTextMetrics(std::string_view text, int32_t font, int32_t resolution, TextExtent& out) {
    if (text.empty()) {
        return false;
    }
    const AFMFontInfo* record = recordOf(font);
    out.leftBearing = 0;
    if (record == nullptr) {
        return false;
    }
    // The entry needs no null check here: a record was found through it.
    const int32_t size = xFontEntry(font)->desc.size;
    int64_t sum = 0;
    for (const char c : text) {
        // The cast keeps bytes from 128 up from becoming negative indexes. Widths are summed
        // unscaled so that rounding happens once: two characters of 500 give 1060, or 53 units at
        // size 12 and resolution 67, where scaling each alone would give 26 + 26.
        sum += record->widths[static_cast<unsigned char>(c)] + CHAR_SPACING;
    }
    const auto total = static_cast<int32_t>(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX));
    out.advance = xPSScale(total, size, resolution);
    out.ascent = xPSScale(afmAscender(*record) + ASCENT_ROOM, size, resolution);
    // AFM descenders are negative below the baseline; the sign is turned so that descent counts
    // downwards as a positive number.
    out.descent = xPSScale(-afmDescender(*record), size, resolution);
    return true;
}

bool xPSLineMetrics(int32_t font, int32_t resolution, FontLineMetrics& out) {
    const AFMFontInfo* record = recordOf(font);
    if (record == nullptr) {
        return false;
    }
    const int32_t size = xFontEntry(font)->desc.size;
    const int32_t h = xPSScale(EM, size, resolution);
    const int32_t ascent = xPSScale(afmAscender(*record) + ASCENT_ROOM, size, resolution);
    const int32_t descent = xPSScale(-afmDescender(*record), size, resolution);
    out = FontLineMetrics{h, ascent, descent, h, (ascent + descent) / 2};
    return true;
}

// Drops only the path, not the records already kept: the next lookup of an entry without one
// builds it anew.
void xDeferAFMPath() noexcept {
    afmPathBuilt = false;
}

void xResetPSFonts() {
    xInitAFMPath();
    afmPathBuilt = true;
    for (FontTableEntry& entry : _fontTable.entries) {
        entry.desc.afm = nullptr;
    }
    // The standard fonts keep descriptors outside the table's entries, so their records are
    // cleared separately.
    for (int32_t i = 0; i < STD_FONT_COUNT; ++i) {
        xStdFont(i).afm = nullptr;
    }
}

} // namespace qv
