#pragma once

// Comments stored in the older form: plain text with style runs in the text-edit style
// scrap layout, fonts named by number through the font table of the file's "m" record.

#include <cstdint>
#include <string>
#include <string_view>

#include "editor/forward.h"
#include "framework/owned.h"

namespace qv {

// One style run: 4-byte start, then line height, ascent, font number, face and a filler
// byte, size and three colour components, all big-endian; a 2-byte run count before them.
constexpr size_t STYLE_RUN_BYTES = 20;
constexpr size_t STYLE_COUNT_BYTES = 2;
constexpr uint8_t FACE_BOLD = 0x01;
constexpr uint8_t FACE_ITALIC = 0x02;
constexpr uint8_t FACE_UNDERLINE = 0x04;
// The font list holds at most this many names, each of at most 49 characters.
constexpr size_t FONT_LIST_MAX = 256;

// Adds a font of the file's font table; names past FONT_LIST_MAX are dropped.
void AddFontName(int32_t code, std::string_view name);
// Empties the font list (before and after reading a notebook).
void FreeFontNameList();
// The name of font `code`, "Times" when the list has none.
[[nodiscard]] std::string FontNameOf(int32_t code);

// The comment content the older form describes: one paragraph of `width` points, or, with
// several lines, a paragraph holding a one-column matrix of one paragraph per line.
// `text` runs to `end` bytes; malformed or missing runs leave the text plain.
[[nodiscard]] Owned<eDxString> StyledTextToComment(std::string_view text, size_t end,
                                                   std::string_view styleRuns, int32_t width);

} // namespace qv
