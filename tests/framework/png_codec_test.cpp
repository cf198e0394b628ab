#include "framework/png_codec.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <png.h>

#include "app/error_stack.h"
#include "app/process_services.h"
#include "support/escape_held.h"

namespace qv {
namespace {

// A picture whose every byte differs from its neighbours, so a swapped channel, a lost row
// or a shifted stride shows.
std::vector<uint8_t> patterned(int32_t width, int32_t height, size_t pixelBytes, size_t rowBytes) {
    std::vector<uint8_t> pixels(rowBytes * static_cast<size_t>(height), 0xEE);
    for (int32_t y = 0; y < height; ++y) {
        for (size_t x = 0; x < static_cast<size_t>(width) * pixelBytes; ++x) {
            pixels[static_cast<size_t>(y) * rowBytes + x] =
                static_cast<uint8_t>(static_cast<size_t>(y) * 31 + x * 7);
        }
    }
    return pixels;
}

// Writes a PNG in a form the codec does not produce, through libpng's simplified writer.
std::vector<uint8_t> foreignPng(png_uint_32 format, png_uint_32 width, png_uint_32 height) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = format;
    if ((format & PNG_FORMAT_FLAG_COLORMAP) != 0) {
        image.colormap_entries = 4;
    }
    const size_t bytes = PNG_IMAGE_SIZE(image);
    std::vector<uint8_t> pixels(bytes, 0x01); // colour-map index 1 or a dark value
    std::vector<uint8_t> colourMap(PNG_IMAGE_COLORMAP_SIZE(image), 0x80);
    png_alloc_size_t size = 0;
    const void* map = (format & PNG_FORMAT_FLAG_COLORMAP) != 0 ? colourMap.data() : nullptr;
    EXPECT_NE(png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, map), 0);
    std::vector<uint8_t> out(size);
    EXPECT_NE(png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0, map), 0);
    return out;
}

std::string caughtParam(const auto& call, int32_t& code) {
    code = 0;
    try {
        call();
    } catch (const QvError& e) {
        code = e.code;
        const char* param = xGetErrorParam();
        return param != nullptr ? param : "";
    }
    return "";
}

TEST(PngCodec, RgbRoundTripKeepsPixelsAndText) {
    const int32_t width = 7;
    const int32_t height = 5;
    const size_t rowBytes = 24; // padded: 21 bytes of pixels
    const std::vector<uint8_t> pixels = patterned(width, height, 3, rowBytes);
    const std::vector<uint8_t> png =
        oPNGEncode(pixels.data(), width, height, rowBytes, "x^2+1", PngAlpha::RGB);

    const PngPicture back = oPNGDecode(png);
    EXPECT_EQ(back.width, width);
    EXPECT_EQ(back.height, height);
    EXPECT_EQ(back.rowBytes, 21u);
    EXPECT_FALSE(back.hasAlpha);
    EXPECT_EQ(back.text, "x^2+1");
    for (int32_t y = 0; y < height; ++y) {
        SCOPED_TRACE(y);
        const auto row = static_cast<size_t>(y);
        EXPECT_EQ(0,
                  std::memcmp(back.pixels.data() + row * 21, pixels.data() + row * rowBytes, 21));
    }

    std::vector<uint8_t> into(rowBytes * static_cast<size_t>(height), 0);
    oPNGDecodeInto(into.data(), width, height, rowBytes, png);
    for (int32_t y = 0; y < height; ++y) {
        SCOPED_TRACE(y);
        const auto row = static_cast<size_t>(y);
        EXPECT_EQ(0, std::memcmp(into.data() + row * rowBytes, pixels.data() + row * rowBytes, 21));
    }
}

TEST(PngCodec, RgbaRoundTripAndAlphaDroppedForRgbRows) {
    const int32_t width = 3;
    const int32_t height = 2;
    const std::vector<uint8_t> pixels = patterned(width, height, 4, 12);
    const std::vector<uint8_t> png =
        oPNGEncode(pixels.data(), width, height, 12, "", PngAlpha::RGBA);
    const PngPicture back = oPNGDecode(png);
    EXPECT_TRUE(back.hasAlpha);
    EXPECT_EQ(back.text, "");
    EXPECT_EQ(back.pixels, pixels);

    std::vector<uint8_t> rgb(9 * static_cast<size_t>(height), 0);
    oPNGDecodeInto(rgb.data(), width, height, 9, png);
    for (size_t i = 0; i < static_cast<size_t>(width) * static_cast<size_t>(height); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(0, std::memcmp(rgb.data() + i * 3, pixels.data() + i * 4, 3));
    }
}

