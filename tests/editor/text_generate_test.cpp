/*
 * Tests how templates expand into text and how the records that fill them are read. A test starts
 * from the default catalog, replaces the entries it is about and passes a small string to
 * etGenerate; the document entry of block 0 starts the expansion, and "?a" in it sends the
 * characters through the map in block 1. The reader tests feed records from a memory stream and
 * look at the entries left behind, since a rejected record must not disturb what was there before.
 */
#include "editor/text_generate.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/error_codes.h"
#include "editor/expr.h"
#include "editor/expr_code.h"
#include "editor/templates.h"
#include "editor/text_catalog.h"
#include "editor/text_items.h"
#include "editor/text_style.h"
#include "framework/compact_int.h"
#include "framework/memory_stream.h"
#include "support/assertion_expectations.h"
#include "support/thrown_code.h"

namespace qv {
namespace {

Owned<eSimpString> Words(const std::vector<std::string>& words) {
    Owned<eSimpString> s = eNewEmptyString();
    for (const std::string& w : words) {
        const int32_t n = s->slotCount();
        // An empty range at the end with a count of 1 opens one new slot, which is filled through
        // the returned string.
        eString* grown = s->replaceRange(n, n, 1);
        grown->setSlot(n, oMake<eWord>(w, 0, tsUnchangedStyle(), 0));
    }
    return s;
}

// A catalog whose document template is `document` and block 0 column `c` is `text`.
TextCatalog CatalogWith(const std::string& document, int32_t c = -1, const std::string& text = "") {
    TextCatalog catalog;
    etInitCatalog(catalog);
    catalog.blocks[0][CATALOG_DOCUMENT] = document;
    // Column 0 is a real column, so a negative number is what means that no text is given.
    if (c >= 0) {
        catalog.blocks[0][static_cast<size_t>(c)] = text;
    }
    return catalog;
}

TEST(TextGenerate, TheDefaultCatalogGivesTheCharactersAndTheExpressionCode) {
    TextCatalog catalog;
    etInitCatalog(catalog);
    Owned<eSimpString> s = Words({"ab"});
    // The expected code comes from the function itself, so this test fixes its place after the
    // characters and not its form.
    const std::string code = etExprCodeText(*s, "\n", ExprBackground{}, true, false);
    EXPECT_EQ(etGenerate(*s, ExprBackground{}, catalog), "ab" + code);
}

// The default map holds "?007" for byte 7, so the byte is expanded as an escape and must come out
// as one byte again.
TEST(TextGenerate, AControlByteComesBackThroughItsDecimalEscape) {
    const TextCatalog catalog = CatalogWith("?a");
    Owned<eSimpString> s = Words({std::string("x\x07y")});
    EXPECT_EQ(etGenerate(*s, ExprBackground{}, catalog), "x\x07y");
}

TEST(TextGenerate, EscapesOfTheTemplates) {
    struct Case {
        const char* name;
        const char* document;
        const char* text;
    };
    // Numbers are decimal even with a leading zero: "?066" is 66, the letter B. Escapes that mean
    // nothing are written as they stand, and a matched push and pop write nothing.
    const std::vector<Case> cases = {
        {"question mark", "??", "?"},   {"line feed and tab", "?.?,", "\n\t"},
        {"decimal", "?65?066", "AB"},   {"missing part", "?z", "?z"},
        {"other", "?#", "?#"},          {"at the end", "a?", "a?"},
        {"push and pop", "?{?}x", "x"},
    };
    Owned<eSimpString> s = Words({"q"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(etGenerate(*s, ExprBackground{}, CatalogWith(c.document)), c.text);
    }
    EXPECT_EQ(test::ThrownCode([&] { (void)etGenerate(*s, ExprBackground{}, CatalogWith("?}")); }),
              TooManyFontPopsError);
}

TEST(TextGenerate, FractionsUseTheirOptionsColumn) {
    TextCatalog catalog = CatalogWith("?a", 0, "(?a)/(?b)");
    Owned<eSimpString> s = eNewEmptyString();
    eString* grown = s->replaceRange(0, 0, 1);
    grown->setSlot(0, oMake<eFraction>(Words({"1"}), Words({"x"})));
    EXPECT_EQ(etGenerate(*s, ExprBackground{}, catalog), "(1)/(x)");
    // The option picks the column: 0 finds the text set above, while 3 finds nothing to write, so
    // the whole fraction vanishes.
    static_cast<eTemplate*>(s->getSlot(0))->option = 3;
    EXPECT_EQ(etGenerate(*s, ExprBackground{}, catalog), "");
}

std::string Compact(int32_t value) {
    // The view is copied within this statement because the temporary it is taken from ends with
    // it.
    return std::string(oCompactIntText(value).view());
}

// Builds a complete block: its header, one record for each of the 256 characters and the end mark.
// Only character 65, "A", gets a text.
std::string CatalogText(int32_t block, const std::string& entry65) {
    std::string text = "Cb" + Compact(block) + Compact(0) + "\n";
    for (int32_t i = 0; i < 256; ++i) {
        text += "Cs" + std::string(i == 65 ? entry65 : "") + "\n";
    }
    return text + "Ce\n";
}

TEST(TextCatalogReader, ReadsBlocksAndIgnoresBadRecords) {
    TextCatalog catalog;
    etInitCatalog(catalog);
    // Block 1 maps "A" to "<A>"; a block index of 30 is ignored; a short block is dropped.
    const std::string text = CatalogText(1, "<A>") + CatalogText(30, "no") + "Cb" + Compact(2) +
                             Compact(0) + "\nCsonly one\nCe\n" + "Cs stray\n";
    // Only the first record ignored is logged.
    test::expectAssertion("CBHandle index");
    oIMemoryStream in(text.data(), text.size());
    etReadCatalog(catalog, in);
    EXPECT_EQ(catalog.blocks[1][65], "<A>");
    EXPECT_EQ(catalog.blocks[0][CATALOG_DOCUMENT], "?a?b");
    // The short block had one record instead of 256, so none of it is taken and "A" still maps to
    // itself.
    EXPECT_EQ(catalog.blocks[2][65], "A");
    const TextCatalog& read = catalog;
    Owned<eSimpString> s = Words({"AB"});
    TextCatalog document = CatalogWith("?a");
    document.blocks[1] = read.blocks[1];
    // The file maps only "A": every other character of that map writes nothing.
    EXPECT_EQ(etGenerate(*s, ExprBackground{}, document), "<A>");
}

TEST(TextCatalogReader, ALineBreakTextHoldingABarBecomesALineFeed) {
    TextCatalog catalog;
    etInitCatalog(catalog);
    std::string text = "Cb" + Compact(0) + Compact(0) + "\n";
    // The bar discards the text around it as well: "a|b" is read as a lone line feed, not as "a",
    // a line feed and "b".
    for (int32_t i = 0; i < 256; ++i) {
        text +=
            "Cs" + std::string(i == static_cast<int32_t>(CATALOG_LINE_BREAK) ? "a|b" : "") + "\n";
    }
    text += "Ce\n";
    oIMemoryStream in(text.data(), text.size());
    etReadCatalog(catalog, in);
    EXPECT_EQ(catalog.blocks[0][CATALOG_LINE_BREAK], "\n");
}

TEST(TextCatalogReader, AMissingCatalogFileLeavesTheDefault) {
    TextCatalog catalog;
    // Loading fills in the default by itself, so no etInitCatalog is needed before it.
    etLoadCatalog(catalog);
    EXPECT_EQ(catalog.blocks[0][CATALOG_DOCUMENT], "?a?b");
    EXPECT_EQ(catalog.blocks[1][7], "?007");
    EXPECT_NE(catalog.pattern, nullptr);
    etFreeCatalog(catalog);
    // Freeing empties the maps, so an entry such as blocks[1][7] can no longer be read.
    EXPECT_TRUE(catalog.blocks[1].empty());
    EXPECT_EQ(catalog.pattern, nullptr);
}

} // namespace
} // namespace qv
