#pragma once

// Pixel formats (`colorCap` words) of off-screen pictures and of the display, and the
// conversions between colours and pixels.

#include <cstddef>
#include <cstdint>
#include <span>

#include "framework/forward.h"

namespace qv {

// Each colour component's byte index inside a pixel is a 2-bit field at these shifts.
constexpr unsigned OCC_RED_SHIFT = 6;
constexpr unsigned OCC_GREEN_SHIFT = 4;
constexpr unsigned OCC_BLUE_SHIFT = 2;
constexpr unsigned OCC_ALPHA_SHIFT = 0;
constexpr uint32_t OCC_INDEX_MASK = 0x3;

constexpr uint32_t OCC_COLOR = 0x100;    // pixels hold colour components
constexpr uint32_t OCC_32BIT = 0x200;    // 32 bits per pixel in memory
constexpr uint32_t OCC_ALPHA = 0x400;    // the alpha byte is meaningful
constexpr uint32_t OCC_8BIT = 0x800;     // 8 bits per pixel, a colormap index
constexpr uint32_t OCC_16BIT = 0x1000;   // 16 bits per pixel
constexpr uint32_t OCC_DISPLAY = 0x8000; // stands for the display's own format
// Two formats are equal when these bits are.
constexpr uint32_t OCC_FORMAT_MASK = 0x1FFF;

// 24-bit true colour with red 0xFF0000, green 0xFF00, blue 0xFF.
constexpr uint32_t OCC_TRUE_COLOR_24 = 0x390;

[[nodiscard]] constexpr bool occIsColor(uint32_t format) {
    return (format & OCC_COLOR) != 0;
}
[[nodiscard]] constexpr bool oSameFormat(uint32_t a, uint32_t b) {
    return (a & OCC_FORMAT_MASK) == (b & OCC_FORMAT_MASK);
}
// 32, 8, 16 or 24 by the first of 0x200, 0x800, 0x1000, 0x100 present; 1 for none.
[[nodiscard]] int32_t oBitsPerPixel(uint32_t format);

// The display's format as the colour manager found it; 0 (one bit per pixel) until then.
[[nodiscard]] uint32_t oDisplayPixelFormat();

// Red, green and blue shifted to 8 x their byte index, alpha too when the format has
// OCC_ALPHA. OCC_DISPLAY is replaced by the display's format first.
[[nodiscard]] uint32_t oRGBAToPixel(const oColor& color, uint32_t format);
// The inverse: each byte from its index; alpha 255 unless the format has OCC_ALPHA.
void oPixelToRGBA(oColor& out, uint32_t pixel, uint32_t format);

// Converts one pixel between formats, each side occupying (bits per pixel + 7) / 8 bytes.
// A component whose byte index lies past its pixel is read as 0 and not written.
using PixelRoutine = void (*)(uint8_t* dst, uint32_t dstFormat, const uint8_t* src,
                              uint32_t srcFormat);

// Copies red, green and blue between their byte indexes; alpha is taken from the source
// when it has OCC_ALPHA (255 otherwise) and stored only when the destination has it.
void oConvertPixel(uint8_t* dst, uint32_t dstFormat, const uint8_t* src, uint32_t srcFormat);

// Runs `routine` over every pixel of `size`, rows `stride` bytes apart on each side. Rows
// that would reach past either buffer are a logged check and nothing is converted.
void oConvertPixelRows(std::span<uint8_t> dst, size_t dstStride, uint32_t dstFormat,
                       std::span<const uint8_t> src, size_t srcStride, uint32_t srcFormat,
                       oSize size, PixelRoutine routine);

} // namespace qv
