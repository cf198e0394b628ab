/*
 * Writes and reads pictures kept as text records, and checks both directions. A record is a
 * separator, a kind character, two counts, another separator and the data; text between two bars
 * is a comment that the reader skips. Kind 1 carries the picture size and has to precede the data,
 * kind 2 is a bitmap, kind 3 a PNG in base 85, and 9 ends the picture. The helpers assemble such
 * texts piece by piece, readText or codeOf passes them to the reader, and the pixels or the error
 * code are compared.
 */
#include "framework/picture_record.h"

#include <atomic>
#include <cstddef>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <png.h>

#include "base/error_stack.h"
#include "framework/compact_int.h"
#include "framework/memory_stream.h"
#include "framework/png_codec.h"

namespace qv {
namespace {

// An empty separator: the shortest comment.
const std::string S = "||";

// Small numbers take one character, 32 plus the value: 1 gives '!' and 5 gives '%'.
std::string compact(int32_t v) {
    return std::string(oCompactIntText(v).view());
}

std::vector<uint8_t> rgbPicture(int32_t width, int32_t height) {
    std::vector<uint8_t> pixels(static_cast<size_t>(width * height) * 3);
    for (size_t i = 0; i < pixels.size(); ++i) {
        // Neighbouring bytes differ (11, 48, 85 and so on, modulo 256), so swapped channels or
        // shifted rows show up.
        pixels[i] = static_cast<uint8_t>(i * 37 + 11);
    }
    return pixels;
}

std::vector<uint8_t> pngOf(int32_t width, int32_t height) {
    const std::vector<uint8_t> pixels = rgbPicture(width, height);
    return oPNGEncode(pixels.data(), width, height, static_cast<size_t>(width) * 3, "",
                      PngAlpha::RGB);
}

std::string written(int32_t width, int32_t height, const std::vector<uint8_t>& png,
                    std::string_view separator = "\n  ") {
    oOMemoryStream out(0);
    // The separator gets a bar on either side, so the default comes out as five characters.
    oWritePictureRecord(out, separator, width, height, png);
    return out.takeData();
}

// A record with an info record of the given size and then `rest`.
std::string withInfo(int32_t width, int32_t height, const std::string& rest) {
    const std::string info = compact(width) + compact(height) + "___";
    // The info is stored as plain text, so both counts are its length; for 3 x 2 that is 5. No end
    // mark is added here: callers put it into rest.
    return S + "1" + compact(static_cast<int32_t>(info.size())) +
           compact(static_cast<int32_t>(info.size())) + S + info + rest;
}

std::string pngRecord(const std::vector<uint8_t>& png) {
    oOMemoryStream out(0);
    // Every 4 bytes become 5 characters, with the last group filled up.
    oWriteBase85Record(out, S, '3', png);
    return out.takeData();
}

PictureRecord readText(const std::string& text) {
    oIMemoryStream in(text.data(), text.size());
    return oReadPictureRecord(in);
}

// 0 stands for no error, so a damaged text that is accepted fails the comparison with the expected
// code.
int32_t codeOf(const std::string& text) {
    try {
        (void)readText(text);
    } catch (const QvError& e) {
        return e.code;
    }
    return 0;
}

TEST(PictureRecord, OneByOneRecordHasTheDocumentedInfo) {
    const std::vector<uint8_t> png = pngOf(1, 1);
    const std::string text = written(1, 1, png);
    // The info !!___ has 5 characters, hence two counts written as %. Together that makes 5 + 3 +
    // 5 + 5 = 18 characters.
    EXPECT_EQ(text.substr(0, 18), "|\n  |1%%|\n  |!!___");
    // The first count is in characters, the second in bytes: 70 bytes would make 18 groups and so
    // 90 characters.
    const std::string head = "|\n  |3" + compact(static_cast<int32_t>(5 * ((png.size() + 3) / 4))) +
                             compact(static_cast<int32_t>(png.size())) + "|\n  |";
    EXPECT_EQ(text.substr(18, head.size()), head);
    // Taking groups - 1 in the size below leaves out a separator behind a final full dozen: 24
    // groups have one inside them, 25 have two. The last 6 characters are the end mark.
    const size_t groups = (png.size() + 3) / 4;
    // A separator after every twelfth group that has more after it.
    EXPECT_EQ(text.size(), 18 + head.size() + 5 * groups + 5 * ((groups - 1) / 12) + 6);
    EXPECT_EQ(text.substr(text.size() - 6), "|\n  |9");
}

TEST(PictureRecord, RoundTripReturnsIdenticalPixels) {
    struct Case {
        const char* name;
        int32_t width;
        int32_t height;
    };
    constexpr Case CASES[] = {{"one pixel", 1, 1}, {"odd", 13, 7}, {"wide", 150, 3}};
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        const std::string text = written(c.width, c.height, pngOf(c.width, c.height));
        const PictureRecord back = readText(text);
        EXPECT_EQ(back.width, c.width);
        EXPECT_EQ(back.height, c.height);
        EXPECT_FALSE(back.monochrome);
        EXPECT_EQ(back.pixels, rgbPicture(c.width, c.height));
    }
}

TEST(PictureRecord, CommentsBetweenGroupsAndUnknownRecordsAreSkipped) {
    const std::vector<uint8_t> png = pngOf(3, 2);
    std::string groups = pngRecord(png);
    // Bars may stand between any two groups: add one after the first group.
    const size_t firstGroup = groups.find("||", 2) + 2;
    // firstGroup is the index behind the second pair of bars, where the data begins; 5 more steps
    // over one whole group.
    groups.insert(firstGroup + 5, "| any comment |");
    const std::string text =
        "|x|7" + compact(3) + compact(3) + S + "a|c|bc" + withInfo(3, 2, groups) + "|\n|9";
    // The count of 3 in the unknown record covers a and bc; the comment |c| between them is not
    // counted. A reader that counted it would lose its place before the size record.
    EXPECT_EQ(readText(text).pixels, rgbPicture(3, 2));
}

TEST(PictureRecord, MonochromeRecordSetsDarkPixels) {
    // 7 x 2 pixels in three characters; pixel i is bit i % 6 of character i / 6.
    const std::string bits = {static_cast<char>(32 + 0b000101), static_cast<char>(32 + 0b100000),
                              static_cast<char>(32 + 0b000011)};
    // Fourteen pixels need three characters of six bits each. The bits run on across rows: pixel 6
    // ends the first row, pixel 7 starts the second, and both sit in the second character.
    const std::string text = withInfo(7, 2, S + "2" + compact(3) + compact(3) + S + bits + S + "9");
    const PictureRecord p = readText(text);
    EXPECT_TRUE(p.monochrome);
    std::string dark;
    for (size_t i = 0; i < 14; ++i) {
        // A bitmap also comes back with three bytes per pixel, so the first byte of each triple
        // tells dark from light.
        dark += p.pixels[i * 3] == 0 ? '#' : '.';
    }
    EXPECT_EQ(dark, "#.#........###"); // pixels 0, 2, 11, 12 and 13
}

// Copies write picture records without their pixels; such a record reads as a white picture
// of its recorded size instead of failing the block that holds it.
TEST(PictureRecord, ASizeWithoutDataGivesABlankPicture) {
    const PictureRecord p = readText(withInfo(3, 2, S + "9"));
    EXPECT_EQ(p.width, 3);
    EXPECT_EQ(p.height, 2);
    EXPECT_EQ(p.pixels, std::vector<uint8_t>(3 * 2 * 3, 0xFF));
}

TEST(PictureRecord, DamagedRecordsGiveBadEncoding) {
    // An intact PNG, so in the cases that use it the error comes from the size record or from its
    // absence.
    const std::string goodPng = pngRecord(pngOf(2, 2));
    struct Case {
        const char* name;
        std::string text;
    };
    // A bad size must give oBadEncodingError, not a PNG error, although the PNG does not match it
    // either. Of the limits, 32767 x 1000 pixels at 3 bytes come to 98,301,000 bytes. The short
    // bitmap has 2 characters and so 12 bits for 14 pixels, and the claim of 4000 bytes stands
    // against a single group, which holds 4.
    const std::vector<Case> cases = {
        {"end of input without end mark", withInfo(2, 2, "")},
        {"negative length", S + "3" + compact(5) + compact(-1) + S + "!!!!!" + S + "9"},
        {"huge length", S + "3" + compact(5) + compact(0x7FFFFFFF) + S + "!!!!!" + S + "9"},
        {"length larger than its data",
         withInfo(2, 2, S + "3" + compact(5) + compact(4000) + S + "!!!!!" + S + "9")},
        {"more characters than declared",
         S + "1" + compact(40) + compact(5) + S + "!!___" + S + "9"},
        {"zero width", withInfo(0, 2, goodPng + S + "9")},
        {"negative height", withInfo(2, -3, goodPng + S + "9")},
        {"too many pixels", withInfo(40000, 40000, goodPng + S + "9")},
        {"over the byte limit", withInfo(32767, 1000, goodPng + S + "9")},
        {"data before its info", goodPng + S + "9"},
        {"bitmap shorter than its picture",
         withInfo(7, 2, S + "2" + compact(2) + compact(2) + S + "!!" + S + "9")},
        {"high-bit character in an unknown record", withInfo(2, 2,
                                                             S + "7" + compact(4) + compact(4) + S +
                                                                 "ab\xE9"
                                                                 "cd|9")},
        {"bad count", S + "1{{" + S + "!!___" + S + "9"},
        {"group cut short", withInfo(2, 2, S + "3" + compact(5) + compact(4) + S + "!!!")},
        {"digit outside base 85 inside a group",
         withInfo(2, 2, S + "3" + compact(5) + compact(4) + S + "!!~!!" + S + "9")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(codeOf(c.text), oBadEncodingError);
    }
}

#if defined(__SANITIZE_ADDRESS__)
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*mallocHook)(const volatile void*,
                                                                            size_t),
                                                         void (*freeHook)(const volatile void*));
