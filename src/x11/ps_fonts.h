#pragma once

// The PostScript counterpart of every font table entry: the standard PostScript font its
// family and style stand for, that font's AFM metrics, and text and line metrics from them
// at any resolution, so that layout for printing and EPS needs no display.

#include <cstdint>
#include <string>
#include <string_view>

#include "framework/afm_reader.h"
#include "framework/font_metrics.h"
#include "framework/postscript_port.h"

namespace qv {

struct xFontDesc;

// A PostScript font error met outside printing, shown by the next print run; empty when
// none is pending.
extern std::string _psDeferredError;
constexpr size_t PS_DEFERRED_ERROR_MAX = 255;

// The standard PostScript name for a family and style (bold and italic bits).
[[nodiscard]] std::string_view xPSStandardName(std::string_view family, uint8_t style);
// The entry's AFM record, found once and kept in the entry. When there is none: during
// printing xPSGenerationError is thrown; otherwise the message is kept for the next print
// run and null returned.
AFMFontInfo* xPSFontFor(xFontDesc& desc);
// The entry's PostScript font. The name is the standard name the record stands for, or the
// record's own FontName for a substitute of another family. False, with `out` holding the
// standard name and the entry's size and style, when the entry has no metrics.
bool xPSFontName(int32_t font, PSFontSpec& out);
// trunc(value x size x resolution / 16000): AFM units at a point size in device units.
[[nodiscard]] int32_t xPSScale(int32_t value, int32_t size, int32_t resolution);
// Text metrics at `resolution` (device units per 16 points); false for an empty text or an
// entry without metrics.
bool xPSTextMetrics(std::string_view text, int32_t font, int32_t resolution, TextExtent& out);
// Line metrics at `resolution`; false, with `out` untouched, for an entry without metrics.
bool xPSLineMetrics(int32_t font, int32_t resolution, FontLineMetrics& out);
// Rebuilds the AFM folder path and forgets every entry's record, so the next lookups read
// the folders again (after the afmDirectory resource changed).
void xResetPSFonts();

} // namespace qv
