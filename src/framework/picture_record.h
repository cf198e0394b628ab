#pragma once

// Pictures inside printable text. A picture record is an info record with the size, an
// optional PNG record in base-85 groups and an end mark; "|" + separator + "|" wraps its
// lines, and readers skip everything between two bars. Reading trusts nothing it reads:
// counts and sizes are checked before any buffer is made.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace qv {

class oIStream;
class oOStream;

// Record kinds.
constexpr char PICT_INFO = '1';
constexpr char PICT_MONO = '2';
constexpr char PICT_PNG = '3';
constexpr char PICT_END = '9';

// Characters per line of a printable record, groups per line of a base-85 record.
constexpr size_t PICT_LINE_CHARS = 60;
constexpr size_t PICT_LINE_GROUPS = 12;
// No record may declare more data than this, nor a picture more pixel bytes.
constexpr int64_t PICT_MAX_BYTES = int64_t{64} * 1024 * 1024;
// Nor more pixels than this.
constexpr int64_t PICT_MAX_PIXELS = int64_t{32767} * 32767;

// S, kind, C(n), C(n), S, then the characters in lines of 60 with S between lines.
void oWriteRawRecord(oOStream& out, std::string_view bars, char kind, std::string_view data);
// S, kind, C(5 x groups), C(length), S, then the base-85 groups (the last padded with
// zeros) with S after every twelfth group that is followed by more.
void oWriteBase85Record(oOStream& out, std::string_view bars, char kind,
                        std::span<const uint8_t> data);
// The info record, the PNG record when `png` is not empty, and the end.
void oWritePictureRecord(oOStream& out, std::string_view separator, int32_t width, int32_t height,
                         std::span<const uint8_t> png);

// What a picture record holds once read.
struct PictureRecord {
    int32_t width = 0;
    int32_t height = 0;
    bool monochrome = false;     // from a 6-bit bitmap record
    std::vector<uint8_t> pixels; // red, green, blue per pixel, rows without padding
};

// Reads one record through its end mark; a record with its size but no pixels gives a white
// picture of that size. Throws oBadEncodingError when no size or picture results or the
// record is damaged, oPNGError when its PNG cannot be decoded.
[[nodiscard]] PictureRecord oReadPictureRecord(oIStream& in);

} // namespace qv
