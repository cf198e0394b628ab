// The rendering parts of text generation: "c" draws the string as a PostScript document and
// "e" writes the attributes of an HTML embedding; the PostScript fonts of a tree are listed
// once each.

#include <algorithm>
#include <cstdio>
#include <memory>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "editor/layout.h"
#include "editor/text_catalog.h"
#include "editor/text_document_parts.h"
#include "editor/text_generate.h"
#include "editor_fixture.h"
#include "framework/measure_port.h"
#include "framework/postscript_port.h"
#include "support/x_display.h"

namespace qv::test {
namespace {

// Only the name of the Times style is replaced, so two words built with this differ in font name
// and size and in nothing else.
TextStyle Family(const char* name, int32_t size = 12) {
    TextStyle s = timesStyle(size);
    s.setName(name);
    return s;
}

// Replaces the document template of a default catalog, so the result is just what `document` asks
// for: "?c" gives the PostScript part without the characters and expression code of the default
// template.
std::string Generate(const eString& s, const char* document, const ExprBackground& background) {
    TextCatalog catalog;
    etInitCatalog(catalog);
    catalog.blocks[0][CATALOG_DOCUMENT] = document;
    return etGenerate(s, background, catalog);
}

// Layout measures with the display's fonts.
class TextDocumentParts : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(test::openTestDisplay()) << "no X display"; }
};

TEST_F(TextDocumentParts, ACommentInTwoFontsAndASymbolListsEachFontOnce) {
    Owned<eSimpString> s =
        plain(word("ab", Family("Times")), eNewSpace(), word("cd", Family("Helvetica")),
              eNewSpace(), word("ef", Family("Times", 18)),
              word("\xB3", _storedStyles[STYLE_SYMBOL]), word("gh", Family("Helvetica")));
    const std::unique_ptr<oMeasurePort> port = oNewMeasurePort(RESOLUTION_POINTS, true);
    eLayoutIn(*s, *port, 0, 0, 0, 0);
    // The font list outlives a single document, so it is emptied first; fonts left by an earlier
    // one would otherwise be counted here.
    oPSFreeFontList();
    eCollectPostScriptFonts(*s);
    // A multiset keeps repeats, so a font listed twice fails the comparison. Times is used at 12
    // and 18 points yet expected once: another size makes no second entry. The names are copied,
    // so the list can be freed before they are compared.
    std::multiset<std::string> names;
    for (const PSFontNode& node : _psFontList) {
        names.insert(node.name);
    }
    oPSFreeFontList();
    EXPECT_EQ(names, (std::multiset<std::string>{"Helvetica", "Symbol", "Times-Roman"}));
}

TEST_F(TextDocumentParts, ThePostScriptPartIsOneDocumentDrawingTheText) {
    Owned<eSimpString> s = plain(word("ab", Family("Times")));
    const std::string out = Generate(*s, "?c", ExprBackground{{255, 0, 0}, false});
    EXPECT_EQ(out.rfind("%!PS-Adobe", 0), 0U) << out.substr(0, 80);
    EXPECT_NE(out.find("Times-Roman"), std::string::npos);
    EXPECT_NE(out.find("(ab)"), std::string::npos);
    // The background is painted in red before the text.
    EXPECT_NE(out.find("1 0 0"), std::string::npos);
    // Nothing is left listed for the next document.
    EXPECT_TRUE(_psFontList.empty());
}

TEST_F(TextDocumentParts, TheEmbeddingPartNamesTheSizeAndTheBackground) {
    Owned<eSimpString> s = plain(word("ab", Family("Times")));
    // The true flag wins over the colour beside it: black is given, but the tail must say #FFFFFF.
    const std::string plainOut = Generate(*s, "?e", ExprBackground{{0, 0, 0}, true});
    const std::string head = "\nMadeWith=\"Quorvane https://quorvane.org/\"\nwidth=";
    ASSERT_EQ(plainOut.rfind(head, 0), 0U) << plainOut;
    int width = 0;
    int height = 0;
    char tail[64] = {};
    // The limit of 63 leaves room for the terminator in `tail`. The size depends on the display's
    // fonts, so only its sign is checked.
    ASSERT_EQ(
        std::sscanf(plainOut.c_str() + head.size(), "%d height=%d %63[^\n]", &width, &height, tail),
        3)
        << plainOut;
    EXPECT_GT(width, 0);
    EXPECT_GT(height, 0);
    EXPECT_EQ(std::string(tail), "align=center bgcolor=#FFFFFF ");
    const std::string coloured = Generate(*s, "?e", ExprBackground{{0x12, 0xAB, 0xFF}, false});
    EXPECT_NE(coloured.find("bgcolor=#12abff "), std::string::npos) << coloured;
}

} // namespace
} // namespace qv::test
