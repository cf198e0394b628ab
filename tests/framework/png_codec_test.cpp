/*
 * Tests the PNG codec by encoding synthetic pixels and decoding them again, and by feeding both
 * directions input they must refuse. Pixels come from patterned(), and files in other forms come
 * from foreignPng() or the support helpers. Both decoders are covered: oPNGDecode returns a
 * picture with packed rows of its own, while oPNGDecodeInto fills rows of the caller's size and
 * stride. Failures surface as QvError, which caughtParam() turns into an error code and a reason
 * string to compare. Further tests bound peak memory and interrupt coding with Escape.
 */
#include "framework/png_codec.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <png.h>

#include "base/abort_poll.h"
#include "base/error_stack.h"
#include "support/escape_held.h"
#include "support/hostile_png.h"
#include "support/peak_memory.h"

namespace qv {
namespace {

// A picture whose every byte differs from its neighbours, so a swapped channel, a lost row
// or a shifted stride shows.
std::vector<uint8_t> patterned(int32_t width, int32_t height, size_t pixelBytes, size_t rowBytes) {
    // Padding past the pixel bytes keeps the value 0xEE. rowBytes must be at least width *
    // pixelBytes, or the last row is written past the end. Values step by 7 along a row and by 31
    // down a column, modulo 256: byte 2 of row 1 is 31 + 14 = 45.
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
    // The size macros read the dimensions, format and colormap_entries from image, so those fields
    // must be filled in first.
    const size_t bytes = PNG_IMAGE_SIZE(image);
    std::vector<uint8_t> pixels(bytes, 0x01); // colour-map index 1 or a dark value
    std::vector<uint8_t> colourMap(PNG_IMAGE_COLORMAP_SIZE(image), 0x80);
    png_alloc_size_t size = 0;
    const void* map = (format & PNG_FORMAT_FLAG_COLORMAP) != 0 ? colourMap.data() : nullptr;
    // With a null buffer the call only computes the encoded size; the second call writes into a
    // vector of that many bytes. The zero after &size turns off conversion to 8 bits, so the
    // linear formats stay 16-bit, as the refusal tests need. The later zero is the row stride and
    // means packed rows.
    EXPECT_NE(png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, map), 0);
    std::vector<uint8_t> out(size);
    EXPECT_NE(png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0, map), 0);
    return out;
}

// Resets code first, so a value from an earlier call cannot linger. An empty result means either
// that nothing was thrown or that the error had no parameter, so callers check code as well.
// Exceptions other than QvError pass through to the test framework.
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
        // The strides differ: row 2 starts at byte 42 in the packed picture and at byte 48 in the
        // source. Only the 21 pixel bytes are compared, because the padding is not part of the
        // picture.
        EXPECT_EQ(0,
                  std::memcmp(back.pixels.data() + row * 21, pixels.data() + row * rowBytes, 21));
    }

    // This decoder is given the padded stride, so its rows land at the same offsets as in the
    // source.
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
    // Three pixels of 4 bytes fill the 12-byte row without padding, so the whole buffers can be
    // compared.
    EXPECT_EQ(back.pixels, pixels);

    // Rows of 9 bytes have room for RGB only, so the alpha byte must be dropped. Both buffers are
    // packed, so one pixel index serves across rows: pixel 4 is at byte 12 here and at byte 16 in
    // the source.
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
    // Nine bytes are enough for the 8-byte PNG signature, so this input is wrong rather than too
    // short, unlike the empty case.
    const std::vector<uint8_t> notPng = {'n', 'o', 't', ' ', 'a', ' ', 'p', 'n', 'g'};
    struct Case {
        const char* name;
        std::vector<uint8_t> data;
        int32_t width;
        const char* reason; // null: any libpng message
    };
    // The mismatch case asks for width 5 from a valid 4 x 4 file. The others ask for width 4, so
    // only their data can cause the refusal.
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
        // Leaves room for the width of 5 as well: four such rows at this stride would end at byte
        // 3 * 12 + 15 = 51 of 60.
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

