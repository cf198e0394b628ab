/*
 * Tests typing, deleting and the word operations beneath them on small trees, comparing the result
 * as a dump. The editing tests put a caret or a range into the edit context with eAddSelection and
 * then send a key through the scope; the edit changes the tree and leaves a caret from which the
 * next key goes on. An edit may put a new object in place of the item it works on, so items are
 * fetched from the tree again afterwards. The word tests call the items directly and check the
 * returned pointers too.
 */
#include "editor/text_items.h"

#include <string>

#include <gtest/gtest.h>

#include "editor_fixture.h"
#include "support/assertion_expectations.h"

namespace qv {
namespace {

using test::dump;
using test::EditScope;
using test::ExprPtr;
using test::plain;
using test::word;

// A comment-like tree: a header over one line; the line is slot 0 of the header.
struct Line {
    // The header must exist before the scope that is given its address, so the order of the two
    // members below matters; they are also destroyed in reverse, the scope before the tree.
    explicit Line(Owned<eSimpString> content)
        : header(oMake<eHeader>(std::move(content), nullptr))
        , scope(header.get()) {}
    // Reads slot 0 at each call, so the answer is whatever string an edit has left there.
    [[nodiscard]] eExpr* line() const { return header->getSlot(0); }
    [[nodiscard]] std::string text() const { return dump(line()); }
    // Without a selection an empty one is returned, so a lost caret fails the comparison instead
    // of reading past the records.
    [[nodiscard]] eSelection caret() const {
        return scope.context.records().empty() ? eSelection{} : scope.context.records()[0];
    }
    ExprPtr header;
    EditScope scope;
};

TEST(Typing, JoinsSplitsAndStartsWords) {
    struct Case {
        const char* name;
        const char* start;
        int32_t at;
        const char* typed;
        const char* expected;
    };
    // Letters and digits do not share a word, so "x" splits "1234" in three while "5" joins it.
    // Typing at the end of a word stops joining at 17 letters: a word of 16 takes one more, a word
    // of 17 makes the next letter start a new word.
    constexpr Case CASES[] = {
        {"letter into digits", "1234", 2, "x", "S(W'12' W'x' W'34')"},
        {"digit into digits", "1234", 2, "5", "S(W'12534')"},
        {"letters at the end", "ab", 2, "cd", "S(W'abcd')"},
        {"space after a word", "ab", 2, " ", "S(W'ab' Ps)"},
        {"tab after a word", "ab", 2, "\t", "S(W'ab' PT)"},
        {"space inside a word", "abcd", 2, " ", "S(W'ab' Ps W'cd')"},
        {"sign before a word", "ab", 0, "+", "S(W'+' W'ab')"},
        {"eighteenth letter", "abcdefghijklmnopq", 17, "r", "S(W'abcdefghijklmnopq' W'r')"},
        {"seventeenth letter", "abcdefghijklmnop", 16, "q", "S(W'abcdefghijklmnopq')"},
        // The long word cannot take the letter, and no empty word may stay before it.
        {"letter before a long word", "abcdefghijklmnopq", 0, "x", "S(W'xabcdefghijklmnopq')"},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        // A fresh tree for each case, since typing changes it.
        Line l(plain(word(c.start)));
        eAddSelection(l.line()->getSlot(0), c.at, c.at, 0, 0);
        l.scope.type(c.typed);
        EXPECT_EQ(l.text(), c.expected);
        EXPECT_EQ(l.scope.context.records().size(), 1U);
    }
}

TEST(Typing, CaretFollowsTheTypedCharacter) {
    Line l(plain(word("1234")));
    eAddSelection(l.line()->getSlot(0), 2, 2, 0, 0);
    l.scope.type("x");
    // The first letter split the word and left the caret behind "x" in the new middle word, so "y"
    // joins that word and the caret ends at offset 2.
    l.scope.type("y");
    EXPECT_EQ(l.text(), "S(W'12' W'xy' W'34')");
    EXPECT_EQ(l.caret(), (eSelection{l.line()->getSlot(1), 2, 2, 0, 0}));
}

TEST(Typing, ReplacesASelectedRange) {
    Line l(plain(word("abcdef")));
    // Offsets 1 to 4 cover "bcd"; the end is not included, so "e" stays.
    eAddSelection(l.line()->getSlot(0), 1, 4, 0, 0);
    l.scope.type("X");
    EXPECT_EQ(l.text(), "S(W'aXef')");
}

TEST(Typing, OverTheStartOfALongWordLeavesNoEmptyWord) {
    Line l(plain(eNewSpace(), word("abcdefghijklmnopq")));
    // Removing "abc" leaves the caret at offset 0 of the rest. The "x" must go into that word,
    // with no empty word left between it and the space.
    eAddSelection(l.line()->getSlot(1), 0, 3, 0, 0);
    l.scope.type("x");
    EXPECT_EQ(l.text(), "S(Ps W'xdefghijklmnopq')");
    EXPECT_EQ(l.caret(), (eSelection{l.line()->getSlot(1), 1, 1, 0, 0}));
}

TEST(Typing, AnotherColourStartsAWord) {
    Line l(plain(word("ab")));
    // Letters would join "ab" at its end, but a word has a single colour, so the other insertion
    // colour forces a new word that carries it.
    l.scope.context.insertionColour = 0xE0;
    eAddSelection(l.line()->getSlot(0), 2, 2, 0, 0);
    l.scope.type("c");
    EXPECT_EQ(l.text(), "S(W'ab' W'c')");
    EXPECT_EQ(l.line()->getSlot(1)->colour, 0xE0);
}

TEST(Typing, IntoAStringMergesWithNeighbours) {
    Line l(plain(word("ab"), oMake<eFraction>(plain(word("1")), plain(word("2")))));
    // The caret stands between two items of the string, not inside a word. The letter still joins
    // the word before it, and the caret moves into that word, to offset 3.
    eAddSelection(l.line(), 1, 1, 0, 0);
    l.scope.type("c");
    EXPECT_EQ(l.text(), "S(W'abc' T0012(S(W'1') S(W'2')))");
    EXPECT_EQ(l.caret(), (eSelection{l.line()->getSlot(0), 3, 3, 0, 0}));
}

TEST(Typing, StoredStyleSelectorOfTheCode) {
    Line l(plain(word("ab")));
    eAddSelection(l.line()->getSlot(0), 2, 2, 0, 0);
    // 0x1241: bits 12-14 = 1, selector 18 -> stored entry 2, the symbol font.
    l.scope.run(0x1241, [](eExpr& owner) { owner.keystroke(); });
    // The low byte of the code, 0x41, is the letter "A"; its style differs from that of "ab", so
    // it cannot join that word.
    EXPECT_EQ(l.text(), "S(W'ab' W'A')");
    EXPECT_EQ(static_cast<eChar*>(l.line()->getSlot(1))->textStyle().name(), "Symbol");
}

TEST(Deleting, BackspaceInWordsAndStrings) {
    Line l(plain(oMake<eFraction>(plain(word("1")), plain(word("23"))), word("ab")));
    eAddSelection(l.line()->getSlot(1), 0, 0, 0, 0);
    // At the start of a word, the backspace reaches into the fraction's last slot.
    l.scope.backspace();
    EXPECT_EQ(l.text(), "S(T0012(S(W'1') S(W'2')) W'ab')");
    // The caret is now inside the fraction, so this one takes "2" as well. The emptied word goes,
    // but the fraction keeps an empty string in that slot, which owns the caret.
    l.scope.backspace();
    EXPECT_EQ(l.text(), "S(T0012(S(W'1') S()) W'ab')");
    EXPECT_EQ(l.caret().owner, l.line()->getSlot(0)->getSlot(1));
}

TEST(Deleting, RangesAndForwardDeletes) {
    Line l(plain(word("abc"), eNewSpace(), word("de")));
    eAddSelection(l.line()->getSlot(0), 1, 1, 0, 0);
    // With a caret, this deletes the character after it: offset 1 of "abc" loses "b", where a
    // backspace would take "a".
    l.scope.run(0x6116, [](eExpr& owner) { owner.backspace(0); });
    EXPECT_EQ(l.text(), "S(W'ac' Ps W'de')");
    // Starts the context again, so that the next selection is not added to the caret left by the
    // delete.
    l.scope.context.init(l.header.get());
    // The owner is the string here, so the range counts items: the word "ac" and the space go
    // together.
    eAddSelection(l.line(), 0, 2, 0, 0);
    l.scope.run(0x6116, [](eExpr& owner) { owner.backspace(0); });
    EXPECT_EQ(l.text(), "S(W'de')");
    EXPECT_EQ(l.caret(), (eSelection{l.line(), 0, 0, 0, 0}));
    // A word emptied by deleting leaves its string.
    l.scope.context.init(l.header.get());
    eAddSelection(l.line()->getSlot(0), 0, 2, 0, 0);
    l.scope.backspace();
    EXPECT_EQ(l.text(), "S()");
}

TEST(Words, ReplaceCharsGrowsInPlaceOrReplaces) {
    const ExprPtr root(plain(word("ab")));
    auto* w = static_cast<eWord*>(root->getSlot(0));
    // Capacity is one above the length: 3 for two characters and 5 for four. A change that fits
    // keeps the object; "xbcd" does not fit in 3, so a new word takes over the slot, and callers
    // must go on with the returned pointer.
    EXPECT_EQ(w->capacity(), 3);
    EXPECT_EQ(w->replaceChars(0, 1, "x"), w);
    eWord* grown = w->replaceChars(2, 2, "cd");
    EXPECT_NE(grown, w);
    EXPECT_EQ(grown->text(), "xbcd");
    EXPECT_EQ(root->getSlot(0), grown);
    EXPECT_EQ(grown->capacity(), 5);
}

TEST(Words, OverlongTextContinuesInANewWord) {
    const Line l(plain(word(std::string(250, 'a')), eNewSpace()));
    auto* w = static_cast<eWord*>(l.line()->getSlot(0));
    // A word holds at most 255 characters. Of the 260 wanted, the first 255 stay and the remaining
    // five go into a new word placed directly after it, before the space.
    eWord* result = w->replaceChars(250, 250, std::string(10, 'b'));
    EXPECT_EQ(result->length(), 255);
    const eExpr* root = l.line();
    ASSERT_EQ(root->slotCount(), 3);
    EXPECT_EQ(static_cast<eWord*>(root->getSlot(1))->text(), "bbbbb");
    EXPECT_TRUE(root->getSlot(2)->isSpace());
}

TEST(Words, InsertSplitsTheWord) {
    Line l(plain(word("abcd")));
    l.line()->getSlot(0)->insert({l.line()->getSlot(0), 2, 2, 0, 0}, eNewSpace());
    EXPECT_EQ(l.text(), "S(W'ab' Ps W'cd')");
    // The first insert left "ab" in slot 0. This range covers it whole, so "+" replaces it instead
    // of splitting it.
    l.line()->getSlot(0)->insert({l.line()->getSlot(0), 0, 2, 0, 0}, word("+"));
    EXPECT_EQ(l.text(), "S(W'+' Ps W'cd')");
}

TEST(Words, ExtractAndClassification) {
    const ExprPtr w(word("(ab"));
    const ExprPtr part(w->extract({w.get(), 1, 3, 0, 0}));
    EXPECT_EQ(dump(part.get()), "W'ab'");
    // An empty range gives no item at all, not an empty word.
    EXPECT_EQ(w->extract({w.get(), 2, 2, 0, 0}), nullptr);
    EXPECT_FALSE(w->isPunctuation());
    const ExprPtr comma(word(",x"));
    EXPECT_TRUE(comma->isPunctuation());
    EXPECT_TRUE(static_cast<eChar*>(part.get())->isLetter());
    const ePseudo hbar(PSEUDO_HBAR, nullptr, 0);
    EXPECT_TRUE(hbar.isLetter());
    EXPECT_FALSE(hbar.isSpace());
    EXPECT_EQ(eCharClass('@'), TextCharClass::DIGIT);
    EXPECT_EQ(eCharClass('\t'), TextCharClass::BLANK);
    EXPECT_EQ(eCharClass(0xE9), TextCharClass::OTHER);
}

TEST(Words, MultibyteWordsEditWholeUnits) {
    const Line l(
        plain(oMake<eAsian>(std::string("\x41\x30\x42\x30", 4), 0, tsUnchangedStyle(), 0)));
    auto* w = static_cast<eWord*>(l.line()->getSlot(0));
    // Offsets count bytes, and a character takes two, so 2 is the border between the first and the
    // second character.
    eWord* grown = w->replaceChars(2, 2, std::string("\x43\x30", 2));
    EXPECT_TRUE(grown->isAsian());
    EXPECT_EQ(grown->text(), std::string("\x41\x30\x43\x30\x42\x30", 6));
    // Offset 1 lies inside a character and "x" is half of one; the call below must report this
    // with both assertions.
    test::expectAssertion("OdAS");
    test::expectAssertion("OdAN");
    (void)grown->replaceChars(1, 2, "x");
}

TEST(MacRoman, ToLatin1) {
    struct Case {
        uint8_t mac;
        uint8_t latin;
    };
    // Bytes without a counterpart become '#', and plain ASCII such as 0x41 passes through
    // unchanged.
    constexpr Case CASES[] = {{0x8A, 0xE4}, {0xA5, '#'},  {0xDB, 0xA4}, {0xFF, 0xD8},
                              {0x86, '#'},  {0xD0, 0x96}, {0xD8, '#'},  {0xDC, 0x86},
                              {0x80, 0xC4}, {0xCA, 0xA0}, {0xF8, '#'},  {0x41, 0x41}};
    for (const Case& c : CASES) {
        // As a uint8_t the byte would be printed as a character; the cast makes the trace show its
        // number.
        SCOPED_TRACE(static_cast<int>(c.mac));
        EXPECT_EQ(eMacRomanToLatin1(c.mac), c.latin);
    }
}

TEST(Leaves, CharItemsReportMisuse) {
    test::expectAssertion("CharK");
    test::expectAssertion("CharE");
    ePseudo p(PSEUDO_SPACE, nullptr, 0);
    // Both calls go through the base type. Misuse is reported and not thrown, so execution goes on
    // and extract answers null.
    eChar& c = p;
    c.keystroke();
    EXPECT_EQ(c.extract({&p, 0, 1, 0, 0}), nullptr);
}

} // namespace
} // namespace qv
