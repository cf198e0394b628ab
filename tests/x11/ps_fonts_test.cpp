/*
 * Tests the path from a font description to PostScript metrics: building and splitting the AFM
 * folder path, scanning folders for AFM files, choosing a file for a standard name, and scaling
 * its widths. The tests swap the folder source, through AFMFolders or a seam, before they look up
 * a font. Failed lookups meet in two globals: _printing decides whether a missing font throws, and
 * _psDeferredError keeps the message when it does not.
 */
#include "x11/ps_fonts.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include <gtest/gtest.h>

#include "base/error_stack.h"
#include "base/seam.h"
#include "framework/afm_catalog.h"
#include "framework/postscript_port.h"
#include "support/afm_folders.h"
#include "support/assertion_expectations.h"
#include "support/temp_folder.h"
#include "support/thrown_code.h"
#include "x11/font_table.h"

namespace qv {
namespace {

int32_t fontFor(const std::string& family, int32_t size, uint8_t style = 0) {
    xFontDesc desc;
    desc.family = family;
    desc.size = size;
    desc.style = style;
    return xAddFont(desc);
}

// Code -> width as the AFM file states it, read line by line apart from the reader.
std::map<int, int> statedWidths(const std::string& path) {
    std::ifstream in(path);
    std::map<int, int> widths;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string c;
        std::string semicolon;
        std::string wx;
        int code = -1;
        int width = 0;
        fields >> c >> code >> semicolon >> wx >> width;
        // A line of another shape fails the extraction and is skipped. "C 65 ; WX 667 ; N A ;"
        // gives widths[65] = 667, while a glyph without a code is listed as -1 and left out.
        if (fields && c == "C" && wx == "WX" && code >= 0 && code < 256) {
            widths[code] = width;
        }
    }
    return widths;
}

TEST(AFMPath, ResourceFolderThenFontconfigOrTheFixedList) {
    test::AFMFolders folders("/fonts/own");
    folders.withoutFontconfig();
    EXPECT_EQ(xBuildAFMPath("/fonts/own"), std::string("/fonts/own") + AFM_FIXED_FOLDERS + ":");
    EXPECT_EQ(xBuildAFMPath(""), std::string(AFM_FIXED_FOLDERS) + ":");

    // Each folder is closed by a colon, including the last. The slash after /b stays here;
    // xSplitAFMPath removes it later.
    test::AFMFolders withFontconfig("", {"/a", "/b/"});
    EXPECT_EQ(xBuildAFMPath(""), "/a:/b/:");
    EXPECT_EQ(xBuildAFMPath("/own"), "/own:/a:/b/:");
}

// Answers the font folders like fontconfig would, and counts the questions.
class CountedFontFolders final : public FontFolderSource {
public:
    std::optional<std::vector<std::string>> fontFolders() override {
        ++asked;
        return std::vector<std::string>{};
    }
    int asked = 0;
};

// Fontconfig costs start-up milliseconds the first window does not need: starting the font
// table asks it nothing, the first PostScript lookup asks it once.
TEST(AFMPath, BuiltAtTheFirstLookupNotWhenTheFontTableStarts) {
    CountedFontFolders folders;
    const ScopedSeam<FontFolderSource> installed(folders);
    // The lookups below have no folders to search and may leave an error in this global, so its
    // value is put back afterwards.
    const std::string savedDeferred = _psDeferredError;
    xInitFontTable();
    EXPECT_EQ(folders.asked, 0);
    xFontDesc desc;
    desc.family = "Times";
    desc.size = 12;
    (void)xPSFontFor(desc);
    (void)xPSFontFor(desc);
    EXPECT_EQ(folders.asked, 1);
    _psDeferredError = savedDeferred;
    xDeferAFMPath();
}

TEST(AFMPath, SplittingDropsTrailingSlashesAndAnUnendedFolder) {
    const std::vector<std::string> fixed = xSplitAFMPath(std::string(AFM_FIXED_FOLDERS) + ":");
    ASSERT_EQ(fixed.size(), 9U);
    EXPECT_EQ(fixed.front(), "/usr/X11R6/lib/X11/fonts/Type1");
    EXPECT_EQ(fixed[5], "/usr/share/fonts/type1/gsfonts");
    // The blank before /a, its trailing slashes and the empty part between the colons are dropped.
    // /c is lost because no colon ends it, which is why xBuildAFMPath closes its path with one.
    EXPECT_EQ(xSplitAFMPath(" /a//: :/b:/c"), (std::vector<std::string>{"/a", "/b"}));
}

TEST(AFMPath, AtMost32FoldersAreSearched) {
    std::string path;
    for (int i = 0; i < 40; ++i) {
        path += "/f" + std::to_string(i) + ":";
    }
    // Must come before the call that raises the assertion. Folders count from /f0, so the 32nd and
    // last one kept is /f31.
    test::expectAssertion("more than 32 AFM folders");
    const std::vector<std::string> folders = xSplitAFMPath(path);
    ASSERT_EQ(folders.size(), AFM_FOLDERS_MAX);
    EXPECT_EQ(folders.back(), "/f31");
}

TEST(AFMCatalog, ReadsFilesEndingInAFMInAnyCase) {
    test::TempFolder dir("qv-afm");
    dir.writeFile("one.AFM", test::afmText("One-Regular", "One", "One Regular"));
    dir.writeFile("two.afmx", test::afmText("Two-Regular", "Two", "Two Regular"));
    // The name is accepted, but the text breaks off without any character metrics, so the file
    // adds no font.
    dir.writeFile("bad.afm", "StartFontMetrics 3.0\nFontName Bad\n");
    // Neither a pipe nor a folder is read, and reading does not wait on the pipe.
    ASSERT_EQ(::mkfifo((dir.path() + "/pipe.afm").c_str(), 0600), 0);
    std::filesystem::create_directory(dir.path() + "/folder.afm");
    const std::vector<AFMFontInfo*> fonts = xScanAFMFolder(dir.path());
    ASSERT_EQ(fonts.size(), 1U);
    EXPECT_EQ(fonts[0]->global.fontName, "One-Regular");
    EXPECT_TRUE(xScanAFMFolder(dir.path() + "/missing").empty());
}

TEST(PSFonts, StandardNamesFromFamilyAndStyle) {
    EXPECT_EQ(xPSStandardName("Helvetica", FONT_BOLD | FONT_ITALIC), "Helvetica-BoldOblique");
    EXPECT_EQ(xPSStandardName("helvetica", FONT_ITALIC), "Helvetica-Oblique");
    EXPECT_EQ(xPSStandardName("Symbol", FONT_BOLD), "Symbol");
    EXPECT_EQ(xPSStandardName("fixed", FONT_BOLD), "Courier-Bold");
    EXPECT_EQ(xPSStandardName("Courier", 0), "Courier");
    // A family without a standard font of its own falls back to Times. Times slants as Italic and
    // Helvetica as Oblique, Symbol ignores the style, and plain Times needs the suffix Roman.
    EXPECT_EQ(xPSStandardName("Palatino", FONT_BOLD | FONT_ITALIC), "Times-BoldItalic");
    EXPECT_EQ(xPSStandardName("Times", 0), "Times-Roman");
}

TEST(PSFonts, MissingBoldIsReplacedByTheBoldMemberOfAUtopiaFamily) {
    test::TempFolder dir("qv-afm");
    dir.writeFile("u1.afm", test::afmText("Utopia-Regular", "Utopia", "Utopia Regular"));
    dir.writeFile("u2.afm", test::afmText("Utopia-Bold", "Utopia", "Utopia Bold"));
    dir.writeFile("s1.afm", test::afmText("Plain-Sans", "Plain Sans", "Plain Sans Bold"));
    const test::AFMFolders folders(dir.path());
    // No file is named Times-Bold, so a substitute is chosen; both Utopia files fit the family and
    // the bold style decides for the second.
    const AFMFontInfo* found = xFindAFM("Times-Bold");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->global.fontName, "Utopia-Bold");
    // Helvetica finds the sans family; Courier finds nothing mono and takes the sans too.
    EXPECT_EQ(xFindAFM("Helvetica-Bold")->global.fontName, "Plain-Sans");
}

