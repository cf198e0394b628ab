/*
 * Turns font descriptors into loaded X fonts and hands them out as indices into _fontTable.
 * xAddFont finds or appends a descriptor; xLoadFont loads it on first use under the name from
 * xFontDescXLFD, which searches the family list and the server and stores the result. A failed
 * search falls back to the notebook font's name and then to LAST_RESORT_FONT. xInitFonts must run
 * before xInitFontTable, which takes the dialog font from stdFonts and makes it entry 0, the index
 * returned when a font cannot be loaded. The measuring functions work on these indices.
 */
#include "x11/font_table.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include <X11/Xlib.h>
#include <Xm/Xm.h>

#include "base/app_resources.h"
#include "base/assert_log.h"
#include "framework/text_style_record.h"
#include "x11/font_family.h"
#include "x11/font_names.h"
#include "x11/graphics.h"
#include "x11/ps_fonts.h"

namespace qv {

// The functions below only append entries until xInitFontTable clears them, so an index keeps its
// meaning, whereas a pointer to an entry may dangle once xAddFont grows the vector.
FontTable _fontTable;
int32_t _dialogFontIndex = 0;

namespace {

constexpr int32_t TENTHS = 10;
constexpr int32_t STANDARD_SIZE = 12;
constexpr int32_t DPI_75 = 75;
constexpr int32_t DPI_100 = 100;
constexpr size_t XLFD_BUFFER = 256;

enum StdFont : uint8_t {
    STD_DIALOG = 0,
    STD_NOTEBOOK = 1,
    STD_HELVETICA = 2,
    STD_COURIER = 3,
    STD_SYMBOL = 4,
    STD_PALETTE = 5,
};

std::array<xFontDesc, STD_FONT_COUNT> stdFonts;
XFontStruct* lastResortFont = nullptr;
bool lastResortTried = false;

XFontStruct* asFont(void* font) {
    return static_cast<XFontStruct*>(font);
}

bool sameFamily(const std::string& a, const std::string& b) {
    return xFamilyKey(a) == xFamilyKey(b);
}

xFontDesc plainDesc(const char* family, int32_t size, uint8_t style) {
    xFontDesc d;
    d.family = std::string(family).substr(0, FONT_FAMILY_MAX);
    d.size = size;
    d.style = style;
    return d;
}

// "-*-<Family>-<weight>-<slant>-normal-*-". The setwidth is pinned to "normal": a wildcard
// there lets the server pick condensed fonts where no normal bitmap exists at that size.
std::string xlfdBase(const xFontFamily& f, uint8_t style) {
    // A family without a word for the wanted weight gets a star, which leaves the choice to the
    // server. Bold italic Times with the words "bold" and "i" gives "-*-Times-bold-i-normal-*-".
    const char* weight = (style & FONT_BOLD) != 0 ? f.bold : f.regular;
    const char* slant = "r";
    if ((style & FONT_ITALIC) != 0) {
        slant = f.italic != nullptr ? f.italic : "*";
    }
    return "-*-" + f.name + "-" + (weight != nullptr ? weight : "*") + "-" + slant + "-normal-*-";
}

// Completes the fourteen fields: 120 tenths and "75-75" append "*-120-75-75-*-*-*-*", the first
// star being the pixel size.
std::string withSize(const std::string& base, uint32_t tenths, const char* resolutions) {
    std::array<char, XLFD_BUFFER> tail{};
    std::snprintf(tail.data(), tail.size(), "*-%u-%s-*-*-*-*", tenths, resolutions);
    return base + tail.data();
}

// The notebook font's own search can end here again. The flag breaks that circle: the inner call
// returns LAST_RESORT_FONT, which then becomes the notebook font's stored name.
std::string stdNotebookXLFD() {
    static bool searching = false;
    if (searching) {
        return LAST_RESORT_FONT;
    }
    searching = true;
    std::string name = xFontDescXLFD(stdFonts[STD_NOTEBOOK]);
    searching = false;
    return name;
}

// Tries the exact size at the screen's resolution, then a listed size at any resolution, then the
// notebook font.
std::string searchXLFD(const xFontDesc& desc) {
    const xFontFamily* f = xFindFamily(desc.family);
    if (f == nullptr) {
        return stdNotebookXLFD();
    }
    const std::string base = xlfdBase(*f, desc.style);
    const auto tenths = static_cast<uint32_t>(std::abs(desc.size * TENTHS));
    const int32_t dpi = xgGraph.screenDpi <= XLFD_75_DPI_LIMIT ? DPI_75 : DPI_100;
    std::array<char, 16> resolutions{};
    std::snprintf(resolutions.data(), resolutions.size(), "%d-%d", dpi, dpi);
    std::string name = withSize(base, tenths, resolutions.data());
    FontNameSource& server = seam<FontNameSource>();
    if (f->scalable || server.listsMatch(name)) {
        return name;
    }
    if (!f->sizes.empty()) {
        // Takes the next listed size up, or the largest when there is none: with 80, 100 and 140
        // listed, 11 points (110) picks 140, and so does 18 points (180).
        const auto at = f->sizes.lower_bound(static_cast<int32_t>(tenths));
        const int32_t nearest = at != f->sizes.end() ? *at : *f->sizes.rbegin();
        name = withSize(base, static_cast<uint32_t>(nearest), "*-*");
        // Asked again because sizes gathers all weights and slants of the family, and the wanted
        // style may lack this size.
        if (server.listsMatch(name)) {
            return name;
        }
    }
    return stdNotebookXLFD();
}

XFontStruct* loadLastResort() {
    // The one try is used up only when a display exists, so an earlier call does not block a later
    // load.
    if (!lastResortTried && xgGraph.xoDisplay != nullptr) {
        lastResortTried = true;
        lastResortFont = XLoadQueryFont(xgGraph.xoDisplay, LAST_RESORT_FONT);
    }
    return lastResortFont;
}

// Releases first, because the assignment in the else branch would overwrite a loaded font's
// pointer without freeing the font. A resource name that is empty or not listed by the server
// gives 12 point Times.
void buildStdFont(StdFont index, const std::string& resourceName) {
    xFontDescRelease(stdFonts[index]);
    if (!resourceName.empty() && seam<FontNameSource>().listsMatch(resourceName)) {
        xFontDescFromXLFD(stdFonts[index], resourceName.c_str());
    } else {
        stdFonts[index] = plainDesc("Times", STANDARD_SIZE, 0);
    }
}

StdFont stdFontOfLetter(char letter) {
    switch (letter) {
    case 'd':
        return STD_DIALOG;
    case 'h':
        return STD_HELVETICA;
    case 'c':
    case 'f':
        return STD_COURIER;
    case 's':
        return STD_SYMBOL;
    case 'p':
        return STD_PALETTE;
    default:
        return STD_NOTEBOOK;
    }
}

} // namespace

// xlfd and the loaded font play no part, so descriptors with different server names count as one
// font when family, size and style bits agree.
bool xSameFontDesc(const xFontDesc& a, const xFontDesc& b) {
    return sameFamily(a.family, b.family) && a.size == b.size &&
           (a.style & FONT_STYLE_BITS) == (b.style & FONT_STYLE_BITS);
}

// The name is kept in xlfd, so xFontDescXLFD returns it without a search. `name` must not point
// into desc itself, which is released before the name is read.
void xFontDescFromXLFD(xFontDesc& desc, const char* name) {
    xFontDescRelease(desc);
    if (name == nullptr) {
        xAssertFailed(__FILE__, __LINE__, "_fullname");
        return;
    }
    const std::string_view full(name);
    desc.xlfd = std::string(full.substr(0, XLFD_MAX));
    const std::string_view family = xXLFDField(full, FIELD_FAMILY);
    desc.family = family.empty() ? "*" : std::string(family.substr(0, FONT_FAMILY_MAX));
    if (xBoldWord(xXLFDField(full, FIELD_WEIGHT)) != nullptr) {
        desc.style |= FONT_BOLD;
    }
    if (xItalicWord(xXLFDField(full, FIELD_SLANT)) != nullptr) {
        desc.style |= FONT_ITALIC;
    }
    const std::string_view size = xXLFDField(full, FIELD_POINT_SIZE);
    // A field that is no number leaves 0 here, hence size 0; 125 tenths are cut to 12 points.
    int32_t tenths = 0;
    (void)std::from_chars(size.data(), size.data() + size.size(), tenths);
    desc.size = tenths / TENTHS;
}

// The descriptor that loaded a font frees it here, which is why xAddFont clears xfont in its copy.
void xFontDescRelease(xFontDesc& desc) {
    if (desc.xfont != nullptr && xgGraph.xoDisplay != nullptr) {
        XFreeFont(xgGraph.xoDisplay, asFont(desc.xfont));
    }
    desc = xFontDesc{};
    desc.family.clear();
}

// The search runs once per descriptor. Changing family, size or style afterwards does not change
// the name until xlfd is emptied.
const std::string& xFontDescXLFD(xFontDesc& desc) {
    if (desc.xlfd.empty()) {
        desc.xlfd = searchXLFD(desc).substr(0, XLFD_MAX);
    }
    return desc.xlfd;
}

xFontDesc xFontDescFromStyle(const TextStyle& style) {
    uint8_t bits = 0;
    if (style.fields[FIELD_BOLD] == FIELD_ON) {
        bits |= FONT_BOLD;
    }
    if (style.fields[FIELD_ITALIC] == FIELD_ON) {
        bits |= FONT_ITALIC;
    }
    if (style.fields[FIELD_UNDERLINE] == FIELD_ON) {
        bits |= FONT_UNDERLINE;
    }
    return plainDesc(std::string(style.name()).c_str(), style.size, bits);
}

int32_t xFontIndexForStyle(const TextStyle* style) {
    if (style == nullptr) {
        return 0;
    }
    const xFontDesc desc = xFontDescFromStyle(*style);
    return xFontIndexFor(desc.family, desc.size, desc.style);
}

void xGetFontStyle(int32_t font, TextStyle& out) {
    const FontTableEntry* entry = xFontEntry(font);
    if (entry == nullptr) {
        return;
    }
    out.setName(entry->desc.family);
    out.size = entry->desc.size;
    // Fields other than the three set below are switched off, whatever `out` held before.
    out.fields.fill(FIELD_OFF);
    out.fields[FIELD_BOLD] = (entry->desc.style & FONT_BOLD) != 0 ? FIELD_ON : FIELD_OFF;
    out.fields[FIELD_ITALIC] = (entry->desc.style & FONT_ITALIC) != 0 ? FIELD_ON : FIELD_OFF;
    out.fields[FIELD_UNDERLINE] = (entry->desc.style & FONT_UNDERLINE) != 0 ? FIELD_ON : FIELD_OFF;
}

void* xLoadFont(xFontDesc* desc) {
    if (desc == nullptr) {
        xAssertFailed(__FILE__, __LINE__, "pfont");
        return nullptr;
    }
    // A failed load leaves xfont null, so the next call asks the server again, under the name
    // already found.
    if (desc->xfont == nullptr && xgGraph.xoDisplay != nullptr) {
        desc->xfont = XLoadQueryFont(xgGraph.xoDisplay, xFontDescXLFD(*desc).c_str());
    }
    return desc->xfont;
}

unsigned long xFontId(xFontDesc& desc) {
    const XFontStruct* font = asFont(xLoadFont(&desc));
    return font != nullptr ? font->fid : 0;
}

int32_t xAddFont(const xFontDesc& desc) {
    std::vector<FontTableEntry>& entries = _fontTable.entries;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (xSameFontDesc(entries[i].desc, desc)) {
            return static_cast<int32_t>(i);
        }
    }
    if (_fontTable.capacity < FONT_TABLE_START) {
        _fontTable.capacity = FONT_TABLE_START;
    }
    if (entries.size() == _fontTable.capacity) {
        _fontTable.capacity *= 2;
    }
    entries.reserve(_fontTable.capacity);
    FontTableEntry entry;
    // The copy takes xlfd along, so a font built from a resource keeps that exact server name.
    entry.desc = desc;
    entry.desc.xfont = nullptr; // the caller keeps its own loaded font
    entries.push_back(std::move(entry));
    return static_cast<int32_t>(entries.size() - 1);
}