#endif

// The largest single allocation seen while the watch is on.
std::atomic<size_t> largestAllocation{0};
// On only around the reading itself, so that building and tracing the texts is not counted.
std::atomic<bool> watchingAllocations{false};

// Called from within the allocator, on whichever thread allocates, so it must not allocate itself
// and keeps to atomics.
void noteAllocation(const volatile void* /*block*/, size_t size) {
    if (watchingAllocations.load(std::memory_order_relaxed)) {
        size_t seen = largestAllocation.load(std::memory_order_relaxed);
        // A failed exchange reloads seen, so the loop ends once this size is stored or one at
        // least as large is there.
        while (size > seen && !largestAllocation.compare_exchange_weak(seen, size)) {
        }
    }
}

// Empty because the hooks are installed as a pair and just the allocations matter here.
void noteFree(const volatile void* /*block*/) {
}

TEST(PictureRecord, DeclaredLengthsCostNothingUntilTheirDataCome) {
#if defined(__SANITIZE_ADDRESS__)
    // Being static, it installs the hooks once even when the test is repeated in the same process.
    static const bool installed =
        __sanitizer_install_malloc_and_free_hooks(noteAllocation, noteFree) != 0;
    ASSERT_TRUE(installed);
#else
    GTEST_SKIP() << "allocation sizes are watched through the address sanitizer";
#endif
    // Far above the 1 MiB allowed at the end, so a buffer sized from the claim is noticed; storage
    // may grow only with the data that is really read.
    constexpr int32_t CLAIMED = 60'000'000;
    const std::vector<std::string> records = {
        // 18 bytes: a PNG record claiming 60 MB, with one group of data.
        S + "3" + compact(5) + compact(CLAIMED) + S + "!!!!!",
        // A printable record claiming as much.
        S + "1" + compact(CLAIMED) + compact(CLAIMED) + S + "!!___",
    };
    for (const std::string& text : records) {
        SCOPED_TRACE(text);
        largestAllocation = 0;
        watchingAllocations = true;
        const int32_t code = codeOf(text);
        watchingAllocations = false;
        EXPECT_EQ(code, oBadEncodingError);
        EXPECT_LT(largestAllocation.load(), size_t{1} << 20);
    }
}