TEST(PSFonts, TextWidthFollowsTheResolution) {
    test::TempFolder dir("qv-afm");
    dir.writeFile("h.afm", test::afmText("Helvetica", "Fix Sans", "Fix Sans Regular"));
    const test::AFMFolders folders(dir.path());
    const int32_t font = fontFor("Helvetica", 12);
    TextExtent extent;
    // (667 + 30) x 2 = 1394 units at 12 pt: 16.7 points.
    ASSERT_TRUE(xPSTextMetrics("AB", font, 67, extent));
    // Resolution 16 gives points, so the width is 1394 x 12 x 67 / 16000 = 70.05, cut to 70.
    EXPECT_EQ(extent.advance, 70);
    EXPECT_EQ(extent.leftBearing, 0);
    ASSERT_TRUE(xPSTextMetrics("AB", font, 16, extent));
    EXPECT_EQ(extent.advance, 16);
    ASSERT_TRUE(xPSTextMetrics("AB", font, 267, extent));
    // One character here is 139.57 wide. Cutting each before adding would give 278; 279 shows that
    // the sum of the units is scaled once, 279.15 cut down.
    EXPECT_EQ(extent.advance, 279);
    // Ascent from the top of "d" (720) plus 50, descent from the bottom of "p" (-210).
    EXPECT_EQ(extent.ascent, xPSScale(770, 12, 267));
    EXPECT_EQ(extent.descent, xPSScale(210, 12, 267));
    EXPECT_FALSE(xPSTextMetrics("", font, 67, extent));

    FontLineMetrics line;
    ASSERT_TRUE(xPSLineMetrics(font, 16, line));
    // The line height is the font size, not ascent plus descent, which would be 11. Both of those
    // are cut, not rounded: 9.24 to 9 and 2.52 to 2.
    EXPECT_EQ(line.lineHeight, 12);
    EXPECT_EQ(line.ascent, 9);  // 770 x 12 / 1000
    EXPECT_EQ(line.descent, 2); // 210 x 12 / 1000

    // A measuring port on these metrics needs no display.
    const std::unique_ptr<oMeasurePort> port = oNewMeasurePort(67, true);
    EXPECT_EQ(port->stringWidth("AB", font), 70);
}