FontTableEntry* xFontEntry(int32_t font) {
    if (font < 0 || static_cast<size_t>(font) >= _fontTable.entries.size()) {
        xAssertFailed(__FILE__, __LINE__, "font index");
        return nullptr;
    }
    return &_fontTable.entries[static_cast<size_t>(font)];
}

// Unlike in xFontEntry, an index out of range is not logged: it gets the last resort font, as does
// an entry whose load fails. The result is null when that font is missing too.
void* xEntryFont(int32_t font) {
    if (font < 0 || static_cast<size_t>(font) >= _fontTable.entries.size()) {
        return loadLastResort();
    }
    void* loaded = xLoadFont(&_fontTable.entries[static_cast<size_t>(font)].desc);
    return loaded != nullptr ? loaded : loadLastResort();
}

// The descriptor stays in the table even when its font cannot be loaded; the caller then gets
// index 0.
int32_t xFontIndexFor(std::string_view family, int32_t size, uint8_t style) {
    const int32_t index = xAddFont(plainDesc(std::string(family).c_str(), size, style));
    if (xLoadFont(&_fontTable.entries[static_cast<size_t>(index)].desc) == nullptr) {
        return 0;
    }
    return index;
}

int32_t xStdFontIndex(char letter) {
    const int32_t index = xAddFont(stdFonts[stdFontOfLetter(letter)]);
    if (xLoadFont(&_fontTable.entries[static_cast<size_t>(index)].desc) == nullptr) {
        return 0;
    }
    return index;
}

