/*
 * Tests the text form of expression trees in both directions: hand-written blocks are read and
 * their trees compared through dump, while built trees are written, read back and often written
 * again to see that the text repeats. Failures arrive as QvError codes, which readError turns into
 * return values so that tables of cases can compare them. Stored styles and the background of the
 * last read outlive a single call, so the fixture resets the styles before a test and the
 * background is checked right after the read that sets it.
 */
#include "editor/expr_code.h"

#include <string>

#include <gtest/gtest.h>

#include "base/error_codes.h"
#include "base/error_stack.h"
#include "editor/build.h"
#include "editor/fence_kind.h"
#include "editor_fixture.h"
#include "framework/compact_int.h"
#include "support/alert_log.h"
#include "support/assertion_expectations.h"

namespace qv {
namespace {

using test::codeOf;
using test::dump;
using test::ExprPtr;
using test::findCode;
using test::plain;
using test::readCode;
using test::timesStyle;
using test::word;

// Piece by piece: start marker, version record "#b @", background record "`b___}" holding -1 three
// times for none, "^" for a string of one item, font 0 defined as Times, font 0 chosen, size 12,
// style 0, the letter, end marker. A digit is the character less 32, and "b" announces two base-64
// digits, so "b @" is 0 * 64 + 32 = 32. "c" announces three digits and "f" six.
constexpr std::string_view X_BLOCK = "]|Expr|[#b @`b___}^\" Times^: ;,& x]|[";

// The body has to bring its own root, such as "(" with a count or "^" for one item. With this
// header the text is read in the current form; tests of the older form spell out their blocks
// because those start without a version record.
std::string block(std::string_view body) {
    return std::string("]|Expr|[#b @`b___}") + std::string(body) + "]|[";
}

// The code of a plain root holding `item`.
std::string codeOfItem(OwnedItem item) {
    // The root owns the item and dies on return, so the result has to be a string of its own and
    // not a view into the tree.
    const ExprPtr root(plain(std::move(item)));
    return codeOf(*root);
}

// Gives the code of the error that reading raised, or 0 when none was raised. The tree is dropped
// unexamined, so 0 does not prove that there was one; callers that need it read the text again.
int32_t readError(std::string_view text) {
    try {
        const ErrorFrame frame;
        const ExprPtr tree = readCode(text);
        return 0;
    } catch (const QvError& e) {
        return e.code;
    }
}

// The plain style's font as the reader gives it back.
TextStyle starStyle() {
    // Only the name differs from the Times style, so words built with this style can be compared
    // with words read from a block whose font is the plain style's own.
    TextStyle s = timesStyle();
    s.setName("*");
    return s;
}

class ExprCodeTest : public ::testing::Test {
protected:
    // A style changed by one test would otherwise alter how the next one resolves fonts and sizes.
    void SetUp() override { tsResetStoredStyles(); }
};

// Exact text, so any change to what the writer puts out shows here first. The fraction's "2" is
// 18, hex 12, the code that dumps show as T0012, with its last hex digit counting two slots. The
// fence's "c!$1" is 1 * 4096 + 4 * 64 + 17 = 4369, hex 1111, with one slot.
TEST_F(ExprCodeTest, GoldenBlocks) {
    const TextStyle times = timesStyle();
    EXPECT_EQ(codeOfItem(word("x", times)), X_BLOCK);
    EXPECT_EQ(codeOfItem(oMake<eFraction>(plain(word("x", times)), plain(word("y", times)))),
              "]|Expr|[#b @`b___}^<2^\" Times^: ;,& x^y}]|[");
    EXPECT_EQ(codeOfItem(oMake<eFence>(plain(word("x", times)), FENCE_PARENTHESES)),
              "]|Expr|[#b @`b___}^<c!$1^\" Times^: ;,& x}]|[");
}

TEST_F(ExprCodeTest, GoldenBlockReadsBackInEveryForm) {
    const ExprPtr plainForm = readCode(X_BLOCK);
    ASSERT_NE(plainForm, nullptr);
    EXPECT_EQ(dump(plainForm.get()), "S(W'x')");
    // The plain style's own font reads back as the "unchanged" font.
    EXPECT_EQ(static_cast<eWord*>(plainForm->getSlot(0))->textStyle().name(), "*");
    EXPECT_EQ(static_cast<eWord*>(plainForm->getSlot(0))->textStyle().size, 12);

    // Text around the markers is skipped. The trees are compared through their written code, which
    // also covers fonts and sizes that a dump leaves out.
    const ExprPtr b64 =
        findCode("paste ]|Expr|[B64XXxFeHByfFsjYiBAYGJfX199XiIgVGltZXNeOiA7LCYgeF18Ww==]|[ end");
    ASSERT_NE(b64, nullptr);
    EXPECT_EQ(codeOf(*b64), codeOf(*plainForm));

    // An attribute value brings HTML entities for the quote and the ampersand, and here a
    // backslash with a line feed splits the end marker itself; both must be undone before the
    // marker can be recognised.
    const ExprPtr html = findCode("<embed exprcode=\"]|Expr|[#b @`b___}^&quot; Times^: ;,&amp; "
                                  "x]\\\n|[\">");
    ASSERT_NE(html, nullptr);
    EXPECT_EQ(codeOf(*html), codeOf(*plainForm));
}

// Each fragment is a record worked out by hand. Colour 0xE0 is 224, 3 * 64 + 32, hence "b#@". The
// nudges 3 and -2 are "#" and "^", since a leading digit from 32 up counts as itself less 64: 62 -
// 64 = -2. In the same way "bP7" is (48 - 64) * 64 + 23 = -1001. Text bytes outside letters and
// digits take a prefix: after "," a byte is moved up by 32, so "+" becomes "K", and after "/" it
// is moved down by 160, so 0xE9 becomes "I".
TEST_F(ExprCodeTest, RecordFragments) {
    TextStyle bold = starStyle();
    bold.fields[FIELD_BOLD] = FIELD_ON;
    TextStyle italic = starStyle();
    italic.setItalicMode(ITALIC_ON);
    TextStyle underline = starStyle();
    underline.fields[FIELD_UNDERLINE] = FIELD_ON;
    TextStyle smaller = starStyle();
    smaller.size = SIZE_UNCHANGED - 1;
    const TextStyle times = starStyle();
    struct Case {
        const char* name;
        OwnedItem item;
        const char* fragment;
    };
    // Not const, because the loop moves every item out of its case into a tree.
    Case cases[] = {
        {"tab", oMake<ePseudo>(PSEUDO_TAB, &times, 0), "'b!4"},
        {"space", oMake<ePseudo>(PSEUDO_SPACE, &times, 0), "& "},
        {"plus sign", word("+", times), ",K"},
        {"latin byte", word("\xE9", times), "/I"},
        {"empty slot", oMake<eFraction>(eNewEmptyString(), plain(word("1", times))), "<2_"},
        {"one step down", word("x", smaller), ";bP7"},
        {"bold", word("x", bold), "&!"},
        {"italic", word("x", italic), "&$"},
        {"underline", word("x", underline), "&b @"},
        {"colour", word("x", times, 0xE0), "`fb#@}"},
        {"nudges",
         [] {
             Owned<eWord> w = word("x", starStyle());
             w->nudgeX = 3;
             w->nudgeY = -2;
             return w;
         }(),
         "@#^"},
    };
    // The second word keeps the root from being a one-item string and makes the writer return to
    // the starting style after the item under test.
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ExprPtr root(plain(std::move(c.item), word("z", times)));
        const std::string code = codeOf(*root);
        EXPECT_NE(code.find(c.fragment), std::string::npos) << code;
        const ExprPtr back = readCode(code);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(codeOf(*back), code);
    }
}

// Whether a character joins the current word depends on its own class and on the length so far.
// Uppercase joins only below 32 characters, so 40 of them split as 32 + 8, and an "A" after 32
// lowercase letters opens a new word. Digits go on up to 95 and lowercase letters up to 127.
TEST_F(ExprCodeTest, WordsSplitAtClassChangesAndRunLimits) {
    struct Case {
        const char* name;
        std::string text;
        std::string expected;
    };
    const Case cases[] = {
        {"letters, sign, letter", "ab,Kc", "S(W'ab' W'+' W'c')"},
        {"40 uppercase", std::string(40, 'A'),
         "S(W'AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA' W'AAAAAAAA')"},
        {"40 lowercase", std::string(40, 'a'), "S(W'aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa')"},
        {"32 lowercase then uppercase", std::string(32, 'a') + "Ab",
         "S(W'aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa' W'Ab')"},
        {"lowercase continues an uppercase run", "Abc", "S(W'Abc')"},
        {"digits stop at 95", std::string(100, '7'), "S(W'" + std::string(95, '7') + "' W'77777')"},
        {"lowercase stops at 127", std::string(130, 'q'),
         "S(W'" + std::string(127, 'q') + "' W'qqq')"},
        {"digits then letters", "12ab", "S(W'12' W'ab')"},
        // The writer breaks lines between items; a break must not decide where words end.
        {"line break between runs", "ab|\n  |cd", "S(W'abcd')"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ExprPtr back = readCode(block("(!\" Times^: ;,& " + c.text + "}"));
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(dump(back.get()), c.expected);
    }
}

// The writer chooses a font only where it changes, and a font not chosen before right after
// defining it; a ":" it could not have written is a ":" typed into text written by hand: it
// stays a character and what follows is text. The records the writer writes, and every record
// of the older form, stay records. What is read writes back as it reads.
TEST_F(ExprCodeTest, AColonTheWriterCouldNotHaveWrittenIsText) {
    struct Case {
        const char* name;
        std::string code;
        std::string expected;
    };
    // In ": " the blank is digit 0, the font already in use, so the pair is a colon and a space.
    // In "3:2" the "2" is 18, and no font 18 is defined. The first colon of the change-and-back
    // case follows the definition of font 1 across a line break and stays a record; the next one
    // returns to font 0 and stays one too, which leaves three words and no colon.
    const Case cases[] = {
        {"naming the font in use", block("(!\" Times^: ;,& rows: typical}"),
         "S(W'rows' W':' Ps W'typical')"},
        {"at the end of the text", block("(!\" Times^: ;,& rows:}"), "S(W'rows' W':')"},
        {"text before any font was chosen", block("(!\" Courier^;,& a: b}"),
         "S(W'a' W':' Ps W'b')"},
        {"no font defined", block("(!;,& a: b}"), "S(W'a' W':' Ps W'b')"},
        {"naming no entry", block("(!\" Times^: ;,& 3:2}"), "S(W'3' W':' W'2')"},
        {"naming no entry in two groups", block("(!\" Times^: ;,& ratio:bad}"),
         "S(W'ratio' W':' W'bad')"},
        {"a font defined earlier, never chosen", block("(!\" Times^\"!Courier^:!;,& a: b}"),
         "S(W'a' W':' Ps W'b')"},
        {"before the end of the string", block("(!\" Times^: ;,& a\"!Courier^:!rows:}"),
         "S(W'a' W'rows' W':')"},
        {"naming no entry before a thin space", block("(!\" Times^: ;,& x:!y}"),
         "S(W'x' W':' Pt W'y')"},
        {"the writer's change and change back", block("(!\" Times^: ;,& a\"!Courier^|\n  |:!b: c}"),
         "S(W'a' W'b' W'c')"},
        {"older form", "]|Expr|[(\"\" Times^: ;,& a: 1]|[", "S(W'a' W'1')"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t error = readError(c.code);
        EXPECT_EQ(error, 0);
        // Reading the text again would throw out of the whole test and hide the remaining cases.
        if (error != 0) {
            continue;
        }
        const ExprPtr back = readCode(c.code);
        EXPECT_EQ(dump(back.get()), c.expected);
        const std::string written = codeOf(*back);
        const ExprPtr again = readCode(written);
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(dump(again.get()), c.expected);
        EXPECT_EQ(codeOf(*again), written);
    }
    // The fonts the records chose.
    const ExprPtr changed = readCode(block("(!\" Times^: ;,& a\"!Courier^:!b: c}"));
    ASSERT_NE(changed, nullptr);
    // A dump shows where words end but not their fonts, so the styles are looked up slot by slot.
    // Slot 2 must match slot 0, which proves that ": " went back to font 0.
    const auto font = [&changed](int32_t slot) {
        return std::string(static_cast<eChar*>(changed->getSlot(slot))->textStyle().name());
    };
    EXPECT_EQ(font(1), "Courier");
    EXPECT_NE(font(2), "Courier");
    EXPECT_EQ(font(2), font(0));
}

// Words are not kept as units. "+" has its own class and splits the first word, while "c" and "d"
// share a style with no record between them and so come back as one word.
TEST_F(ExprCodeTest, WrittenWordComesBackSplitInOneStyle) {
    TextStyle bold = timesStyle();
    bold.fields[FIELD_BOLD] = FIELD_ON;
    const ExprPtr root(plain(word("ab+c", bold), word("d", bold)));
    const ExprPtr back = readCode(codeOf(*root));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(dump(back.get()), "S(W'ab' W'+' W'cd')");
    for (int32_t i = 0; i < back->slotCount(); ++i) {
        EXPECT_EQ(static_cast<eChar*>(back->getSlot(i))->textStyle().fields[FIELD_BOLD], FIELD_ON);
    }
}

// "b R" is version 50 and "b Q" is 49, so 49 is the last version read in silence. A newer one only
// raises an information alert and the tree is still delivered.
TEST_F(ExprCodeTest, NewerVersionWarnsAndReads) {
    test::AlertLog alerts;
    const ExprPtr tree = readCode("]|Expr|[#b R`b___}^x]|[");
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(dump(tree.get()), "S(W'x')");
    ASSERT_EQ(alerts.entries().size(), 1U);
    EXPECT_EQ(alerts.entries()[0].kind, AlertKind::INFO);
    EXPECT_EQ(alerts.entries()[0].text, xErrorMessageText(EncodingTooNewError));

    test::AlertLog quiet;
    const ExprPtr current = readCode("]|Expr|[#b Q`b___}^x]|[");
    EXPECT_TRUE(quiet.entries().empty());
}

// Skipping ends at a closing brace, whatever stands before it. The skipped records still separate
// words, so "x" and "y" do not join, and the colour record "`fb!!}" among them takes effect: 1 *
// 64 + 1 = 65. The count says 2 but three words are read, so in this form the brace ends the
// string and not the count.
TEST_F(ExprCodeTest, UnknownRecordsAreSkipped) {
    const ExprPtr tree = readCode(block("(\"%anything{(<}x*+?}`zq}y`c}`fb!!}1}"));
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(dump(tree.get()), "S(W'x' W'y' W'1')");
    EXPECT_EQ(tree->getSlot(2)->colour, 65);
}

// The count is missing and the brace stays unread by the number, so it can still close the string.
TEST_F(ExprCodeTest, NumberMeetingCloseReadsZero) {
    const ExprPtr tree = readCode(block("(}"));
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(dump(tree.get()), "S()");
}

TEST_F(ExprCodeTest, TabStopsOfDisplayStrings) {
    const ExprPtr empty = readCode(block(") # b%L}  WW}"));
    ASSERT_NE(empty, nullptr);
    for (const uint16_t stop : static_cast<eDxString*>(empty.get())->tabStops) {
        EXPECT_EQ(stop, TAB_STOP_UNSET);
    }
    // Ten pairs; the fourth stands at 7808, which a full list uses for an unset stop.
    std::string pairs;
    // "*" before the pairs is their count, 10. "!b!(" is kind 1 at 1 * 64 + 8 = 72, and "!c!Z " is
    // kind 1 at 1 * 4096 + 58 * 64 + 0 = 7808.
    for (int32_t i = 0; i < TAB_STOP_COUNT; ++i) {
        pairs += i == 3 ? "!c!Z " : "!b!(";
    }
    const ExprPtr full = readCode(block(") # b%L}*" + pairs + " WW}"));
    ASSERT_NE(full, nullptr);
    const auto& stops = static_cast<eDxString*>(full.get())->tabStops;
    EXPECT_EQ(eTabPosition(stops[0]), 72);
    EXPECT_EQ(eTabKind(stops[0]), 1);
    EXPECT_EQ(eTabPosition(stops[3]), TAB_POSITION_UNSET);
    EXPECT_EQ(eTabPosition(stops[9]), 72);
}

TEST_F(ExprCodeTest, DisplayStringRoundTrip) {
    auto dxOwned = oMake<eDxString>(2, nullptr);
    auto* dx = dxOwned.get();
    dx->setSlot(0, word("ab", starStyle()));
    dx->setSlot(1, oMake<eFraction>(plain(word("1")), plain(word("2"))));
    dx->alignment = 1;
    dx->width = 250;
    // Cuts the written list after two stops. Stop 1 comes back at the 144 it had from
    // construction, while stop 3 is lost although it was never changed here.
    dx->tabStops[2] = TAB_STOP_UNSET;
    const ExprPtr root(std::move(dxOwned));
    const std::string code = codeOf(*root);
    const ExprPtr back = readCode(code);
    ASSERT_NE(back, nullptr);
    ASSERT_TRUE(back->isDxString());
    const auto* read = static_cast<eDxString*>(back.get());
    EXPECT_EQ(read->alignment, 1);
    EXPECT_EQ(read->width, 250);
    EXPECT_EQ(eTabPosition(read->tabStops[1]), 144);
    // Stops after the first unset one are not written.
    EXPECT_EQ(eTabPosition(read->tabStops[3]), TAB_POSITION_UNSET);
    EXPECT_EQ(codeOf(*back), code);
}

// "c( \"" is 8 * 4096 + 2, hex 8002. Its last hex digit still gives the number of slots, which
// become the columns.
TEST_F(ExprCodeTest, CodesThatNameNoTemplateGiveAOneRowMatrix) {
    const ExprPtr tree = readCode(block("^<c( \"^a^b}"));
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(dump(tree.get()), "S(M1x2(S(W'a') S(W'b')))");
}

// "c% Q" is 5 * 4096 + 49, hex 5031: option 3 with one slot in the text. Filling up to seven turns
// the last digit into 7, hence T5037. "c% %" is hex 5005, option 0 with five slots. "$" is a short
// record for the same script with option 0.
TEST_F(ExprCodeTest, ScriptSlotsFollowTheOption) {
    // Option 3 (pre-scripts and limits) names seven slots; one read, six added empty.
    const ExprPtr completed = readCode(block("^<c% Q^x}"));
    ASSERT_NE(completed, nullptr);
    EXPECT_EQ(dump(completed.get()), "S(T5037(S(W'x') S() S() S() S() S() S()))");
    // Option 0 names three; five is more than the script can lay out.
    EXPECT_EQ(readError(block("^<c% %^a^b^c^d^e}")), oBadEncodingError);
    const ExprPtr shortForm = readCode(block("^$^a^b^c"));
    ASSERT_NE(shortForm, nullptr);
    EXPECT_EQ(dump(shortForm.get()), "S(T5003(S(W'a') S(W'b') S(W'c')))");
}

// A bare item in a slot gets a string around it, so code that casts a slot of a template to
// eString holds for such input too.
TEST_F(ExprCodeTest, SlotItemsAreAlwaysStrings) {
    const ExprPtr tree = readCode(block("^<2x1}"));
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(dump(tree.get()), "S(T0012(S(W'x') S(W'1')))");
}

TEST_F(ExprCodeTest, MatricesRoundTrip) {
    auto dxOwned = oMake<eDxMatrix>(2, 2, nullptr);
    auto* dx = dxOwned.get();
    for (int32_t r = 0; r < 2; ++r) {
        for (int32_t c = 0; c < 2; ++c) {
            // Rows first: 'a' + 2 * r + c gives a, b in row 0 and c, d in row 1, so swapped rows
            // and columns would show in the dump.
            dx->setCell(r, c, plain(word(std::string(1, static_cast<char>('a' + 2 * r + c)))));
        }
    }
    // The top bit makes this value negative as a signed number, so it checks that all 32 bits
    // survive the number format.
    dx->horizontalRules[1] = 0x80000005U;
    dx->verticalRules[0] = 0x6;
    dx->tight = 1;
    dx->ownRowHeights = 1;
    const ExprPtr root(plain(std::move(dxOwned), oMake<eSimpMatrix>(1, 1)));
    static_cast<eMatrix*>(root->getSlot(1))->setCell(0, 0, plain(word("z")));
    const std::string code = codeOf(*root);
    const ExprPtr back = readCode(code);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(dump(back.get()), "S(X2x2(S(W'a') S(W'b') S(W'c') S(W'd')) M1x1(S(W'z')))");
    const auto* m = static_cast<eDxMatrix*>(back->getSlot(0));
    EXPECT_EQ(m->horizontalRules[1], 0x80000005U);
    EXPECT_EQ(m->verticalRules[0], 0x6U);
    EXPECT_EQ(m->tight, 1);
    EXPECT_EQ(m->ownRowHeights, 1);
    EXPECT_EQ(codeOf(*back), code);
}

TEST_F(ExprCodeTest, LegacyForms) {
    struct Case {
        const char* name;
        const char* text;
        const char* expected;
    };
    // None of these has a version record. Here the count ends a string, as in "(#ab1", though a
    // brace may end it sooner, and templates and matrices close with their own brackets. "=!" is a
    // style byte of 1, bold.
    constexpr Case CASES[] = {
        {"string closed early", "]|Expr|[(#ab}]|[", "S(W'a' W'b')"},
        {"counted string", "]|Expr|[(#ab1]|[", "S(W'a' W'b' W'1')"},
        {"template", "]|Expr|[(!<2^x^y>]|[", "S(T0012(S(W'x') S(W'y')))"},
        {"matrix", "]|Expr|[(![!\"^a^b]]|[", "S(M1x2(S(W'a') S(W'b')))"},
        {"one column", "]|Expr|[(!{\"^a^b}]|[", "S(M2x1(S(W'a') S(W'b')))"},
        {"style byte", "]|Expr|[(!=!x]|[", "S(W'x')"},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        const ExprPtr tree = readCode(c.text);
        ASSERT_NE(tree, nullptr);
        EXPECT_EQ(dump(tree.get()), c.expected);
    }
    const ExprPtr styled = readCode("]|Expr|[(!=!x]|[");
    EXPECT_EQ(static_cast<eChar*>(styled->getSlot(0))->textStyle().fields[FIELD_BOLD], FIELD_ON);
    // The current form's one-column matrix: e = 1 plain, another value a display matrix.
    const ExprPtr oneColumn = readCode(block("^{\"!^a^b}"));
    ASSERT_NE(oneColumn, nullptr);
    EXPECT_EQ(dump(oneColumn.get()), "S(M2x1(S(W'a') S(W'b')))");
    // "b N" is 46, the character code of '.', so the value doubles as the alignment.
    const ExprPtr aligned = readCode(block("^{\"b N^a^b}"));
    ASSERT_NE(aligned, nullptr);
    EXPECT_EQ(dump(aligned.get()), "S(X2x1(S(W'a') S(W'b')))");
    EXPECT_EQ(static_cast<eDxMatrix*>(aligned->getSlot(0))->horizontalAlignment, '.');
}

// The byte after "." is moved down by 96: "*" is 42, and 42 + 96 = 138, 0x8A. With "~" after the
// name that is a Mac Roman byte and becomes Latin-1 0xE4; with "|" it is kept as it is.
TEST_F(ExprCodeTest, MacRomanFontsConvertEscapedBytes) {
    const ExprPtr mac = readCode(block("(!\" Geneva~: .*}"));
    ASSERT_NE(mac, nullptr);
    EXPECT_EQ(static_cast<eWord*>(mac->getSlot(0))->text(), "\xE4");
    const ExprPtr latin = readCode(block("(!\" Geneva|: .*}"));
    ASSERT_NE(latin, nullptr);
    EXPECT_EQ(static_cast<eWord*>(latin->getSlot(0))->text(), "\x8A");
}

TEST_F(ExprCodeTest, FontNamesAreEscaped) {
    TextStyle odd = timesStyle();
    odd.setName("A^B{C|D~");
    // An escape is "{" and the character's code as a number: "^" is 94, 1 * 64 + 30, so "{b!>".
    // Unescaped, it would end the name, as the last "^" does.
    const std::string code = codeOfItem(word("x", odd));
    EXPECT_NE(code.find("\" A{b!>B{b![C{b!\\D{b!^^"), std::string::npos) << code;
    const ExprPtr back = readCode(code);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(static_cast<eWord*>(back->getSlot(0))->textStyle().name(), "A^B{C|D~");
}

TEST_F(ExprCodeTest, SelfContainedCodeResolvesAgainstThePlainStyle) {
    TextStyle relative = tsUnchangedStyle();
    relative.size = SIZE_UNCHANGED + 1;
    relative.fields[FIELD_BOLD] = FIELD_ON;
    const ExprPtr root(plain(word("x", relative)));
    const std::string code = etExprCodeText(static_cast<const eString&>(*root), "", {},
                                            /*picturePng=*/false, /*selfContained=*/true);
    // One step up from the plain style's 12 points gives ".", 14, and "&!" is bold. No relative
    // size is left in the text.
    EXPECT_NE(code.find("\" Times^: ;.&!"), std::string::npos) << code;
}

TEST_F(ExprCodeTest, SizeOfBillionsOfStepsDownResolvesAtTheLadderEnd) {
    // ";f^" and five blanks: the size INT_MIN, two billion steps down the ladder.
    const ExprPtr root = readCode("]|Expr|[#b @(\";f^     ab}]|[");
    // "^" is 62 and leads, so it counts as -2, and -2 * 64^5 is exactly -2^31. Walking the ladder
    // step by step from there would take billions of turns.
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(static_cast<eChar*>(root->getSlot(0))->textStyle().size, INT32_MIN);
    const std::string code = etExprCodeText(static_cast<const eString&>(*root), "", {},
                                            /*picturePng=*/false, /*selfContained=*/true);
    EXPECT_NE(code.find(": ;&& ab"), std::string::npos) << code; // 6 points, plain faces
}

TEST_F(ExprCodeTest, BackgroundRecord) {
    const ExprPtr root(plain(word("x")));
    ExprBackground bg;
    bg.none = false;
    bg.rgb = {255, 0, 16};
    const std::string code =
        etExprCodeText(static_cast<const eString&>(*root), "", bg, false, false);
    EXPECT_NE(code.find("`bb#_ 0}"), std::string::npos) << code;
    const ExprPtr back = readCode(code);
    // etLastBackground describes the most recent read, so these checks must come before the next
    // readCode, which sets it back to none.
    ASSERT_NE(back, nullptr);
    EXPECT_FALSE(etLastBackground().none);
    EXPECT_EQ(etLastBackground().rgb[0], 255);
    EXPECT_EQ(etLastBackground().rgb[2], 16);
    const ExprPtr none = readCode(X_BLOCK);
    EXPECT_TRUE(etLastBackground().none);
}

TEST_F(ExprCodeTest, LineBreaksAreIgnoredByTheReader) {
    auto sOwned = oMake<eSimpString>(40);
    auto* s = sOwned.get();
    // The words stand at even indices, where i % 5 runs 0, 2, 4, 1, 3, so neighbouring words
    // differ in size. Every word needs its own size record, which makes the code long enough to
    // break.
    for (int32_t i = 0; i < 40; ++i) {
        TextStyle st = starStyle();
        st.size = 10 + i % 5;
        s->setSlot(i, i % 2 == 0 ? OwnedItem(word("ab", st)) : OwnedItem(eNewSpace()));
    }
    const ExprPtr root(std::move(sOwned));
    const std::string code = codeOf(*root, "\n  ");
    EXPECT_NE(code.find("|\n  |"), std::string::npos);
    size_t lineStart = 0;
    for (size_t at = code.find('\n'); at != std::string::npos; at = code.find('\n', at + 1)) {
        EXPECT_LE(at - lineStart, 90U);
        lineStart = at;
    }
    // Compared without breaks on both sides, so only the content counts.
    const ExprPtr back = readCode(code);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(codeOf(*back), codeOf(*root));
}

TEST_F(ExprCodeTest, LinksRestoreRings) {
    auto aOwned = plain(word("a"));
    // The raw pointers stay good after the moves below, because ownership passes to the tree and
    // the strings themselves stay where they are.
    auto* a = aOwned.get();
    auto bOwned = plain(word("b"));
    auto* b = bOwned.get();
    auto cOwned = plain(word("c"));
    auto* c = cOwned.get();
    const ExprPtr root(plain(oMake<eFraction>(std::move(aOwned), std::move(bOwned)),
                             oMake<eFence>(std::move(cOwned), FENCE_PARENTHESES)));
    // The first call makes a ring of a and c, the second puts b directly after a. The order a, b,
    // c is what the read tree must show; a set of members alone would not be enough.
    a->linkBefore(c);
    a->linkBefore(b);
    const std::string code = codeOf(*root);
    const ExprPtr back = readCode(code);
    ASSERT_NE(back, nullptr);
    auto* ra = static_cast<eString*>(back->getSlot(0)->getSlot(0));
    auto* rb = static_cast<eString*>(back->getSlot(0)->getSlot(1));
    auto* rc = static_cast<eString*>(back->getSlot(1)->getSlot(0));
    EXPECT_EQ(ra->nextInRing(), rb);
    EXPECT_EQ(rb->nextInRing(), rc);
    EXPECT_EQ(rc->nextInRing(), ra);
    EXPECT_EQ(codeOf(*back), code);
}

TEST_F(ExprCodeTest, BadLinkPairsAreIgnored) {
    // A path lists slot indices from the root and ends with "W". "  W !W" names slots 0, 0 and 0,
    // 1, the two halves of the first fraction. "$ W" asks for slot 4 of a root with two, and " W"
    // stops on the fraction itself.
    const std::string body = "(\"<2^a^b}<2^c^d}}";
    // A good pair, a path that leaves the tree, a path that ends on a template, a huge index.
    const ExprPtr tree = readCode(block(body + "`c  W !W}`c  W$ W}`c WW}`cf!_____W W}"));
    ASSERT_NE(tree, nullptr);
    auto* first = static_cast<eString*>(tree->getSlot(0)->getSlot(0));
    EXPECT_EQ(first->nextInRing(), tree->getSlot(0)->getSlot(1));
    EXPECT_EQ(static_cast<eString*>(tree->getSlot(1)->getSlot(0))->isLinked(), false);
}

TEST_F(ExprCodeTest, ALinkBetweenAStringAndOneInsideItIsIgnored) {
    const std::string body = "(\"<2^a^b}<2^c^d}}";
    // The outer string with the first numerator; then the first denominator with the second
    // numerator, and the outer string with that ring through the second numerator.
    const ExprPtr tree = readCode(block(body + "`cW  W}`c !W! W}`cW! W}"));
    // A path that is only "W" is the root, which contains every other string. The third record is
    // refused because its partner c is inside the root, and the ring of b and c made by the second
    // must stay as it was.
    ASSERT_NE(tree, nullptr);
    auto* outer = static_cast<eString*>(tree.get());
    auto* a = static_cast<eString*>(tree->getSlot(0)->getSlot(0));
    auto* b = static_cast<eString*>(tree->getSlot(0)->getSlot(1));
    auto* c = static_cast<eString*>(tree->getSlot(1)->getSlot(0));
    EXPECT_FALSE(outer->isLinked());
    EXPECT_FALSE(a->isLinked());
    EXPECT_EQ(b->nextInRing(), c);
    EXPECT_EQ(c->nextInRing(), b);
}

// Having no complete block, or Base64 that does not decode, gives null and no error, so arbitrary
// text can be searched.
TEST_F(ExprCodeTest, FindingBlocks) {
    EXPECT_EQ(findCode("no code here"), nullptr);
    EXPECT_EQ(findCode("start ]|Expr|[#b @`b___}^x but no end"), nullptr);
    EXPECT_EQ(findCode("]|Expr|[B64XXxFeHBy!!!]|["), nullptr);
    EXPECT_EQ(findCode("]|Expr|[B64XXxFeHByfFsjYiBAYGJfX199XiIgVGltZX]|["), nullptr);
    const ExprPtr found = findCode(std::string("junk\n") + std::string(X_BLOCK) + "tail");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(dump(found.get()), "S(W'x')");
}

TEST_F(ExprCodeTest, ErrorsOutsideBase64ReachTheCaller) {
    try {
        const ErrorFrame frame;
        const ExprPtr tree = findCode("]|Expr|[#b @`b___}^<]|[");
        // Without this the test would pass when nothing is thrown.
        ADD_FAILURE() << "no error";
    } catch (const QvError& e) {
        EXPECT_EQ(e.code, oBadEncodingError);
    }
}

TEST_F(ExprCodeTest, BadInputIsABadEncoding) {
    struct Case {
        const char* name;
        std::string text;
        int32_t error;
    };
    // Indices 0 to 50 in order, since a definition must take the next free index; the first 50 are
    // accepted and the last exceeds the limit.
    std::string fonts;
    for (int32_t i = 0; i < 51; ++i) {
        fonts += "\"" + std::string(oCompactIntText(i).view()) + "F" + std::to_string(i) + "^";
    }
    // "f!_____" is 2^31 - 1, a valid number but an impossible count, while "f@@@@@@" does not fit
    // in 32 bits. The large matrix is 16384 by 16384, each side harmless alone, so the limit has
    // to cover the product. The Asian word's "b\" " is 128, one over its limit.
    const Case cases[] = {
        {"wrong start marker", "]|Expr|(#b @}", oBadEncodingError},
        {"truncated block", "]|Expr|[#b @`b___}(\"ab", oBadEncodingError},
        {"missing end marker", block("^x").substr(0, block("^x").size() - 1), oBadEncodingError},
        {"negative count", block("(_ab}"), oBadEncodingError},
        {"huge count", block("(f!_____ab}"), oBadEncodingError},
        {"overflowing number", block("(f@@@@@@}"), oBadEncodingError},
        {"bad number character", block("(g}"), oBadEncodingError},
        {"close outside a string", block("}"), oBadEncodingError},
        {"string item of a string", block("(!_}"), oBadEncodingError},
        {"line feed outside a break", block("(!\nx}"), oBadEncodingError},
        {"font index out of order", block("(!\"!Times^x}"), oBadEncodingError},
        {"font name over 127", block("(!\" " + std::string(128, 'F') + "^x}"), oBadEncodingError},
        {"51 fonts", block("(!" + fonts + "x}"), TooManyFontFamiliesError},
        {"matrix of no rows", block("^[ !  }"), oBadEncodingError},
        {"matrix of negative columns", block("^[!_ }"), oBadEncodingError},
        {"matrix too large", block("^[c$  c$   }"), oBadEncodingError},
        {"template of no slots", block("^< }"), oBadEncodingError},
        {"asian word over 127 units", block("^~b\"  L}"), oBadEncodingError},
        {"asian word of negative length", block("^~_L}"), oBadEncodingError},
        {"unfinished line break", block("(!|never closed"), oBadEncodingError},
        {"link record of another kind", block("^x`q}"), oBadEncodingError},
        {"deep nesting", block(std::string(2000, '^') + "x"), oBadEncodingError},
        {"picture record without a picture", block("^`g9}"), oBadEncodingError},
        {"skipped record running off the end", block("(!%abc"), oBadEncodingError},
        {"byte outside printable range", block("(!\x01x}"), oBadEncodingError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(readError(c.text), c.error);
    }
}

// The reader raises an error for a 51st font, but the writer only asserts and leaves that name
// out, so its text still reads. The expectation has to be registered before codeOf runs.
TEST_F(ExprCodeTest, WriterNeverFailsOnTooManyFonts) {
    test::expectAssertion("too many font families in expression code");
    auto sOwned = oMake<eSimpString>(51);
    auto* s = sOwned.get();
    for (int32_t i = 0; i < 51; ++i) {
        TextStyle f = timesStyle();
        f.setName("Font" + std::to_string(i));
        s->setSlot(i, word("x", f));
    }
    const ExprPtr root(std::move(sOwned));
    const std::string code = codeOf(*root);
    EXPECT_EQ(code.find("Font50"), std::string::npos);
    EXPECT_NE(code.find("Font49"), std::string::npos);
    const ExprPtr back = readCode(code);
    EXPECT_NE(back, nullptr);
}

// The fields are packed into one number: bold at bit 0, italic mode from bit 2, underline at bit
// 5, field 6 at bit 13 and measure mode from bit 15. The sum is 1 + 16 + 32 + 8192 + 65536 =
// 73777.
TEST_F(ExprCodeTest, StyleCodeFields) {
    TextStyle s = timesStyle();
    s.fields[FIELD_BOLD] = 1;
    s.fields[FIELD_UNDERLINE] = 1;
    s.fields[6] = 1;
    s.setItalicMode(ITALIC_LETTERS_DECLARED);
    s.setMeasureMode(2);
    const int32_t code = etStyleCode(s);
    EXPECT_EQ(code, 1 | (4 << 2) | (1 << 5) | (1 << 13) | (2 << 15));
    TextStyle back = timesStyle();
    // Set beforehand to show that applying a code leaves this bit alone while it replaces the
    // modes.
    back.flags = FLAGS_KEPT_BIT;
    etApplyStyleCode(back, code);
    EXPECT_EQ(back.fields[FIELD_BOLD], 1);
    EXPECT_EQ(back.fields[FIELD_ITALIC], 1);
    EXPECT_EQ(back.fields[6], 1);
    EXPECT_EQ(back.italicMode(), ITALIC_LETTERS_DECLARED);
    EXPECT_EQ(back.measureMode(), 2);
    EXPECT_EQ(back.flags & FLAGS_KEPT_BIT, FLAGS_KEPT_BIT);
}

// Padding may be present or missing. "@" takes the place of the usual "/" as digit 63, so four of
// them are 24 one bits, and "/" is refused, as is a line feed. In "TWFuT" the last character
// carries 6 bits, too few for a byte.
TEST_F(ExprCodeTest, Base64Decoding) {
    std::string out;
    EXPECT_TRUE(etDecodeBase64("TWFu", out));
    EXPECT_EQ(out, "Man");
    EXPECT_TRUE(etDecodeBase64("TWE=", out));
    EXPECT_EQ(out, "Ma");
    EXPECT_TRUE(etDecodeBase64("TQ", out));
    EXPECT_EQ(out, "M");
    EXPECT_TRUE(etDecodeBase64("@@@@", out));
    EXPECT_EQ(out, "\xFF\xFF\xFF");
    EXPECT_FALSE(etDecodeBase64("TW/u", out));
    EXPECT_FALSE(etDecodeBase64("TWFu\nTWFu", out));
    EXPECT_FALSE(etDecodeBase64("TWFuT", out));
}

} // namespace
} // namespace qv