TEST(PSFonts, StandardFamiliesMeasureWithTheWidthsTheirFilesState) {
    const test::AFMFolders folders(test::URW_FONT_FOLDER);
    struct Case {
        const char* family;
        uint8_t style;
        const char* file;
        const char* written;
    };
    const Case cases[] = {
        {"Times", 0, "NimbusRoman-Regular.afm", "Times-Roman"},
        {"Times", FONT_BOLD, "NimbusRoman-Bold.afm", "Times-Bold"},
        {"Helvetica", 0, "NimbusSans-Regular.afm", "Helvetica"},
        {"Helvetica", FONT_ITALIC, "NimbusSans-Italic.afm", "Helvetica-Oblique"},
        {"Courier", 0, "NimbusMonoPS-Regular.afm", "Courier"},
        {"Symbol", 0, "StandardSymbolsPS.afm", "Symbol"},
    };
    for (const Case& c : cases) {
        const int32_t font = fontFor(c.family, 10, c.style);
        const std::map<int, int> stated =
            statedWidths(std::string(test::URW_FONT_FOLDER) + "/" + c.file);
        // Without this a missing or unreadable file would give an empty map, and the loop below
        // would pass without checking a single width.
        ASSERT_GT(stated.size(), 90U) << c.file;
        for (const auto& [code, width] : stated) {
            // One character at size 1000 and resolution 16 measures its width + 30.
            const std::string text(1, static_cast<char>(code));
            // Size 1000 at resolution 16 scales by 1000 x 16 / 16000 = 1, so the extents come out
            // in the units of the AFM file and compare without rounding.
            const int32_t big = fontFor(c.family, 1000, c.style);
            TextExtent extent;
            ASSERT_TRUE(xPSTextMetrics(text, big, 16, extent)) << c.file;
            EXPECT_EQ(extent.advance, width + 30) << c.file << " code " << code;
        }
        PSFontSpec spec;
        ASSERT_TRUE(xPSFontName(font, spec));
        EXPECT_EQ(spec.name, c.written);
        EXPECT_EQ(spec.size, 10);
    }
    // Times is measured as the free Roman font, whose "d" rises to 683.
    TextExtent times;
    ASSERT_TRUE(xPSTextMetrics("d", fontFor("Times", 1000, 0), 16, times));
    EXPECT_EQ(times.ascent, 683 + 50);
    EXPECT_EQ(times.descent, 217);
}

TEST(PSFonts, AMissingFontIsAnErrorOnlyWhilePrinting) {
    test::TempFolder dir("qv-afm");
    const test::AFMFolders folders(dir.path());
    const int32_t font = fontFor("Times", 12);
    TextExtent extent;
    // Outside printing a missing font is not thrown: the call answers false and the message waits
    // in _psDeferredError. xPSFontName also answers false but still fills in the standard name.
    EXPECT_FALSE(xPSTextMetrics("AB", font, 67, extent));
    EXPECT_EQ(_psDeferredError, xErrorMessageText(xPSGenerationError));
    PSFontSpec spec;
    EXPECT_FALSE(xPSFontName(font, spec));
    EXPECT_EQ(spec.name, "Times-Roman");

    // Set by hand, so the same lookup now throws. ThrownCode catches the error, which lets the
    // flag be reset below; left set, it would change how later tests fail.
    _printing = true;
    EXPECT_EQ(test::ThrownCode([&] { (void)xPSFontName(font, spec); }), xPSGenerationError);
    _printing = false;
}

TEST(PSFonts, ADamagedFileGivesTheSubstituteMetrics) {
    test::TempFolder dir("qv-afm");
    std::string damaged = test::afmText("NimbusRoman-Regular", "Nimbus Roman", "Nimbus Roman");
    // Half the text is still found under the name Times is normally measured with, but it cannot
    // be read as a whole font, so the sans file takes over.
    damaged.resize(damaged.size() / 2);
    dir.writeFile("NimbusRoman-Regular.afm", damaged);
    dir.writeFile("sans.afm", test::afmText("Plain-Sans", "Plain Sans", "Plain Sans", 500, 400));
    const test::AFMFolders folders(dir.path());
    const int32_t font = fontFor("Times", 1000);
    TextExtent extent;
    ASSERT_TRUE(xPSTextMetrics("B", font, 16, extent));
    // The sans file's width of 400 for "B" plus 30, at a scale of 1. A usable substitute counts as
    // success, so no error is deferred.
    EXPECT_EQ(extent.advance, 430);
    EXPECT_TRUE(_psDeferredError.empty());
    PSFontSpec spec;
    ASSERT_TRUE(xPSFontName(font, spec));
    EXPECT_EQ(spec.name, "Plain-Sans"); // a substitute of another family keeps its own name
}

} // namespace
} // namespace qv
