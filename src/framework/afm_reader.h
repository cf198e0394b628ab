#pragma once

// The reader of Adobe font metrics (AFM) files: the global section and the advance widths of
// the 256 encoded characters, which is all PostScript output needs to lay text out.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "framework/forward.h"

namespace qv {

// The global section of one file, numbers in 1/1000 of the font size.
struct AFMGlobalInfo {
    std::string afmVersion;
    std::string fontName;
    std::string fullName;
    std::string familyName;
    std::string weight;
    float italicAngle = 0;
    bool isFixedPitch = false;
    std::array<int32_t, 4> fontBBox{};
    int32_t underlinePosition = 0;
    int32_t underlineThickness = 0;
    std::string version;
    std::string notice;
    std::string encodingScheme;
    int32_t capHeight = 0;
    int32_t xHeight = 0;
    int32_t ascender = 0;
    int32_t descender = 0;
};

constexpr size_t AFM_CODES = 256;
// A box edge no character gave.
constexpr int32_t AFM_NO_BOX = INT32_MIN;

struct AFMFontInfo {
    AFMGlobalInfo global;
    // The advance width of each code; 0 for codes the file does not list, and for every
    // code of a file without a character section.
    std::array<int32_t, AFM_CODES> widths{};
    // Top and bottom of each code's ink box; AFM_NO_BOX where the file gives none.
    std::array<int32_t, AFM_CODES> boxTop{};
    std::array<int32_t, AFM_CODES> boxBottom{};
    bool hasWidths = false;
    // The count announced by StartCharMetrics.
    int32_t charCount = 0;
};

// afmParseFile results.
constexpr int32_t AFM_OK = 0;
constexpr int32_t AFM_PARSE_ERROR = -1;
constexpr int32_t AFM_EARLY_END = -2;
constexpr int32_t AFM_NO_MEMORY = -3;

// A token longer than this is cut and makes the file fail.
constexpr size_t AFM_TOKEN_MAX = 4095;
// No font file comes near this; reading stops there as at the end of the file.
constexpr int64_t AFM_FILE_MAX = int64_t{16} * 1024 * 1024;

// Reads one AFM file from `in`. On AFM_OK `out` holds the record; any other result leaves
// it null. Codes outside 0..255 are read and ignored.
int32_t afmParseFile(oIStream& in, std::unique_ptr<AFMFontInfo>& out);

// The font's ascender and descender as AFM gives them (the descender negative below the
// baseline), in 1/1000 of the size. Fonts that give both Ascender and Descender as 0 take the top
// of "d" and the bottom of "p" when they use the standard encoding, else their FontBBox.
[[nodiscard]] int32_t afmAscender(const AFMFontInfo& font);
[[nodiscard]] int32_t afmDescender(const AFMFontInfo& font);

} // namespace qv
