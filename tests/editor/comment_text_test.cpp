// Comments made from plain text: words of at most seventeen characters and a space item
// for each blank, in a paragraph of the given width.

#include <gtest/gtest.h>

#include "display/comment_rows.h"
#include "editor_fixture.h"
#include "math/store.h"
#include "notebook/comment_rows.h"
#include "notebook/text_syntax.h"
#include "support/language_texts.h"
#include "x11/help.h"

namespace qv::test {
namespace {

TEST(CommentText, LongWordsSplitAndNoBackground) {
    MathObj row = NewTextComment("abcdefghijklmnopqr st", 200, ORDINARY_COMMENT);
    EXPECT_EQ(CommentFields(row).background, NO_COMMENT_BACKGROUND);
    const eExpr* content = CommentContent(row);
    ASSERT_TRUE(content->isDxString());
    EXPECT_EQ(static_cast<const eDxString*>(content)->width, 200);
    EXPECT_EQ(dump(content), "D(W'abcdefghijklmnopq' W'r' Ps W'st')");
    DisposeObj(row);
}

// Under a multibyte script, bytes from 0x80 up pair into two-byte characters held in
// multibyte words of at most seventeen characters; ordinary characters stay in words of
// their own and a lead byte with nothing after it is dropped.
TEST(CommentText, MultibyteTextMakesMultibyteWords) {
    const LanguageTexts japanese("ja");
    std::string text;
    for (int32_t i = 0; i < 18; ++i) {
        text += "\xA4\xA2";
    }
    const std::string tail = "ab \xB0\xA1x\xC1";
    ASSERT_EQ(GuessTextSyntax(text + tail, xHelpScriptClass()).kind, 'j');
    MathObj row = NewTextComment(text + tail, 200, ORDINARY_COMMENT);
    const std::string first = text.substr(0, 34);
    EXPECT_EQ(dump(CommentContent(row)),
              "D(A'" + first + "' A'\xA4\xA2' W'ab' Ps A'\xB0\xA1' W'x')");
    DisposeObj(row);
    // The same bytes under a Roman script are Latin-1 letters in ordinary words.
    const LanguageTexts english("en");
    EXPECT_EQ(GuessTextSyntax(text, xHelpScriptClass()).kind, 0);
    row = NewTextComment("\xE9t\xE9 x", 200, ORDINARY_COMMENT);
    EXPECT_EQ(dump(CommentContent(row)), "D(W'\xE9t\xE9' Ps W'x')");
    DisposeObj(row);
}

TEST(CommentText, TextSyntaxTellsTablesMathAndProse) {
    const LanguageTexts english("en");
    struct Case {
        const char* text;
        char kind;
        bool address;
    };
    for (const Case c :
         {Case{"12\t34\n56\t78\n", 'n', false}, Case{"x+y", 't', false}, Case{"f(x)", 't', false},
          Case{"f(x", 0, false}, Case{"hello world", 0, false}, Case{"see http://a+b", 0, true}}) {
        SCOPED_TRACE(c.text);
        const TextSyntax got = GuessTextSyntax(c.text, xHelpScriptClass());
        EXPECT_EQ(got.kind, c.kind);
        EXPECT_EQ(got.hasAddress, c.address);
    }
}

} // namespace
} // namespace qv::test
