#include "x11/font_family.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/assertion_expectations.h"
#include "x11/font_names.h"

namespace qv {
namespace {

// A server whose font path lists exactly these names.
class ListedNames final : public FontNameSource {
public:
    explicit ListedNames(std::vector<std::string> names)
        : names(std::move(names)) {}

    std::vector<std::string> listNames(const std::string& pattern, int32_t max) override {
        std::vector<std::string> out;
        for (const std::string& n : names) {
            if (static_cast<int32_t>(out.size()) < max && xFontPatternMatches(pattern, n)) {
                out.push_back(n);
            }
        }
        return out;
    }
    bool listsMatch(const std::string& pattern) override { return !listNames(pattern, 1).empty(); }

private:
    std::vector<std::string> names;
};

class FontFamilies : public ::testing::Test {
protected:
    void scan(std::vector<std::string> names) {
        ListedNames source(std::move(names));
        ScopedSeam<FontNameSource> scoped(source);
        _globalFontFamilyList.clear();
        xScanFontFamilies();
    }
    void TearDown() override { _globalFontFamilyList.clear(); }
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
    EXPECT_EQ(times->sizes, (std::set<int32_t>{100, 120}));
    const xFontFamily* sans = xFindFamily("nimbus sans l");
    ASSERT_NE(sans, nullptr);
    EXPECT_EQ(sans->name, "Nimbus Sans L");
    EXPECT_TRUE(sans->scalable);
    EXPECT_STREQ(sans->bold, "demi");
    EXPECT_STREQ(sans->regular, "regular");
    EXPECT_STREQ(sans->italic, "o");
    // Positions follow the byte order of the lower-case keys.
    EXPECT_EQ(xFamilyIndex("fixed"), 0);
    EXPECT_EQ(xFamilyIndex("nimbus sans l"), 1);
    EXPECT_EQ(xFamilyIndex("times"), 2);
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

TEST_F(FontFamilies, EmptyServerListIsLogged) {
    qv::test::expectAssertion("no fonts found");
    scan({});
    EXPECT_TRUE(_globalFontFamilyList.empty());
    EXPECT_EQ(xFindFamily("Times"), nullptr);
}

TEST_F(FontFamilies, OutOfRangeFamilyIsLogged) {
    qv::test::expectAssertion("i >= 0 && i < _globalFontFamilyList.size()");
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