// Chunks that declare 2 GB in a file of a few bytes, and text chunks that inflate to 8 MB
// each: decoding holds a few MB at most, whatever the chunks claim.
TEST(PngCodec, ChunkLengthsAndInflatedTextsAreBoundedByTheFile) {
    if (!test::CanWatchPeakMemory()) {
        GTEST_SKIP() << "peak memory is counted through the address sanitizer";
    }
    // Twelve texts of 7,900,000 characters come to 94.8 million bytes, above this limit of
    // 67,108,864. A decoder that held them all at once would therefore fail, while one or two fit.
    constexpr size_t PEAK_MAX = size_t{64} << 20;
    const std::vector<uint8_t> pixels = patterned(1, 1, 3, 3);
    const std::vector<uint8_t> withText =
        oPNGEncode(pixels.data(), 1, 1, 3, std::string(7'900'000, 'a'), PngAlpha::RGB);
    struct Case {
        const char* name;
        std::vector<uint8_t> data;
        bool refused;
    };
    const std::vector<Case> cases = {
        {"tEXt declares 2 GB", test::PngDeclaringHugeChunk("tEXt"), true},
        {"zTXt declares 2 GB", test::PngDeclaringHugeChunk("zTXt"), true},
        {"iTXt declares 2 GB", test::PngDeclaringHugeChunk("iTXt"), true},
        {"an unknown chunk declares 2 GB", test::PngDeclaringHugeChunk("quOr"), true},
        // Libpng keeps up to 1,000 texts of up to 8 MB each.
        {"twelve texts of 8 MB", test::PngWithTextRepeated(withText, 12), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool into : {false, true}) {
            SCOPED_TRACE(into ? "into rows" : "any size");
            int32_t code = 0;
            std::vector<uint8_t> rows(3, 0);
            const size_t peak = test::PeakMemoryOf([&] {
                (void)caughtParam(
                    [&] {
                        if (into) {
                            oPNGDecodeInto(rows.data(), 1, 1, 3, c.data);
                        } else {
                            (void)oPNGDecode(c.data);
                        }
                    },
                    code);
            });
            EXPECT_LT(peak, PEAK_MAX);
            if (c.refused) {
                EXPECT_EQ(code, oPNGError);
            } else {
                // The repeated texts may be read or refused; what matters for them is the peak
                // checked above.
                EXPECT_TRUE(code == 0 || code == oPNGError) << code;
            }
        }
    }
    EXPECT_EQ(test::PngDeclaringHugeChunk("tEXt").size(), 41U);
}

// A picture's own long text still reads: the bound follows from the file, not a fixed size.
TEST(PngCodec, ALongTextInflatingFarStillReads) {
    const std::vector<uint8_t> pixels = patterned(2, 2, 3, 6);
    const std::string text(3'000'000, 'x');
    const std::vector<uint8_t> png = oPNGEncode(pixels.data(), 2, 2, 6, text, PngAlpha::RGB);
    // True only for a file under 15,000 bytes. With weaker compression the test would prove
    // nothing, so it stops here.
    ASSERT_LT(png.size() * 200, text.size()) << "the text must inflate far";
    const std::string back = oPNGDecode(png).text;
    // Compared with == because EXPECT_EQ would print both strings of three million characters on a
    // failure.
    EXPECT_TRUE(back == text) << back.size() << " characters back";
}

// Takes the alpha variants through oPNGDecode; the table of unusable data above goes through
// oPNGDecodeInto.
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
    // Large enough for every call here, so the second one fails on its stride alone: 4 RGB pixels
    // need 12 bytes a row and 8 are given.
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
    // Encoded before Escape is held, since afterwards the encoder is interrupted and there would
    // be nothing to decode.
    const std::vector<uint8_t> png = oPNGEncode(pixels.data(), 2, height, 6, "", PngAlpha::RGB);
    // Declared before the seam that refers to it, so it is destroyed after the seam.
    test::EscapeHeld escape;
    ScopedSeam<KeyEventSource> installed(escape);
    int32_t code = 0;
    (void)caughtParam([&] { (void)oPNGEncode(pixels.data(), 2, height, 6, "", PngAlpha::RGB); },
                      code);
    EXPECT_EQ(code, oUserInterruptError);
    // An interrupt carries no reason string. Empty could also mean that nothing was thrown, which
    // the next check rules out.
    EXPECT_EQ(caughtParam([&] { (void)oPNGDecode(png); }, code), "");
    EXPECT_EQ(code, oUserInterruptError);
}

} // namespace
} // namespace qv
