/*
 * Runs sample texts through GuessTextSyntax and checks both answers for each: the kind of content,
 * and whether it holds an address.
 */
#include "notebook/text_syntax.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(TextSyntax, SortsPastedText) {
    struct Case {
        const char* name;
        std::string text;
        // The script of the interface language, handed on with the text: 'r' for roman, 'j' where
        // Shift-JIS pairs may be expected.
        char script;
        char kind;
        // Answered apart from the kind: the sample with an address is still prose.
        bool address;
    };
    // Several samples differ from a neighbour in one respect, such as the closing parenthesis
    // missing from f(x+1, which turns math into prose. A new rule should keep such pairs apart.
    const std::vector<Case> cases = {
        {"sum", "x+1", 'r', TEXT_SYNTAX_MATH, false},
        {"power", "x^2+1", 'r', TEXT_SYNTAX_MATH, false},
        {"function", "sin(x)/2", 'r', TEXT_SYNTAX_MATH, false},
        // Two blanks outweigh nothing: prose, not three statements.
        {"words", "a b c", 'r', TEXT_SYNTAX_PROSE, false},
        {"sentence", "The sum of two small numbers.", 'r', TEXT_SYNTAX_PROSE, false},
        {"table", "10\t20\n30\t40\n", 'r', TEXT_SYNTAX_NUMBERS, false},
        {"table with CR LF", "10\t20\r\n30\t40\r\n", 'r', TEXT_SYNTAX_NUMBERS, false},
        {"address", "see http://h/x", 'r', TEXT_SYNTAX_PROSE, true},
        // Balanced parentheses weigh more than a few blanks.
        {"parenthesised words", "two (small) numbers", 'r', TEXT_SYNTAX_MATH, false},
        {"unbalanced", "f(x+1", 'r', TEXT_SYNTAX_PROSE, false},
        {"stray apostrophe", "x+' 1", 'r', TEXT_SYNTAX_PROSE, false},
        {"empty", "", 'r', TEXT_SYNTAX_PROSE, false},
        // Shift-JIS pairs, only where the interface language writes them.
        {"multibyte", "\x82\xA0\x82\xA2", 'j', TEXT_SYNTAX_MULTIBYTE, false},
        {"latin-1 in a roman interface", "\xE9t\xE9", 'r', TEXT_SYNTAX_PROSE, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TextSyntax syntax = GuessTextSyntax(c.text, c.script);
        EXPECT_EQ(syntax.kind, c.kind);
        EXPECT_EQ(syntax.hasAddress, c.address);
    }
}

} // namespace
} // namespace qv
