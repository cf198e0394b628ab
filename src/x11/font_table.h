#pragma once

// Font descriptors, their XLFD names with fallbacks, the program-wide font table whose
// indexes are the "font" every port operation takes, the standard fonts chosen by letter
// and text measurement with the table's X fonts.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "framework/font_metrics.h"

namespace qv {

struct TextStyle;

// Style bits of a font descriptor.
constexpr uint8_t FONT_BOLD = 0x1;
constexpr uint8_t FONT_ITALIC = 0x2;
constexpr uint8_t FONT_UNDERLINE = 0x4;
constexpr uint8_t FONT_STYLE_BITS = FONT_BOLD | FONT_ITALIC | FONT_UNDERLINE;

constexpr size_t FONT_FAMILY_MAX = 35;
constexpr size_t XLFD_MAX = 130;
// Screens up to this density ask for the 75-dpi bitmaps, denser ones for the 100-dpi ones.
constexpr int32_t XLFD_75_DPI_LIMIT = 84;
// What every search ends with when nothing else loads.
constexpr const char* LAST_RESORT_FONT = "fixed";

struct xFontDesc {
    std::string family = "*"; // at most 35 characters; "*" when unknown
    int32_t size = 0;         // points
    uint8_t style = 0;        // FONT_BOLD | FONT_ITALIC | FONT_UNDERLINE
    std::string xlfd;         // the XLFD name once known
    void* xfont = nullptr;    // XFontStruct*, owned: freed by xFontDescRelease
    void* afm = nullptr;      // the PostScript counterpart's metrics, once found
};

// Same family ignoring case, same size and the same three style bits.
[[nodiscard]] bool xSameFontDesc(const xFontDesc& a, const xFontDesc& b);
// Family, bold, italic and size from an XLFD name; the name is kept as the xlfd.
void xFontDescFromXLFD(xFontDesc& desc, const char* name);
// Clears the descriptor and unloads its font.
void xFontDescRelease(xFontDesc& desc);
// The XLFD name to load: the family's words, the size, the screen's bitmap resolution,
// falling back to the nearest listed size and then to the notebook font.
const std::string& xFontDescXLFD(xFontDesc& desc);
// Family, size, bold, italic and underline of a text style.
[[nodiscard]] xFontDesc xFontDescFromStyle(const TextStyle& style);
// Loads the font on first use (null when the server cannot); the descriptor keeps it.
void* xLoadFont(xFontDesc* desc);
// The X font id, 0 when it cannot be loaded.
[[nodiscard]] unsigned long xFontId(xFontDesc& desc);

struct FontTableEntry {
    FontLineMetrics metrics;
    xFontDesc desc;
    int32_t measured = -1; // resolution the metrics are valid for; -1 never
};

// The font table: entries are never removed, so indexes stay valid.
struct FontTable {
    std::vector<FontTableEntry> entries;
    size_t capacity = 0;
};
extern FontTable _fontTable;
constexpr size_t FONT_TABLE_START = 8;

// The index of the entry equal to desc, added (without the caller's loaded font) when new.
int32_t xAddFont(const xFontDesc& desc);
// The entry at an index; null (logged) when out of range.
[[nodiscard]] FontTableEntry* xFontEntry(int32_t font);
// The entry's X font, loading it; the last-resort font when it cannot load; null headless.
void* xEntryFont(int32_t font);
// The standard font of a letter ('d' dialog, 'h'/'p' Helvetica, 'c'/'f' Courier,
// 's' Symbol, others the notebook font); 0 when it cannot be loaded.
int32_t xStdFontIndex(char letter);
// The family of the standard font of a letter.
[[nodiscard]] std::string_view xStdFontFamily(char letter);
// The index of a style's font; 0 for null or when the font cannot be loaded.
int32_t xFontIndexForStyle(const TextStyle* style);
// Fills a style from an entry: family, size, the bold, italic and underline fields, and the
// four further face fields cleared.
void xGetFontStyle(int32_t font, TextStyle& out);
// The index of a family, size and style; 0 when the font cannot be loaded.
int32_t xFontIndexFor(std::string_view family, int32_t size, uint8_t style);
// Line metrics of the entry from its X font.
void xMeasureFontEntry(int32_t font, int32_t resolution);
// Capacity 8, empty, then the dialog font index. The AFM folder path waits for the first
// PostScript lookup (xDeferAFMPath).
void xInitFontTable();
extern int32_t _dialogFontIndex;

// The six standard fonts.
constexpr int32_t STD_FONT_COUNT = 6;
[[nodiscard]] xFontDesc& xStdFont(int32_t index);
// Builds the standard fonts (the families they need are read as they are looked up); then
// the Motif font list when a display is open.
void xInitFonts();
void xReleaseStdFonts();

// Text measurement with a table entry's X font.
[[nodiscard]] bool xTextExtent(std::string_view text, int32_t font, TextExtent& out);
// The right bearing of the first min(n, length) characters; 0 for an empty text.
[[nodiscard]] int32_t xTextWidth(std::string_view text, int32_t font, int32_t n);
// How many leading characters fit in `width` pixels.
[[nodiscard]] int32_t xCharsThatFit(std::string_view text, int32_t font, int32_t width);
// 's' for the symbol family (any case), 'a' for any other or null.
[[nodiscard]] char xFontScriptKind(const char* family);
// 0 letters, 1 digits, '@' and '`', 3 tab and space, 2 anything else.
[[nodiscard]] int32_t xCharKind(unsigned char c);
void xNoOpFontHook();
void xNoOpStyleHook();

} // namespace qv