std::string_view xStdFontFamily(char letter) {
    return stdFonts[stdFontOfLetter(letter)].family;
}

void xMeasureFontEntry(int32_t font, int32_t resolution) {
    FontTableEntry* entry = xFontEntry(font);
    if (entry == nullptr) {
        return;
    }
    // X fonts are already at screen resolution, so the resolution does not change them.
    const XFontStruct* x = asFont(xEntryFont(font));
    // Without a font the metrics are zero, yet the entry counts as measured, so lineMetrics does
    // not measure it again at the same resolution.
    entry->metrics = x != nullptr ? oLineMetricsFrom(x->ascent, x->descent) : FontLineMetrics{};
    entry->measured = resolution;
}

void xInitFontTable() {
    xDeferAFMPath();
    _fontTable.entries.clear();
    _fontTable.capacity = FONT_TABLE_START;
    _fontTable.entries.reserve(FONT_TABLE_START);
    _dialogFontIndex = xStdFontIndex('d');
}

xFontDesc& xStdFont(int32_t index) {
    return stdFonts[static_cast<size_t>(std::clamp(index, 0, STD_FONT_COUNT - 1))];
}

void xInitFonts() {
    const AppResources& resources = xAppResources();
    buildStdFont(STD_DIALOG, resources.dialogListboxFont);
    buildStdFont(STD_NOTEBOOK, resources.notebookFont);
    stdFonts[STD_HELVETICA] = plainDesc("Helvetica", STANDARD_SIZE, 0);
    stdFonts[STD_COURIER] = plainDesc("Courier", STANDARD_SIZE, 0);
    stdFonts[STD_SYMBOL] = plainDesc("Symbol", STANDARD_SIZE, 0);
    stdFonts[STD_PALETTE] = plainDesc("Helvetica", STANDARD_SIZE, 0);
    auto* helvetica = asFont(xLoadFont(&stdFonts[STD_HELVETICA]));
    if (helvetica == nullptr) {
        helvetica = loadLastResort();
    }
    // An existing list is kept; xReleaseStdFonts frees it and sets null, so a later xInitFonts can
    // build a new one.
    if (helvetica != nullptr && xgGraph.fontList == nullptr) {
        xgGraph.fontList = XmFontListCreate(helvetica, const_cast<char*>(XmFONTLIST_DEFAULT_TAG));
    }
}

