/*
 * Feeds AFM font metrics to afmParseFile and checks both the result code and the AFMFontInfo it
 * hands back. The input is the text from test::afmText, whole or with one passage swapped by
 * edited, a short literal, or a seed file on disk; texts go through parse, which reads them from
 * memory. After a success the checks look at the global values, the width table and the fallbacks
 * for ascender and descender, after a failure at the absence of a font.
 */
#include "framework/afm_reader.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "framework/file_stream.h"
#include "framework/memory_stream.h"
#include "support/afm_folders.h"
#include "support/test_paths.h"

namespace qv {
namespace {

struct Parsed {
    int32_t result = 0;
    std::unique_ptr<AFMFontInfo> font;
};

Parsed parse(const std::string& text) {
    oIMemoryStream in(text.data(), text.size());
    Parsed parsed;
    parsed.result = afmParseFile(in, parsed.font);
    return parsed;
}

// The test font with `from` replaced by `to`.
std::string edited(const std::string& from, const std::string& to) {
    std::string text = test::afmText("FixSans-Bold", "Fix Sans", "Fix Sans Bold", 610, 640);
    const size_t at = text.find(from);
    // Only the first occurrence is replaced. If the passage is not there, this expectation fails
    // and replace then throws out_of_range for npos, so a test cannot go on with unedited text by
    // mistake.
    EXPECT_NE(at, std::string::npos) << from;
    return text.replace(at, from.size(), to);
}

TEST(AFMReader, ReadsTheGlobalSectionAndTheWidths) {
    const Parsed p = parse(test::afmText("FixSans-Bold", "Fix Sans", "Fix Sans Bold", 610, 640));
    ASSERT_EQ(p.result, AFM_OK);
    ASSERT_TRUE(p.font);
    const AFMGlobalInfo& g = p.font->global;
    EXPECT_EQ(g.afmVersion, "3.0");
    EXPECT_EQ(g.fontName, "FixSans-Bold");
    EXPECT_EQ(g.fullName, "Fix Sans Bold"); // the rest of the line, blanks included
    EXPECT_EQ(g.familyName, "Fix Sans");
    EXPECT_EQ(g.encodingScheme, "AdobeStandardEncoding");
    EXPECT_FALSE(g.isFixedPitch);
    EXPECT_EQ(g.fontBBox, (std::array<int32_t, 4>{-100, -250, 1000, 950}));
    EXPECT_EQ(g.capHeight, 700);
    EXPECT_EQ(g.xHeight, 500);
    EXPECT_EQ(g.underlinePosition, -100);
    EXPECT_EQ(p.font->charCount, 4);
    EXPECT_TRUE(p.font->hasWidths);
    EXPECT_EQ(p.font->widths['A'], 610);
    EXPECT_EQ(p.font->widths['B'], 640);
    EXPECT_EQ(p.font->widths['C'], 0);
}

TEST(AFMReader, ZeroAscenderAndDescenderComeFromTheLettersDAndP) {
    const Parsed p = parse(test::afmText("FixSans-Bold", "Fix Sans", "Fix Sans Bold"));
    ASSERT_TRUE(p.font);
    // The letters' 720 and -210 differ from the font box's 950 and -250, so the numbers tell which
    // fallback was used.
    EXPECT_EQ(afmAscender(*p.font), 720);
    EXPECT_EQ(afmDescender(*p.font), -210);

    // Another encoding has no reliable "d" and "p": the font box decides.
    const Parsed symbol = parse(edited("AdobeStandardEncoding", "FontSpecific"));
    ASSERT_TRUE(symbol.font);
    EXPECT_EQ(afmAscender(*symbol.font), 950);
    EXPECT_EQ(afmDescender(*symbol.font), -250);

    // Values the file gives are kept.
    const Parsed given = parse(edited("Ascender 0\nDescender 0", "Ascender 690\nDescender -230"));
    ASSERT_TRUE(given.font);
    EXPECT_EQ(afmAscender(*given.font), 690);
    EXPECT_EQ(afmDescender(*given.font), -230);
}

TEST(AFMReader, CodesOutsideTheTableAreIgnored) {
    // 66 is the code of 'B', so moving its entry to 300 or -1 must leave that slot at 0 while
    // parsing still succeeds. AFM files use -1 for characters outside the encoding, which makes it
    // ordinary input.
    const Parsed p = parse(edited("C 66 ;", "C 300 ;"));
    ASSERT_EQ(p.result, AFM_OK);
    EXPECT_EQ(p.font->widths['B'], 0);
    const Parsed negative = parse(edited("C 66 ;", "C -1 ;"));
    ASSERT_EQ(negative.result, AFM_OK);
    EXPECT_EQ(negative.font->widths['B'], 0);
    EXPECT_EQ(negative.font->widths['A'], 610);
}

TEST(AFMReader, AFileWithoutCharacterSectionHasZeroWidths) {
    const std::string text = "StartFontMetrics 2.0\nFontName Bare\nFamilyName Bare\n"
                             "EndFontMetrics\n";
    const Parsed p = parse(text);
    ASSERT_EQ(p.result, AFM_OK);
    // The flag is what reports missing widths; the table is still there, filled with zeros.
    EXPECT_FALSE(p.font->hasWidths);
    for (const int32_t w : p.font->widths) {
        EXPECT_EQ(w, 0);
    }
}

// AFM_PARSE_ERROR is expected for text that breaks the format, AFM_EARLY_END for input that runs
// out before EndFontMetrics. Colons alone give the same result as an empty file.
TEST(AFMReader, DamagedFilesAreRejected) {
    struct Case {
        const char* what;
        std::string text;
        int32_t result;
    };
    const std::string longToken(5000, 'x');
    // Two of the cases overflow: 99999999999 is beyond the int32_t maximum of 2147483647, and
    // 1e999 beyond the largest double, about 1.8e308.
    const Case cases[] = {
        {"W entry", edited("WX 640", "W 640 0"), AFM_PARSE_ERROR},
        {"unknown keyword in the characters", edited("N B ;", "Q B ;"), AFM_PARSE_ERROR},
        {"unknown keyword after the characters", edited("StartKernData", "Bogus 3\nStartKernData"),
         AFM_PARSE_ERROR},
        {"width not a number", edited("WX 640", "WX six"), AFM_PARSE_ERROR},
        {"width out of range", edited("WX 640", "WX 99999999999"), AFM_PARSE_ERROR},
        {"angle out of range", edited("ItalicAngle 0.0", "ItalicAngle 1e999"), AFM_PARSE_ERROR},
        {"token too long", edited("N B ;", "N " + longToken + " ;"), AFM_PARSE_ERROR},
        {"no end", edited("EndFontMetrics\n", ""), AFM_EARLY_END},
        {"cut in the characters", edited("EndCharMetrics", "C 67 ; WX"), AFM_EARLY_END},
        {"cut in the kerning", edited("EndKernPairs\nEndKernData\nEndFontMetrics\n", "KPX A"),
         AFM_EARLY_END},
        {"empty", "", AFM_EARLY_END},
        {"colons only", ":::::", AFM_EARLY_END},
    };
    for (const Case& c : cases) {
        const Parsed p = parse(c.text);
        EXPECT_EQ(p.result, c.result) << c.what;
        // No font comes back even when the damage lies after the global section and the first
        // widths, so a caller cannot pick up half a font.
        EXPECT_FALSE(p.font) << c.what;
    }
}

TEST(AFMReader, KerningTrackKerningAndCompositesAreSkipped) {
    const std::string path = qv::test::SourceFolder() + "/tests/fuzz/seeds/afm_reader/full.afm";
    oIFileStream in(path.c_str());
    std::unique_ptr<AFMFontInfo> font;
    // Success here means the reader got past the skipped sections to the end. The assertion also
    // stops the test before a null font is dereferenced.
    ASSERT_EQ(afmParseFile(in, font), AFM_OK);
    EXPECT_EQ(font->global.fontName, "Seed-Italic");
    EXPECT_FLOAT_EQ(font->global.italicAngle, -12.0F);
    EXPECT_EQ(font->widths['f'], 300); // the ligature entry after it is skipped
    EXPECT_EQ(font->charCount, 5);
}

} // namespace
} // namespace qv
