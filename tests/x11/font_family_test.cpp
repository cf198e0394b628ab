/*
 * Checks how font families are gathered from the server's font names and found again by name. The
 * family tests put a FontNameSource with a fixed list in the server's place through ScopedSeam,
 * then read the shared _globalFontFamilyList, directly or through the lookups. Tests that call
 * scan fill that list in one go, while the CountedNames tests start with nothing read and watch
 * which patterns are asked for. TearDown forgets the families, so a test doesn't inherit the list
 * of the one before.
 */
#include "x11/font_family.h"

#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/assertion_expectations.h"
#include "support/listed_font_names.h"
#include "x11/font_names.h"
#include "x11/font_table.h"

namespace qv {
namespace {

class FontFamilies : public ::testing::Test {
protected:
    // The seam holds only while the families are read and ends with this call, so the lookups a
    // test makes afterwards have to work from the list gathered here. Clearing first makes counts
    // and positions depend on these names alone.
    void scan(std::vector<std::string> names) {
        test::ListedFontNames source(std::move(names));
        ScopedSeam<FontNameSource> scoped(source);
        _globalFontFamilyList.clear();
        xScanFontFamilies();
    }
    void TearDown() override { xForgetFontFamilies(); }
};

TEST_F(FontFamilies, ScanReadsWordsSizesAndScalability) {
    scan({
        "-adobe-times-medium-r-normal--17-120-100-100-p-84-iso8859-1",
        "-adobe-times-bold-i-normal--17-120-100-100-p-86-iso8859-1",
        "-adobe-times-medium-r-normal--14-100-100-100-p-74-iso8859-1",
        "-urw-nimbus sans l-regular-o-normal--0-0-0-0-p-0-iso8859-1",
        "-urw-nimbus sans l-demi-r-normal--0-0-0-0-p-0-iso8859-1",
        "-misc-fixed-medium-r-normal--13-120-75-75-c-70-iso8859-1",
    });
    ASSERT_EQ(_globalFontFamilyList.size(), 3u);
    const xFontFamily* times = xFindFamily("Times");
    ASSERT_NE(times, nullptr);
    EXPECT_EQ(times->name, "Times");
    EXPECT_FALSE(times->scalable);
    EXPECT_STREQ(times->bold, "bold");
    EXPECT_STREQ(times->regular, "medium");
    EXPECT_STREQ(times->italic, "i");
    // Sizes are in tenths of a point, as in the names, and form a set: 120 occurs in two Times
    // names and is kept once.
    EXPECT_EQ(times->sizes, (std::set<int32_t>{100, 120}));
    const xFontFamily* sans = xFindFamily("nimbus sans l");
    ASSERT_NE(sans, nullptr);
    EXPECT_EQ(sans->name, "Nimbus Sans L");
    // Zeros in the size fields mark a scalable font. The weight and slant words are kept per
    // family as its fonts spell them, so this one answers "demi" and "o" where Times has "bold"
    // and "i".
    EXPECT_TRUE(sans->scalable);
    EXPECT_STREQ(sans->bold, "demi");
    EXPECT_STREQ(sans->regular, "regular");
    EXPECT_STREQ(sans->italic, "o");
    // Positions follow the byte order of the lower-case keys.
    EXPECT_EQ(xFamilyIndex("fixed"), 0);
    EXPECT_EQ(xFamilyIndex("nimbus sans l"), 1);
    EXPECT_EQ(xFamilyIndex("times"), 2);
    // The index takes the lower-case key as it is, so "Times" gives -1 here although xFindFamily
    // ignores case.
    EXPECT_EQ(xFamilyIndex("Times"), -1);
    EXPECT_EQ(xGetFontName(1), "Nimbus Sans L");
}

TEST_F(FontFamilies, FindUsesContainmentAndTheClassicStandIns) {
    scan({
        "-urw-nimbus sans l-regular-r-normal--0-0-0-0-p-0-iso8859-1",
        "-misc-fixed-medium-r-normal--13-120-75-75-c-70-iso8859-1",
        "-bitstream-bitstream charter-medium-r-normal--0-0-0-0-p-0-iso8859-1",
        "-b&h-lucidatypewriter-medium-r-normal-sans-12-120-75-75-m-70-iso8859-1",
    });
    struct Case {
        const char* name;
        const char* wanted;
        const char* found; // display name, null for none
    };
    // Containment works both ways: "charter" lies within a family name, and "lucidatypewriter"
    // within the request. An empty request would lie within any name, which is why it has a case
    // of its own that expects null.
    constexpr Case CASES[] = {
        {"exact, any case", "FIXED", "Fixed"},
        {"helvetica takes a sans family", "Helvetica", "Nimbus Sans L"},
        {"courier takes a fixed family", "Courier", "Fixed"},
        {"times takes bitstream", "times", "Bitstream Charter"},
        {"part of a family name", "charter", "Bitstream Charter"},
        {"family name inside the request", "lucidatypewriter bold", "Lucidatypewriter"},
        {"unknown", "Garamond", nullptr},
        {"empty", "", nullptr},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        const xFontFamily* f = xFindFamily(c.wanted);
        if (c.found == nullptr) {
            EXPECT_EQ(f, nullptr);
        } else {
            ASSERT_NE(f, nullptr);
            EXPECT_EQ(f->name, c.found);
        }
    }
}

// Counts the patterns the server is asked to list.
class CountedNames final : public FontNameSource {
public:
    explicit CountedNames(std::vector<std::string> names)
        : listed(std::move(names)) {}

