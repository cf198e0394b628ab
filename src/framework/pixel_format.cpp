/*
 * Translates colours to and from pixel words, and pixels from one memory layout to another, by
 * reading a format word as four 2-bit byte indexes plus flag bits. The word conversions replace
 * OCC_DISPLAY first and then shift by eight times an index. The memory conversions use the index
 * as a byte offset and take the format as given, so they need a concrete format. For whole rows
 * the buffers are checked once, and the per-pixel routine then relies on that check.
 */
#include "framework/pixel_format.h"

#include "base/assert_log.h"
#include "framework/colour.h"
#include "framework/zone.h"
#include "x11/graphics.h"

namespace qv {
namespace {

constexpr int32_t BITS_32 = 32;
constexpr int32_t BITS_24 = 24;
constexpr int32_t BITS_16 = 16;
constexpr int32_t BITS_8 = 8;
constexpr int32_t BITS_1 = 1;
constexpr unsigned BITS_PER_BYTE = 8;
// One colour channel of a pixel.
constexpr uint32_t CHANNEL_MASK = 0xFF;
constexpr uint8_t OPAQUE = 255;

uint32_t resolved(uint32_t format) {
    return (format & OCC_DISPLAY) != 0 ? oDisplayPixelFormat() : format;
}

// For 0x390 the red index is (0x390 >> 6) & 3 = 2, green is 1 and blue is 0, so red lands at bits
// 16 to 23.
unsigned byteIndex(uint32_t format, unsigned shift) {
    return (format >> shift) & OCC_INDEX_MASK;
}

// Rounds up, so a 1-bit format still takes (1 + 7) / 8 = 1 whole byte per pixel.
size_t bytesPerPixel(uint32_t format) {
    return (static_cast<size_t>(oBitsPerPixel(format)) + BITS_PER_BYTE - 1) / BITS_PER_BYTE;
}

// An index can be as high as 3 while a pixel may have fewer bytes; without the test this would
// read into the next pixel or past the row.
uint8_t readComponent(const uint8_t* pixel, uint32_t format, unsigned shift) {
    const unsigned index = byteIndex(format, shift);
    return index < bytesPerPixel(format) ? pixel[index] : 0;
}

void writeComponent(uint8_t* pixel, uint32_t format, unsigned shift, uint8_t value) {
    const unsigned index = byteIndex(format, shift);
    if (index < bytesPerPixel(format)) {
        pixel[index] = value;
    }
}

// Bytes a run of rows touches: every row but the last is `stride` long, the last holds
// only its pixels.
bool rowsFit(size_t available, size_t stride, size_t rowBytes, size_t rows) {
    if (rowBytes > stride && rows > 1) {
        return false;
    }
    // Needs rows >= 1, or the subtraction wraps. Three rows of 10 bytes at stride 16 need 2 * 16 +
    // 10 = 42 bytes, not 48.
    return (rows - 1) * stride + rowBytes <= available;
}

} // namespace

int32_t oBitsPerPixel(uint32_t format) {
    // The order matters because flags combine: 0x390 has both OCC_32BIT and OCC_COLOR and must
    // give 32, not 24.
    if ((format & OCC_32BIT) != 0) {
        return BITS_32;
    }
    if ((format & OCC_8BIT) != 0) {
        return BITS_8;
    }
    if ((format & OCC_16BIT) != 0) {
        return BITS_16;
    }
    if ((format & OCC_COLOR) != 0) {
        return BITS_24;
    }
    return BITS_1;
}

uint32_t oDisplayPixelFormat() {
    return static_cast<uint32_t>(xgGraph.displayPixelFormat);
}

uint32_t oRGBAToPixel(const oColor& color, uint32_t format) {
    format = resolved(format);
    uint32_t pixel =
        (uint32_t{color.red} << (BITS_PER_BYTE * byteIndex(format, OCC_RED_SHIFT))) |
        (uint32_t{color.green} << (BITS_PER_BYTE * byteIndex(format, OCC_GREEN_SHIFT))) |
        (uint32_t{color.blue} << (BITS_PER_BYTE * byteIndex(format, OCC_BLUE_SHIFT)));
    // Without the flag the alpha index means nothing: in 0x390 it is 0, the same as blue, so
    // adding alpha would corrupt blue.
    if ((format & OCC_ALPHA) != 0) {
        pixel |= uint32_t{color.alpha} << (BITS_PER_BYTE * byteIndex(format, OCC_ALPHA_SHIFT));
    }
    return pixel;
}

void oPixelToRGBA(oColor& out, uint32_t pixel, uint32_t format) {
    format = resolved(format);
    auto component = [&](unsigned shift) {
        return static_cast<uint8_t>((pixel >> (BITS_PER_BYTE * byteIndex(format, shift))) &
                                    CHANNEL_MASK);
    };
    out.red = component(OCC_RED_SHIFT);
    out.green = component(OCC_GREEN_SHIFT);
    out.blue = component(OCC_BLUE_SHIFT);
    out.alpha = (format & OCC_ALPHA) != 0 ? component(OCC_ALPHA_SHIFT) : OPAQUE;
}

// Components are copied one at a time, so dst and src must not be the same pixel when their byte
// orders differ: an early write would replace a component not yet read. Destination bytes that no
// component maps to keep their old value.
void oConvertPixel(uint8_t* dst, uint32_t dstFormat, const uint8_t* src, uint32_t srcFormat) {
    for (const unsigned shift : {OCC_RED_SHIFT, OCC_GREEN_SHIFT, OCC_BLUE_SHIFT}) {
        writeComponent(dst, dstFormat, shift, readComponent(src, srcFormat, shift));
    }
    if ((dstFormat & OCC_ALPHA) != 0) {
        const uint8_t alpha =
            (srcFormat & OCC_ALPHA) != 0 ? readComponent(src, srcFormat, OCC_ALPHA_SHIFT) : OPAQUE;
        writeComponent(dst, dstFormat, OCC_ALPHA_SHIFT, alpha);
    }
}

void oConvertPixelRows(std::span<uint8_t> dst, size_t dstStride, uint32_t dstFormat,
                       std::span<const uint8_t> src, size_t srcStride, uint32_t srcFormat,
                       oSize size, PixelRoutine routine) {
    // Also guarantees the height of at least 1 that rowsFit depends on.
    if (size.width <= 0 || size.height <= 0 || routine == nullptr) {
        return;
    }
    const size_t width = static_cast<size_t>(size.width);
    const size_t height = static_cast<size_t>(size.height);
    const size_t dstStep = bytesPerPixel(dstFormat);
    const size_t srcStep = bytesPerPixel(srcFormat);
    const bool fits = rowsFit(dst.size(), dstStride, width * dstStep, height) &&
                      rowsFit(src.size(), srcStride, width * srcStep, height);
    QV_CHECK(fits, "pixel rows fit their buffers");
    if (!fits) {
        return;
    }
    for (size_t row = 0; row < height; ++row) {
        uint8_t* to = dst.data() + row * dstStride;
        const uint8_t* from = src.data() + row * srcStride;
        for (size_t column = 0; column < width; ++column) {
            routine(to, dstFormat, from, srcFormat);
            to += dstStep;
            from += srcStep;
        }
    }
}

} // namespace qv