TEST(PictureRecord, UnusablePngGivesPngError) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = 2;
    image.height = 2;
    image.format = PNG_FORMAT_LINEAR_RGB;
    // 2 x 2 pixels with 3 samples of 16 bits make 12 values: a valid PNG, but not in a form the
    // reader takes.
    std::vector<uint16_t> pixels(12, 1000);
    png_alloc_size_t size = 0;
    // Without a buffer libpng just works out the size, which is needed to allocate one for the
    // second call.
    ASSERT_NE(png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr), 0);
    std::vector<uint8_t> sixteen(size);
    ASSERT_NE(
        png_image_write_to_memory(&image, sixteen.data(), &size, 0, pixels.data(), 0, nullptr), 0);
    EXPECT_EQ(codeOf(withInfo(2, 2, pngRecord(sixteen) + S + "9")), oPNGError);
    // Both failures share the code oPNGError; the parameter tells them apart and is read before
    // the next failure replaces it.
    EXPECT_STREQ(xGetErrorParam(), PNG_UNUSABLE_FORMAT);
    // Here the PNG is usable, but its 2 x 2 pixels contradict the recorded 3 x 2.
    EXPECT_EQ(codeOf(withInfo(3, 2, pngRecord(pngOf(2, 2)) + S + "9")), oPNGError);
    EXPECT_STREQ(xGetErrorParam(), PNG_SIZE_MISMATCH);
}

} // namespace
} // namespace qv