    std::vector<std::string> listNames(const std::string& pattern, int32_t max) override {
        patterns.push_back(pattern);
        return listed.listNames(pattern, max);
    }
    // Not recorded: patterns counts listings, and asking whether a name matches isn't one.
    bool listsMatch(const std::string& pattern) override { return listed.listsMatch(pattern); }

    test::ListedFontNames listed;
    std::vector<std::string> patterns;
};

// Listing every font takes the server milliseconds at start-up: a family found by its name
// costs a listing of its own names only, and the whole list is read when a stand-in must be
// chosen or the families are counted, once.
TEST_F(FontFamilies, ALookupReadsOnlyTheFamilyItNamesUntilMoreIsNeeded) {
    CountedNames source({
        "-adobe-helvetica-medium-r-normal--12-120-75-75-p-67-iso8859-1",
        "-adobe-helvetica-bold-r-normal--14-140-75-75-p-82-iso8859-1",
        "-adobe-times-medium-r-normal--17-120-100-100-p-84-iso8859-1",
        "-urw-nimbus sans l-regular-r-normal--0-0-0-0-p-0-iso8859-1",
    });
    // This seam lasts for the whole test, unlike the one in scan, because the lookups below still
    // ask for names.
    const ScopedSeam<FontNameSource> scoped(source);
    xForgetFontFamilies();
    const std::string ALL = "-*-*-*-*-*-*-*-*-*-*-*-*-*-*";

    const xFontFamily* helvetica = xFindFamily("Helvetica");
    ASSERT_NE(helvetica, nullptr);
    EXPECT_EQ(helvetica->sizes, (std::set<int32_t>{120, 140}));
    EXPECT_STREQ(helvetica->bold, "bold");
    EXPECT_EQ(source.patterns, std::vector<std::string>{"-*-Helvetica-*-*-*-*-*-*-*-*-*-*-*-*"});
    EXPECT_EQ(_globalFontFamilyList.size(), 1U);

    // "Sans" is no family of its own: it is looked for among all of them.
    const xFontFamily* sans = xFindFamily("Sans");
    ASSERT_NE(sans, nullptr);
    EXPECT_EQ(sans->name, "Nimbus Sans L");
    // After Helvetica's one listing, "Sans" cost two: an attempt that found no family, then the
    // whole list. The lookups that follow add none, so the count is still three at the end.
    ASSERT_EQ(source.patterns.size(), 3U);
    EXPECT_EQ(source.patterns[2], ALL);
    EXPECT_EQ(xFamilyIndex("times"), 2);
    EXPECT_NE(xFindFamily("Times"), nullptr);
    EXPECT_EQ(source.patterns.size(), 3U);

    // Counting the families reads the whole list even when no lookup needed it.
    xForgetFontFamilies();
    EXPECT_EQ(xGetFontName(0), "Helvetica");
    EXPECT_EQ(source.patterns.back(), ALL);
    EXPECT_EQ(_globalFontFamilyList.size(), 3U);
}

// Building the standard fonts at start-up reads no whole list.
TEST_F(FontFamilies, StartingTheFontsListsNoWholeList) {
    CountedNames source({"-adobe-helvetica-medium-r-normal--12-120-75-75-p-67-iso8859-1"});
    const ScopedSeam<FontNameSource> scoped(source);
    xForgetFontFamilies();
    xInitFonts();
    for (const std::string& pattern : source.patterns) {
        EXPECT_NE(pattern, "-*-*-*-*-*-*-*-*-*-*-*-*-*-*");
    }
    // Building the fonts has recorded no family, so the first lookup by name still starts from
    // nothing.
    EXPECT_TRUE(_globalFontFamilyList.empty());
}

TEST_F(FontFamilies, EmptyServerListIsLogged) {
    qv::test::expectAssertion("no fonts found");
    scan({});
    EXPECT_TRUE(_globalFontFamilyList.empty());
    EXPECT_EQ(xFindFamily("Times"), nullptr);
}

TEST_F(FontFamilies, OutOfRangeFamilyIsLogged) {
    qv::test::expectAssertion("i >= 0 && i < _globalFontFamilyList.size()");
    // Expected twice, once for each call below: with a single family 0 is the valid index, so 1
    // and -1 both fall outside.
    qv::test::expectAssertion("i >= 0 && i < _globalFontFamilyList.size()");
    scan({"-misc-fixed-medium-r-normal--13-120-75-75-c-70-iso8859-1"});
    EXPECT_EQ(xFamilyAt(1), nullptr);
    EXPECT_EQ(xGetFontName(-1), "");
}

TEST(FontPattern, MatchesLikeTheServer) {
    struct Case {
        const char* name;
        const char* pattern;
        const char* font;
        bool matches;
    };
    // A star also runs across "-": in "-*-TIMES-*" the first takes "adobe" and the last all the
    // fields that remain. The pattern has to cover the whole name, so "fixed" doesn't match
    // "fixed2".
    constexpr Case CASES[] = {
        {"all stars", "-*-*-*-*-*-*-*-*-*-*-*-*-*-*",
         "-misc-fixed-medium-r-normal--13-120-75-75-c-70-iso8859-1", true},
        {"case ignored", "-*-TIMES-*", "-adobe-times-bold-r-normal--17-120-100-100-p-86-x", true},
        {"literal mismatch", "-*-helvetica-*", "-adobe-times-bold-r-x", false},
        {"question mark", "fi?ed", "fixed", true},
        {"trailing text", "fixed", "fixed2", false},
        {"empty field", "-*--*", "-a--b", true},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(xFontPatternMatches(c.pattern, c.font), c.matches);
    }
}

} // namespace
} // namespace qv