TEST(PngCodec, UnusableDataThrowsPngErrorWithReason) {
    const std::vector<uint8_t> rgbPixels = patterned(4, 4, 3, 12);
    const std::vector<uint8_t> good = oPNGEncode(rgbPixels.data(), 4, 4, 12, "", PngAlpha::RGB);
    const std::vector<uint8_t> truncated(
        good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2));
    const std::vector<uint8_t> notPng = {'n', 'o', 't', ' ', 'a', ' ', 'p', 'n', 'g'};
    struct Case {
        const char* name;
        std::vector<uint8_t> data;
        int32_t width;
        const char* reason; // null: any libpng message
    };
    const std::vector<Case> cases = {
        {"16-bit", foreignPng(PNG_FORMAT_LINEAR_RGB, 4, 4), 4, PNG_UNUSABLE_FORMAT},
        {"palette", foreignPng(PNG_FORMAT_RGB_COLORMAP, 4, 4), 4, PNG_UNUSABLE_FORMAT},
        {"grey", foreignPng(PNG_FORMAT_GRAY, 4, 4), 4, PNG_UNUSABLE_FORMAT},
        {"size mismatch", good, 5, PNG_SIZE_MISMATCH},
        {"truncated", truncated, 4, PNG_READ_PAST_END},
        {"not a PNG", notPng, 4, nullptr},
        {"empty", {}, 4, PNG_READ_PAST_END},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> rows(size_t{12} * 5, 0);
        int32_t code = 0;
        const std::string reason =
            caughtParam([&] { oPNGDecodeInto(rows.data(), c.width, 4, 12, c.data); }, code);
        EXPECT_EQ(code, oPNGError);
        if (c.reason != nullptr) {
            EXPECT_EQ(reason, c.reason);
        } else {
            EXPECT_FALSE(reason.empty());
        }
    }
}

TEST(PngCodec, DecodeRefusesSixteenBitAndPalette) {
    for (png_uint_32 format :
         {png_uint_32{PNG_FORMAT_LINEAR_RGB_ALPHA}, png_uint_32{PNG_FORMAT_RGBA_COLORMAP}}) {
        SCOPED_TRACE(format);
        int32_t code = 0;
        const std::vector<uint8_t> data = foreignPng(format, 2, 2);
        const std::string reason = caughtParam([&] { (void)oPNGDecode(data); }, code);
        EXPECT_EQ(code, oPNGError);
        EXPECT_EQ(reason, PNG_UNUSABLE_FORMAT);
    }
}

TEST(PngCodec, EncodeRefusesMissingPixelsAndShortRows) {
    const std::vector<uint8_t> pixels(64, 0);
    int32_t code = 0;
    (void)caughtParam([&] { (void)oPNGEncode(nullptr, 2, 2, 6, "", PngAlpha::RGB); }, code);
    EXPECT_EQ(code, oPNGError);
    (void)caughtParam([&] { (void)oPNGEncode(pixels.data(), 4, 2, 8, "", PngAlpha::RGB); }, code);
    EXPECT_EQ(code, oPNGError);
}

TEST(PngCodec, EscapeInterruptsCodingBetweenRows) {
    // More rows than two abort-poll periods, so a real poll falls inside whatever the count.
    const int32_t height = 2 * ABORT_POLL_PERIOD + 1;
    const std::vector<uint8_t> pixels = patterned(2, height, 3, 6);
    const std::vector<uint8_t> png = oPNGEncode(pixels.data(), 2, height, 6, "", PngAlpha::RGB);
    test::EscapeHeld escape;
    ScopedSeam<KeyEventSource> installed(escape);
    int32_t code = 0;
    (void)caughtParam([&] { (void)oPNGEncode(pixels.data(), 2, height, 6, "", PngAlpha::RGB); },
                      code);
    EXPECT_EQ(code, oUserInterruptError);
    EXPECT_EQ(caughtParam([&] { (void)oPNGDecode(png); }, code), "");
    EXPECT_EQ(code, oUserInterruptError);
}

} // namespace
} // namespace qv
