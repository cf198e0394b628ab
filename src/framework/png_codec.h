#pragma once

// In-memory PNG coding of 8-bit RGB and RGBA pixel rows. Every failure (a libpng error, an
// unusable file, a size that does not match) throws oPNGError with the reason armed as the
// error parameter; the libpng structures are always released first.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// The key of the one text chunk written into, and read back from, every PNG.
constexpr const char* PNG_TEXT_KEY = "ExprEncoding";
// Bytes of one pixel in an RGB row.
constexpr size_t RGB_BYTES = 3;
// Decoded pictures above this many bytes of pixels are refused (a header may claim any size).
constexpr size_t PNG_MAX_PIXEL_BYTES = size_t{64} * 1024 * 1024;
// Neither side of a decoded picture may exceed this many pixels.
constexpr uint32_t PNG_MAX_SIDE = 32767;
// What libpng may hold while decoding, beyond the rows the caller provides: its structures,
// the inflate state and two rows of the widest picture, with room to spare.
constexpr size_t PNG_WORK_BYTES = size_t{2} * 1024 * 1024;
// Deflate expands data at most about 1,032 times: no chunk of a file, once inflated, can be
// longer than this many times the file.
constexpr size_t PNG_INFLATE_RATIO = 1032;
// Nor longer than this, whatever the file (libpng's own default bound).
constexpr size_t PNG_MAX_CHUNK_BYTES = size_t{8} * 1000 * 1000;
// Beyond the inflated size, room for a chunk's keyword and framing.
constexpr size_t PNG_CHUNK_MARGIN = size_t{1} << 20;

// Failure texts armed as the error parameter.
constexpr const char* PNG_UNUSABLE_FORMAT = "bit depth or color type unusable";
constexpr const char* PNG_SIZE_MISMATCH = "height or width don't conform to other clues";
constexpr const char* PNG_READ_PAST_END = "libpng read off the end of the input";
constexpr const char* PNG_TOO_LARGE = "image too large";
constexpr const char* PNG_OUT_OF_MEMORY = "out of memory";

enum class PngAlpha : uint8_t { RGB = 0, RGBA = 1 };

// Encodes `height` rows of `width` pixels (3 bytes each, or 4 with alpha) starting every
// `rowBytes` bytes, with `text` in the "ExprEncoding" chunk. Returns the PNG data.
[[nodiscard]] std::vector<uint8_t> oPNGEncode(const uint8_t* pixels, int32_t width, int32_t height,
                                              size_t rowBytes, std::string_view text,
                                              PngAlpha alpha);

// Decodes a PNG whose size must be width x height into 3-byte RGB rows of `rowBytes` bytes
// (an alpha channel is dropped). `rows` must hold height x rowBytes bytes.
void oPNGDecodeInto(uint8_t* rows, int32_t width, int32_t height, size_t rowBytes,
                    std::span<const uint8_t> data);

struct PngPicture {
    std::vector<uint8_t> pixels;
    int32_t width = 0;
    int32_t height = 0;
    size_t rowBytes = 0;   // 3 x width for RGB, 4 x width for RGBA
    bool hasAlpha = false; // colour type 6: rows hold red, green, blue, alpha
    std::string text;      // the "ExprEncoding" text, empty when there is none
};

// Decodes a PNG of any size (8-bit RGB or RGBA).
[[nodiscard]] PngPicture oPNGDecode(std::span<const uint8_t> data);

} // namespace qv
