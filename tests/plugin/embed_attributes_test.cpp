/*
 * Checks how the name and value pairs of an embed tag become display options. The parser fills an
 * options object and a flag that are handed in by reference, so both can be examined even after a
 * bad colour has made it throw. The error parameter outlives a test, so tests that cause a colour
 * error clear it at the end. The notice about an old plugins page appears once per run, so a
 * single test makes all the calls about it.
 */
#include "plugin/embed_attributes.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/error_codes.h"
#include "base/error_stack.h"
#include "support/scripted_answers.h"
#include "support/thrown_code.h"

namespace qv {
namespace {

struct Parsed {
    std::unique_ptr<xnEmbedOptions> options;
    // Starts at -1, which is neither of the expected answers, so a parser that forgets to set it
    // is noticed.
    int hasExprcode = -1;
};

Parsed parse(const std::vector<xnAttribute>& attributes) {
    Parsed out;
    ParseEmbedAttributes(attributes, out.options, out.hasExprcode);
    return out;
}

TEST(EmbedAttributes, DefaultsWithoutAttributes) {
    const Parsed parsed = parse({});
    EXPECT_EQ(parsed.hasExprcode, 0);
    EXPECT_FALSE(parsed.options->exprcode.has_value());
    EXPECT_EQ(parsed.options->red, 194);
    EXPECT_EQ(parsed.options->green, 194);
    EXPECT_EQ(parsed.options->blue, 194);
    EXPECT_EQ(parsed.options->src, "");
    EXPECT_EQ(parsed.options->showHeaderBar, 1);
    EXPECT_EQ(parsed.options->showScrollbars, 1);
}

TEST(EmbedAttributes, NamesMatchInAnyCaseAndSrcKeepsTheFileName) {
    // The header bar and scroll bar names work by being present: the value "0" and an empty value
    // both switch the part off. Of the address only what follows the last slash is kept.
    const Parsed parsed = parse({{"SRC", "http://h/x/demo.pld"},
                                 {"NoHeaderBar", "0"},
                                 {"noSCROLLBARS", ""},
                                 {"bgcolor", "#FFFFFF"}});
    EXPECT_EQ(parsed.options->src, "demo.pld");
    EXPECT_EQ(parsed.options->showHeaderBar, 0);
    EXPECT_EQ(parsed.options->showScrollbars, 0);
    EXPECT_EQ(parsed.options->red, 255);
    EXPECT_EQ(parsed.options->green, 255);
    EXPECT_EQ(parsed.options->blue, 255);
    EXPECT_EQ(parse({{"src", "plain.pld"}}).options->src, "plain.pld");
    // An overlong file name is cut to the limit and not refused.
    EXPECT_EQ(parse({{"src", std::string(300, 'a')}}).options->src.size(), XN_SRC_MAX);
    // A name of 64 characters or more matches nothing.
    EXPECT_EQ(parse({{std::string(61, ' ') + "src", "x"}}).options->src, "");
}

TEST(EmbedAttributes, ExprcodeWinsOverALaterSrc) {
    // The order of the attributes counts. Once an expression is given, a later src is ignored, but
    // a src that came first keeps its name.
    const Parsed parsed = parse({{"EXPRCODE", "xx~y"}, {"src", "a/b.pld"}});
    EXPECT_EQ(parsed.hasExprcode, 1);
    EXPECT_EQ(parsed.options->exprcode, "xx~y");
    EXPECT_EQ(parsed.options->src, "");
    EXPECT_EQ(parse({{"src", "a/b.pld"}, {"exprcode", "e"}}).options->src, "b.pld");
}

TEST(EmbedAttributes, ColoursAreHashAndSixHexDigits) {
    EXPECT_EQ(xnParseColour("#1a2B3c"), 0x1A2B3CU);
    // Several of these have the right seven characters and hold a sign or a blank, which the usual
    // number conversions would accept. Each character after the hash has to be a hex digit.
    for (const std::string bad :
         {"#fff", "#1234567", "red", "#-1A2B3", "#+FFFFF", "# FFFFF", "#FFFFF ", "FFFFFFF", ""}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(xnParseColour(bad).has_value());
        // Cleared in each round, so that the text checked below cannot be left over from the
        // colour before.
        xSetErrorParam(nullptr);
        Parsed parsed;
        EXPECT_EQ(
            test::ThrownCode([&] {
                ParseEmbedAttributes({{{"BgColor", bad}}}, parsed.options, parsed.hasExprcode);
            }),
            BadBGColorAttributeError);
        EXPECT_EQ(std::string(xGetErrorParam()), "bgcolor=" + bad);
        // The options exist even though parsing stopped.
        ASSERT_NE(parsed.options, nullptr);
        EXPECT_EQ(parsed.options->red, 194);
    }
    xSetErrorParam(nullptr);
}

TEST(EmbedAttributes, TheErrorParameterIsCut) {
    const std::string value = "#" + std::string(100, 'z');
    Parsed parsed;
    (void)test::ThrownCode([&] {
        ParseEmbedAttributes({{{"bgcolor", value}}}, parsed.options, parsed.hasExprcode);
    });
    // The value has 101 characters, of which 78 remain after the eight of "bgcolor=".
    EXPECT_EQ(std::string(xGetErrorParam()), "bgcolor=" + value.substr(0, 78));
    xSetErrorParam(nullptr);
}

TEST(EmbedAttributes, TheOldPluginsPageNoticeShowsOncePerRun) {
    test::ScriptedAnswers answers;
    answers.expect("RunWebSurfDialog", 0);
    const std::string old = std::string(OLD_PLUGINS_PAGE_ADDRESSES[0]) + "index.html";
    (void)parse({{"pluginspage", "http://elsewhere.example/"}});
    (void)parse({{"PLUGINSPAGE", old}});
    (void)parse({{"pluginspage", std::string(OLD_PLUGINS_PAGE_ADDRESSES[1])}});
    // One dialog for three tags: an unrelated page, an old address with a page name after it, and
    // another old address by itself.
    EXPECT_EQ(answers.calls().size(), 1U);
}

} // namespace
} // namespace qv