void xReleaseStdFonts() {
    for (xFontDesc& desc : stdFonts) {
        xFontDescRelease(desc);
    }
    if (xgGraph.fontList != nullptr) {
        XmFontListFree(static_cast<XmFontList>(xgGraph.fontList));
        xgGraph.fontList = nullptr;
    }
}

// False means only that the text was empty; with no font at all the extent is zero and the result
// true.
bool xTextExtent(std::string_view text, int32_t font, TextExtent& out) {
    if (text.empty()) {
        return false;
    }
    auto* x = asFont(xEntryFont(font));
    if (x == nullptr) {
        out = TextExtent{};
        return true;
    }
    int direction = 0;
    int ascent = 0;
    int descent = 0;
    XCharStruct overall{};
    XTextExtents(x, text.data(), static_cast<int>(text.size()), &direction, &ascent, &descent,
                 &overall);
    out.leftBearing = overall.lbearing;
    // The last glyph may reach past its advance, as slanted letters do: width 40 with a right
    // bearing of 42 counts as 42.
    out.advance = std::max<int32_t>(overall.width, overall.rbearing);
    out.ascent = overall.ascent;
    out.descent = overall.descent;
    return true;
}

int32_t xTextWidth(std::string_view text, int32_t font, int32_t n) {
    if (text.empty() || n <= 0) {
        return 0;
    }
    const auto count = std::min(static_cast<size_t>(n), text.size());
    const std::optional<TextExtent> extent = seam<FontMetricsProvider>().textExtent(
        text.substr(0, count), font, _screenResolution, MetricsSource::X_FONT);
    return extent ? extent->advance : 0;
}

