/*
 * Checks three functions that prepare embedded content for display: decoding expression text taken
 * from a page, finding where a notebook begins in a text, and scaling a stored panorama to the
 * present window. Each result is compared for its input alone, so the tests need no window and no
 * fixture.
 */
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "plugin/embedded_notebook_source.h"
#include "plugin/expr_text_decode.h"

namespace qv {
namespace {

TEST(ExprTextDecode, DecodesOneLevelFromTheMarker) {
    struct Case {
        const char* text;
        std::optional<std::string> decoded;
    };
    // Text before the marker is dropped and the marker is kept; without a marker there is no
    // result at all. Only one level is undone, so a doubly escaped ampersand stays escaped once.
    // Line breaks vanish.
    const Case cases[] = {
        {"no marker here", std::nullopt},
        {"", std::nullopt},
        {"junk]|Expr|[a&lt;b", "]|Expr|[a<b"},
        {"]|Expr|[&amp;amp;", "]|Expr|[&amp;"},
        {"]|Expr|[&quot;x&quot;&gt;", "]|Expr|[\"x\">"},
        {"]|Expr|[a\r\nb\nc", "]|Expr|[abc"},
        // A broken entity still gives its character; the scan resumes at the mismatch.
        {"]|Expr|[&lx", "]|Expr|[<x"},
        {"]|Expr|[&am;", "]|Expr|[&;"},
        {"]|Expr|[&x&", "]|Expr|[&x&"},
        {"]|Expr|[&&lt", "]|Expr|[&<"},
        // An entity split by a line break does not match past it.
        {"]|Expr|[&l\nt;", "]|Expr|[<t;"},
    };
    for (const Case& one : cases) {
        SCOPED_TRACE(one.text);
        EXPECT_EQ(xnDecodeExprText(one.text), one.decoded);
    }
}

TEST(EmbeddedNotebookSource, FindsTheStartRecord) {
    EXPECT_EQ(xnNotebookStart(""), std::nullopt);
    EXPECT_EQ(xnNotebookStart("<html>~v356"), std::nullopt);
    EXPECT_EQ(xnNotebookStart(",a,b"), std::nullopt);
    EXPECT_EQ(xnNotebookStart("~"), std::nullopt);
    EXPECT_EQ(xnNotebookStart("abc~x~"), std::nullopt);
    EXPECT_EQ(xnNotebookStart("~v356 200"), 0U);
    // The result is the position of the tilde that opens the v record, here 4; the record before
    // it is passed over.
    EXPECT_EQ(xnNotebookStart("xx~y~v356 200"), 4U);
}

TEST(EmbeddedNotebookSource, ScalesThePanoramaToTheWindow) {
    // 600 * 900 / 300 = 1800. The next case would give 540, but the panorama is never smaller than
    // the view, so it stays 600. A stored height of zero or less cannot be divided by and also
    // gives the view's own 600.
    EXPECT_EQ(xnScalePanorama(600, 300, 900), 1800);
    EXPECT_EQ(xnScalePanorama(600, 1000, 900), 600);
    EXPECT_EQ(xnScalePanorama(600, 0, 900), 600);
    EXPECT_EQ(xnScalePanorama(600, -5, 900), 600);
    // 400 * 5 / 3 is 666.67, rounded to the nearest whole number.
    EXPECT_EQ(xnScalePanorama(400, 3, 5), 667);
    // The product 1.2e12 does not fit in 32 bits, so it needs wider arithmetic before the result
    // is capped at 2^30.
    EXPECT_EQ(xnScalePanorama(600, 1, 2000000000), 1 << 30);
}

} // namespace
} // namespace qv