// Guesses a count from the average character width, then steps in one direction until it settles.
// For ten characters of 7 pixels and a width of 30, 30 / 7 gives 4, which takes 28; 5 would take
// 35, so 4 is returned.
int32_t xCharsThatFit(std::string_view text, int32_t font, int32_t width) {
    if (text.empty() || width <= 0) {
        return 0;
    }
    const auto length = static_cast<int32_t>(text.size());
    const std::optional<TextExtent> whole = seam<FontMetricsProvider>().textExtent(
        text, font, _screenResolution, MetricsSource::X_FONT);
    if (!whole || width >= whole->advance - whole->leftBearing) {
        return length;
    }
    // At least 1, as an average below one pixel would make the next line divide by zero.
    const int32_t average = std::max(1, whole->advance / length);
    int32_t c = std::min(width / average, length);
    // Bounded by the length: a text whose right bearing fits while its advance does not
    // would otherwise count on past its end.
    while (true) {
        if (c > 0 && xTextWidth(text, font, c) > width) {
            --c;
            continue;
        }
        if (c >= length || xTextWidth(text, font, c + 1) >= width) {
            return std::min(c, length);
        }
        ++c;
    }
}

char xFontScriptKind(const char* family) {
    if (family != nullptr && xFamilyKey(family) == "symbol") {
        return 's';
    }
    return 'a';
}

int32_t xCharKind(unsigned char c) {
    constexpr int32_t LETTER = 0;
    constexpr int32_t DIGIT = 1;
    constexpr int32_t OTHER = 2;
    constexpr int32_t BLANK = 3;
    constexpr unsigned char ASCII_END = 0x80;
    // Bytes above ASCII are settled first, so the locale's isalpha never sees them.
    if (c >= ASCII_END) {
        return OTHER;
    }
    if (std::isalpha(c) != 0) {
        return LETTER;
    }
    if (std::isdigit(c) != 0 || c == '@' || c == '`') {
        return DIGIT;
    }
    if (c == '\t' || c == ' ') {
        return BLANK;
    }
    return OTHER;
}

void xNoOpFontHook() {
}

void xNoOpStyleHook() {
}

} // namespace qv
