// Typed keys and command codes build and edit expressions and rows: each case is a key
// sequence and the S-expression dump it must leave.

#include <cctype>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "base/command_codes.h"
#include "base/error_codes.h"
#include "base/seam.h"
#include "base/string_resources.h"
#include "dispatch/dispatch.h"
#include "dispatch/modules.h"
#include "display/comment_edit.h"
#include "display/draw.h"
#include "display/insert_structure.h"
#include "display/text_edit.h"
#include "math/conclusions.h"
#include "math/declarations.h"
#include "math/factor.h"
#include "math/integration.h"
#include "math/knowledge.h"
#include "math/numbers.h"
#include "math/simplify.h"
#include "math/statement.h"
#include "math/store.h"
#include "math/symbol_chars.h"
#include "math/symbols.h"
#include "math/theory.h"
#include "math/type_chars.h"
#include "notebook/comment_rows.h"
#include "notebook/edit_modes.h"
#include "notebook/notebook.h"
#include "notebook/outline.h"
#include "notebook/selection.h"
#include "notebook/undo.h"
#include "support/bell_count.h"
#include "support/escape_held.h"
#include "support/expr_text.h"
#include "support/key_session.h"
#include "support/language_texts.h"
#include "support/math_dump.h"
#include "support/notebook_fixture.h"
#include "support/recording_port.h"
#include "x11/help.h"
#include "x11/key_codes.h"
#include "x11/key_table.h"
#include "x11/process_services.h"

namespace qv {
namespace {

using test::DumpFirstSelection;
using test::DumpLastExpr;
using test::DumpObj;
using test::DumpRows;
using test::LanguageTexts;
using test::SendCodes;
using test::TypeKeys;

// Keeps a bell count and the alert log beside the notebook of the base fixture, so a test can
// check a refusal by sound or by message as well as by tree. GoogleTest builds a new fixture
// object for each test, so counts never carry over from one test to the next, though loops inside
// one test do share them.
class KeyCommandTest : public test::NotebookFixture {
protected:
    // A statement row holding `text`, its expression selected with `position`.
    MathObj StatementSelected(std::string_view text, SelPos position = SEL_WHOLE) {
        // The row is returned rather than its expression because a command may put a new object in
        // the expression's place. Callers therefore read Expr(row) again after the command.
        // Dropping the old selection first leaves this expression as the one selected entry.
        MathObj row = AddStatement(text);
        UnselectAll();
        SelectObj(Expr(row), position);
        return row;
    }

    // Looks through the whole log of the test, not just the newest alert, and matches the text of
    // the code anywhere in an entry. A test that needs to know when an alert came must check
    // before and after the key, as the name length test does.
    [[nodiscard]] bool AlertShown(int32_t code) const {
        for (const auto& e : alerts.entries()) {
            if (e.text.find(test::CodeText(code)) != std::string::npos) {
                return true;
            }
        }
        return false;
    }

    // Holds the rings since the test began. Tests that loop over several cases save the count
    // first and compare with that plus one, because the fixture lives through the whole loop.
    test::BellCount bell;
    test::DeclineDeclarations noDeclarations;
};

// Gives a second form of dump than DumpRows: a free name reads (name a) instead of (' "a"), and a
// matrix shows its size as 1x3. The root is looked up at the time of the call. Undo tests compare
// two of these strings, so both must be taken in the same state of rebuild.
std::string Settled() {
    return test::DumpSettled(CurrentTheoryRoot());
}

// One key sequence and the single expression it leaves. Nothing else is checked, so a case can't
// notice a wrong selection or an extra earlier row; EditingCase and EntryCase cover the selection.
struct TypingCase {
    // Also becomes the test's name once its punctuation is replaced, so it must be unique within
    // its table after that replacement.
    const char* name;
    const char* keys;
    const char* expected; // the dump of the last row's expression
};

// Each sequence starts with nothing selected in an empty notebook.
const TypingCase TYPING_CASES[] = {
    {"a plus appends a term", "x+2+", R"((+ (' "x") (n "2") (?)))"},
    {"less then equal is one relation", "x<=", R"(([ (' "x") (?)))"},
    {"greater then equal", "x>=1", R"((] (' "x") (n "1")))"},
    {"less then greater is not equal", "x<>", R"((\ (' "x") (?)))"},
    {"times times on two factors is a power", "a**", R"((^ (' "a") (?)))"},
    {"power binds tighter than a product", "a*b^2", R"((* (' "a") (^ (' "b") (n "2"))))"},
    {"product binds tighter than a sum", "a+b*c", R"((+ (' "a") (* (' "b") (' "c"))))"},
    {"exponent typed into a number", "12e-5", R"((n "12\x90-5"))"},
    {"a second point makes a range", "1.5.", R"((: (n "1.5") (?)))"},
    {"sqrt and a bracket make a square root", "sqrt(", R"((% (( (?))))"},
    {"abs and a bracket", "abs(x", R"((| (( (' "x"))))"},
    {"a letter after a number multiplies", "2x", R"((* (n "2") (' "x")))"},
    {"a space splits a name", "a b", R"((* (' "a") (' "b")))"},
    {"minus on a placeholder negates", "-5", R"((- (n "5")))"},
    {"minus after a term subtracts", "a-b", R"((+ (' "a") (- (' "b"))))"},
    {"a point on a placeholder starts a number", ".5", R"((n "0.5"))"},
    {"parentheses then a closing bracket", "(a+b)*c", R"((* (( (+ (' "a") (' "b"))) (' "c")))"},
    {"a sum after a bracketed factor wraps the product", "a*(x+1)+b",
     R"((+ (* (' "a") (( (+ (' "x") (n "1")))) (' "b")))"},
    {"a closing bracket leaves an operator's name form", "sqrt(x)+b",
     R"((+ (% (( (' "x"))) (' "b")))"},
    {"closing the last slot leaves the operator", "2*root(x):(3)-1",
     R"((+ (* (n "2") ($ (( (' "x")) (( (n "3")))) (- (n "1"))))"},
    {"apostrophe then a letter gives its symbol", "'a", "(' \"\\x8C\")"},
    {"a semicolon makes a column", "a;b", R"((m 2 1 (' "a") (' "b")))"},
    {"a comma makes a row", "a,b,c", R"((m 1 3 (' "a") (' "b") (' "c")))"},
    {"factorial after a name", "n!", R"((! (' "n")))"},
    {"times then at is a dot product", "a*@", R"((d (' "a") (?)))"},
    {"times then hash is a cross product", "a*#", R"((c (' "a") (?)))"},
    {"power then times is the conjugate", "a^*", R"((a (' "a")))"},
    {"times times in a longer product powers the last factor", "a*b**",
     R"((* (' "a") (^ (' "b") (?))))"},
    {"powers typed in a row nest to the left", "2^3^4", R"((^ (^ (n "2") (n "3")) (n "4")))"},
    {"minus after terms subtracts each", "a-b-c", R"((+ (' "a") (- (' "b")) (- (' "c"))))"},
    {"a product typed inside a negation stays inside", "-a*b", R"((- (* (' "a") (' "b"))))"},
    {"a sum after a factorial takes it whole", "x!+1", R"((+ (! (' "x")) (n "1")))"},
    {"a relation after a relation goes around it", "a=b<", R"((< (= (' "a") (' "b")) (?)))"},
    {"tab with no placeholder left grows an integral", "$x\t", R"((j (' "x") (?)))"},
};

// Joins the fixture to the table, so each case runs as a test of its own in a new notebook.
class TypingTest : public KeyCommandTest, public ::testing::WithParamInterface<TypingCase> {};

// The first key finds nothing selected and starts a statement; later keys work on the selection
// the one before left. For "x+2+", x becomes a name, + makes a sum with an empty second term, 2
// fills that term, and the last + finds a sum already there and appends a placeholder as its third
// term instead of nesting a new sum.
TEST_P(TypingTest, BuildsTheExpectedTree) {
    TypeKeys(GetParam().keys);
    EXPECT_EQ(DumpLastExpr(), GetParam().expected) << GetParam().keys;
}

// GoogleTest takes the lambda's result as the suffix of the test name. Duplicate names within one
// suite are rejected, so two cases must not differ in punctuation alone.
INSTANTIATE_TEST_SUITE_P(Keys, TypingTest, ::testing::ValuesIn(TYPING_CASES),
                         [](const ::testing::TestParamInfo<TypingCase>& param) {
                             std::string name;
                             // Parameter names may hold only letters, digits and underscores, so
                             // "a plus appends a term" becomes a_plus_appends_a_term.
                             for (const char c : std::string(param.param.name)) {
                                 // isalnum is undefined for a negative char, hence the cast before
                                 // the call.
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             }
                             return name;
                         });

// Starts from a finished statement instead of an empty notebook, and carries the two settings that
// change what an operator key does. Cases come in pairs that differ in one setting alone, so a
// failure points at that setting.
struct EditingCase {
    const char* name;
    const char* row; // the statement typed first
    // Counted from 0 in the expression's own order: in "a+b" child 1 is b, and in "a/b" child 0 is
    // the numerator.
    int32_t child;   // the child of its expression that is selected
    SelPos position; // and how
    const char* keys;
    // With the value 0, minus on a whole b in "a+b" turns it into -b. With 1, the same key keeps b
    // and appends a new subtracted placeholder after it.
    uint8_t enterKeyFlags;
    // Decides where an operator goes when the caret stands at the end of a numerator. With 1, + on
    // a in "a/b" gives (a/b)+?, as in linear program text; with 0 it gives (a+?)/b.
    uint8_t fortranish;
    const char* expected; // the row's dump and the first selection
};

// The number after @ in a selection dump is the position; -1 is the whole object. TextCaret(1) on
// the one-letter name a is the caret behind its last character, which is what lets the fortranish
// cases see the end of the numerator.
const EditingCase EDITING_CASES[] = {
    {"minus on a whole term negates it", "a+b", 1, SEL_WHOLE, "-", 0, 1,
     R"((A 0 (+ (' "a") (- (' "b")))) (' "b") @-1)"},
    {"minus on a whole term subtracts with hyphen substitution", "a+b", 1, SEL_WHOLE, "-", 1, 1,
     R"((A 0 (+ (' "a") (' "b") (- (?)))) (?) @-1)"},
    {"minus on a negation removes it", "a+(-b)", 1, SEL_WHOLE, "-", 0, 1,
     R"((A 0 (+ (' "a") (' "b"))) (' "b") @-1)"},
    {"an operator at the end of a numerator leaves the fraction", "a/b", 0, TextCaret(1), "+", 0, 1,
     R"((A 0 (+ (/ (' "a") (' "b")) (?))) (?) @-1)"},
    {"without fortranish it stays in the numerator", "a/b", 0, TextCaret(1), "+", 0, 0,
     R"((A 0 (/ (+ (' "a") (?)) (' "b"))) (?) @-1)"},
};

// Keeps the editing cases in a suite of their own, so their names need not differ from those of
// the typing cases.
class EditingTest : public KeyCommandTest, public ::testing::WithParamInterface<EditingCase> {};

// The settings are written before the key is typed because the handlers read them from the
// notebook while they run. The row and the selection are joined into one string, so a right tree
// with a wrong selection still fails.
TEST_P(EditingTest, LeavesTheExpectedTreeAndSelection) {
    const EditingCase& c = GetParam();
    notebook->settings.enterKeyFlags = c.enterKeyFlags;
    notebook->settings.fortranish = c.fortranish;
    MathObj row = AddStatement(c.row);
    // Clears whatever selection the new row may bring, so that the child picked next is the one
    // entry the key acts on.
    UnselectAll();
    SelectObj(GetSubObj(Expr(row), c.child), c.position);
    TypeKeys(c.keys);
    EXPECT_EQ(DumpRows() + " " + DumpFirstSelection(), c.expected) << c.keys;
}

INSTANTIATE_TEST_SUITE_P(Keys, EditingTest, ::testing::ValuesIn(EDITING_CASES),
                         [](const ::testing::TestParamInfo<EditingCase>& param) {
                             // Follows the same naming rule as the typing cases: characters other
                             // than letters and digits become underscores.
                             std::string name;
                             for (const char c : std::string(param.param.name)) {
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             }
                             return name;
                         });

// A code sent to one selected entry of a statement: the row's dump and the first selection
// after it.
struct EntryCase {
    const char* name;
    // Read as a statement, not typed key by key, so numbers arrive as integers: "(1,?)" dumps its
    // first cell as (i 1), while a typed 1 would dump as (n "1").
    const char* row;
    int32_t child; // the child of the expression that is selected; -1 for the expression
    // A range holds its start in the high 16 bits and its end in the low 16, and a caret is a
    // range with equal ends. So the dump prints a caret at 1 as 65537 (0x10001) and the range from
    // 1 to 2 as 65538 (0x10002).
    SelPos position;
    // A single code per case; a typed character is given through Typed so that it shares the path
    // of the editing commands.
    CommandCode code;
    const char* expected;
};

// The cast keeps a char above 0x7F from being sign-extended, which would set the high bits and
// spoil the group. Typed('q') is the typed group with 0x71 in its low byte.
constexpr CommandCode Typed(char c) {
    return CMD_TYPED_GROUP | static_cast<unsigned char>(c);
}

// The expected positions tell which side the deleted part stood on. When a two-part operator
// collapses to one operand, @-3 appears where the lost part came before the survivor, as in "?/b",
// and @-4 where it came after, as in "a+?". In the case of a space after "abc", 229379 is 0x38003:
// the caret at 3, with bit 0x8000 added to note the space while the name itself stays as it is.
const EntryCase ENTRY_CASES[] = {
    {"a caret between terms deletes the term before it", "a+b+c", -1, SelRangePos(1, 1),
     CMD_DELETE_BACKWARD, R"((A 0 (+ (' "b") (' "c"))) sel (+ (' "b") (' "c")) @0)"},
    {"a range of all terms leaves a placeholder", "a+b+c", -1, SelRangePos(0, 3),
     CMD_DELETE_BACKWARD, R"((A 0 (?)) sel (?) @-1)"},
    {"an empty range at the start selects the sum", "a+b+c", -1, SelRangePos(0, 0),
     CMD_DELETE_BACKWARD,
     R"((A 0 (+ (' "a") (' "b") (' "c"))) sel (+ (' "a") (' "b") (' "c")) @-1)"},
    {"deleting the first of two terms leaves the second before the caret", "a+b", -1,
     SelRangePos(0, 1), CMD_DELETE_BACKWARD, R"((A 0 (' "b")) sel (' "b") @-3)"},
    {"deleting the last of two terms leaves the first", "a+b", -1, SelRangePos(1, 2),
     CMD_DELETE_BACKWARD, R"((A 0 (' "a")) sel (' "a") @-4)"},
    {"deleting a middle term leaves the caret there", "a+b+c", -1, SelRangePos(1, 2),
     CMD_DELETE_BACKWARD, R"((A 0 (+ (' "a") (' "c"))) sel (+ (' "a") (' "c")) @65537)"},
    {"a placeholder in a sum of two gives way to the other term", "a+?", 1, SEL_WHOLE,
     CMD_DELETE_BACKWARD, R"((A 0 (' "a")) sel (' "a") @-4)"},
    {"a placeholder among three terms is deleted", "a+?+c", 1, SEL_WHOLE, CMD_DELETE_BACKWARD,
     R"((A 0 (+ (' "a") (' "c"))) sel (+ (' "a") (' "c")) @65537)"},
    {"backspace removes the character before the caret", "abc", -1, SelRangePos(1, 1),
     CMD_DELETE_BACKWARD, R"((A 0 (' "bc")) sel (' "bc") @0)"},
    {"clear removes the character after the caret", "abc", -1, SelRangePos(1, 1), CMD_CLEAR,
     R"((A 0 (' "ac")) sel (' "ac") @65537)"},
    {"deleting a whole name leaves a placeholder", "abc", -1, SelRangePos(0, 3),
     CMD_DELETE_BACKWARD, R"((A 0 (?)) sel (?) @-1)"},
    {"deleting a range of a name", "abc", -1, SelRangePos(1, 2), CMD_DELETE_BACKWARD,
     R"((A 0 (' "ac")) sel (' "ac") @65537)"},
    {"a space inside a name makes a product of two", "abc", -1, SelRangePos(1, 1), Typed(' '),
     R"((A 0 (* (' "a") (' "bc"))) sel (* (' "a") (' "bc")) @65537)"},
    {"a space around a range makes a product of three", "abc", -1, SelRangePos(1, 2), Typed(' '),
     R"((A 0 (* (' "a") (' "b") (' "c"))) sel (* (' "a") (' "b") (' "c")) @65538)"},
    {"a space at the end of a name is only noted", "abc", -1, SelRangePos(3, 3), Typed(' '),
     R"((A 0 (' "abc")) sel (' "abc") @229379)"},
    {"a letter at a placeholder's caret makes a pattern letter", "?", -1, 1, Typed('q'),
     R"((A 0 (` q)) sel (` q) @65537)"},
    {"a question mark selects the placeholder's text", "?", -1, SEL_WHOLE, Typed('?'),
     R"((A 0 (?)) sel (?) @1)"},
    {"a placeholder cell of two gives way to the other cell", "(1,?)", 1, SEL_WHOLE,
     CMD_DELETE_BACKWARD, R"((A 0 (i 1)) sel (i 1) @-1)"},
    {"a placeholder cell of a row deletes its column", "(1,2,?)", 2, SEL_WHOLE, CMD_DELETE_BACKWARD,
     R"((A 0 (m 1 2 (i 1) (i 2))) sel (m 1 2 (i 1) (i 2)) @131330)"},
    {"deleting a name in a root leaves a placeholder there", "sqrt(x)", 0, SEL_WHOLE,
     CMD_DELETE_BACKWARD, R"((A 0 (% (?))) sel (?) @-1)"},
    {"deleting an operator leaves a placeholder", "a/b", -1, SEL_WHOLE, CMD_DELETE_BACKWARD,
     R"((A 0 (?)) sel (?) @-1)"},
    {"a placeholder in an absolute value takes its place", "abs(?)", 0, SEL_WHOLE,
     CMD_DELETE_BACKWARD, R"((A 0 (?)) sel (?) @-1)"},
    {"a placeholder numerator gives way to the denominator", "?/b", 0, SEL_WHOLE,
     CMD_DELETE_BACKWARD, R"((A 0 (' "b")) sel (' "b") @-3)"},
    {"a bound placeholder of an integral is deleted", "Integral(x):(?)", 1, SEL_WHOLE,
     CMD_DELETE_BACKWARD, R"((A 0 (j (' "x"))) sel (' "x") @-4)"},
    {"abs and a bracket make an absolute value", "abs", -1, SelRangePos(3, 3), Typed('('),
     R"((A 0 (| (( (?)))) sel (?) @-1)"},
    {"root and a square bracket make a root", "root", -1, SelRangePos(4, 4), Typed('['),
     R"((A 0 ($ (( (?)) (?))) sel (?) @-1)"},
    {"Summation and a brace make a sum over an index", "Summation", -1, SelRangePos(9, 9),
     Typed('{'), R"((A 0 (s (( (?)) (?) (?))) sel (?) @-1)"},
    {"LimitP and a bracket make a limit from above", "LimitP", -1, SelRangePos(6, 6), Typed('('),
     R"((A 0 (l "+" (( (?)) (?) (?))) sel (?) @-1)"},
    {"an apostrophe after a name is typed into it", "x", -1, SelRangePos(1, 1), Typed('\''),
     R"((A 0 (' "x'")) sel (' "x'") @131074)"},
};

// Gives the single-code cases their own suite, apart from the key sequences.
class EntryTest : public KeyCommandTest, public ::testing::WithParamInterface<EntryCase> {};

// Sends the code straight to DoCommand with one entry selected. The settings are left as the
// fixture made them, so a change of the fixture's defaults can change these results.
TEST_P(EntryTest, LeavesTheExpectedRowAndSelection) {
    const EntryCase& c = GetParam();
    MathObj row = AddStatement(c.row);
    UnselectAll();
    // A negative child stands for the expression itself. A caret between terms must be set on the
    // sum, not on a term, so the cases with term ranges use -1.
    SelectObj(c.child < 0 ? Expr(row) : GetSubObj(Expr(row), c.child), c.position);
    DoCommand(c.code);
    EXPECT_EQ(DumpRows() + " sel " + DumpFirstSelection(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Keys, EntryTest, ::testing::ValuesIn(ENTRY_CASES),
                         [](const ::testing::TestParamInfo<EntryCase>& param) {
                             // The same replacement as in the other two suites; uniqueness is
                             // needed within this table alone.
                             std::string name;
                             for (const char c : std::string(param.param.name)) {
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             }
                             return name;
                         });

TEST_F(KeyCommandTest, PowerAtTheCaretAfterTheLastFactorStaysInTheProduct) {
    MathObj row = AddStatement("a*b");
    MathObj b = GetSubObj(Expr(row), 1);
    // The name b has one character, so position 1 is its end. The power must take in b alone and
    // stay a factor of the product; wrapping the product would give (a*b)^? instead.
    SelectObj(b, TextCaret(1));
    TypeKeys("^");
    EXPECT_EQ(DumpObj(Expr(row)), R"((* (' "a") (^ (' "b") (?))))");
    // The empty exponent is selected whole, so the next key fills it without another move.
    EXPECT_EQ(DumpFirstSelection(), "(?) @-1");
}

TEST_F(KeyCommandTest, SemicolonInTheLastMatrixRowAddsARow) {
    MathObj row = AddStatement("(a,b;c,d)");
    // Cells are numbered row by row: a, b, c, d are 0 to 3 in this 2 by 2 matrix, so child 3 is in
    // the last row.
    MathObj d = GetSubObj(Expr(row), 3);
    SelectObj(d, SEL_WHOLE);
    TypeKeys(";");
    EXPECT_EQ(DumpObj(Expr(row)), R"((m 3 2 (' "a") (' "b") (' "c") (' "d") (?) (?)))");
    // Two full rows of two cells come before the new row, so its first cell has index 4. The
    // selection goes to the start of the new row, not to the column of d.
    EXPECT_EQ(CurrentSelList()[0].obj, GetSubObj(Expr(row), 4));
}

TEST_F(KeyCommandTest, SemicolonInAnEarlierRowMovesToTheNextRow) {
    MathObj row = AddStatement("(a,b;c,d)");
    // Child 1 is b, in the first row. A row already follows, so the semicolon acts as a move and
    // the matrix keeps its size.
    SelectObj(GetSubObj(Expr(row), 1), SEL_WHOLE);
    TypeKeys(";");
    EXPECT_EQ(DumpObj(Expr(row)), R"((m 2 2 (' "a") (' "b") (' "c") (' "d")))");
    // Index 2 is c, the first cell of the second row, although the key was typed in the second
    // column.
    EXPECT_EQ(CurrentSelList()[0].obj, GetSubObj(Expr(row), 2));
}

TEST_F(KeyCommandTest, CommaInTheLastColumnAddsAColumn) {
    MathObj row = AddStatement("(a,b;c,d)");
    // Child 1 is b, the last cell of the first row, so no cell to its right can take the selection
    // and the matrix must widen.
    SelectObj(GetSubObj(Expr(row), 1), SEL_WHOLE);
    TypeKeys(",");
    EXPECT_EQ(DumpObj(Expr(row)), R"((m 2 3 (' "a") (' "b") (?) (' "c") (' "d") (?)))");
    // The new column shifts the later rows: the cells are now a, b, ?, c, d, ?, so index 2 is the
    // new cell in the row where the comma was typed.
    EXPECT_EQ(CurrentSelList()[0].obj, GetSubObj(Expr(row), 2));
}

// The integral keeps its optional slots as further children. The first two colons append them one
// at a time; once there are three children, a colon only moves the selection back to child 0. Each
// colon works from the selection left by the one before, so the steps depend on their order.
TEST_F(KeyCommandTest, ColonGrowsAnIntegralToThreeSlotsThenWraps) {
    MathObj row = AddStatement("x");
    MathObj x = Expr(row);
    SelectObj(x, SEL_WHOLE);
    TypeKeys("$");
    EXPECT_EQ(DumpObj(Expr(row)), R"((j (' "x")))");
    // The template's own selection is replaced by the integrand, so the first colon is known to
    // start from slot 0.
    UnselectAll();
    SelectObj(GetSubObj(Expr(row), 0), SEL_WHOLE);
    TypeKeys(":");
    EXPECT_EQ(DumpObj(Expr(row)), R"((j (' "x") (?)))");
    TypeKeys(":");
    EXPECT_EQ(DumpObj(Expr(row)), R"((j (' "x") (?) (?)))");
    TypeKeys(":");
    EXPECT_EQ(DumpObj(Expr(row)), R"((j (' "x") (?) (?)))");
    EXPECT_EQ(CurrentSelList()[0].obj, GetSubObj(Expr(row), 0));
}

// The search starts behind the selected term, passes over a because it is filled, and stops at
// child 2. From there it wraps around to child 0. This is the case with placeholders left; the
// typing table has a tab in an integral without one, which grows a slot.
TEST_F(KeyCommandTest, TabGoesToTheNextPlaceholderOfTheRow) {
    MathObj row = AddStatement("?+a+?");
    SelectObj(GetSubObj(Expr(row), 0), SEL_WHOLE);
    SendCodes({CMD_TAB});
    EXPECT_EQ(CurrentSelList()[0].obj, GetSubObj(Expr(row), 2));
    SendCodes({CMD_TAB});
    EXPECT_EQ(CurrentSelList()[0].obj, GetSubObj(Expr(row), 0));
}

TEST_F(KeyCommandTest, DeletingTheMantissaKeepsTheExponentReadable) {
    TypeKeys("1e5");
    // The typed number sits in the last row of the root, so it is reached from the end and no
    // index has to be assumed for the first row.
    MathObj number = Expr(GetSubObj(root(), SubObjCount(root()) - 1));
    UnselectAll();
    // The range from 0 to 1 covers the digit 1 and leaves the exponent mark (\x90) and the 5
    // outside it. Deleting it would leave a number that begins with its exponent, so a mantissa of
    // 1 is expected in its place.
    SelectObj(number, (0 << SEL_RANGE_SHIFT) | 1);
    SendCodes({CMD_DELETE_BACKWARD});
    EXPECT_EQ(DumpLastExpr(), R"((n "1\x905"))");
}

TEST_F(KeyCommandTest, BackspaceAtTheStartOfANameSelectsItWhole) {
    MathObj row = AddStatement("abc");
    // There is no character before position 0, so backspace can't delete one. It widens the
    // selection to the whole name instead, which is what a second backspace would then remove.
    SelectObj(Expr(row), TextCaret(0));
    SendCodes({CMD_DELETE_BACKWARD});
    EXPECT_EQ(DumpObj(Expr(row)), R"((' "abc"))");
    EXPECT_EQ(DumpFirstSelection(), R"((' "abc") @-1)");
}

TEST_F(KeyCommandTest, KeyOnAVariableWhoseDeclarationIsNoPlainName) {
    // The declared name is a subscripted expression, not a plain name. A letter typed on a
    // variable bound to it has no plain text to extend, so the key is refused with an alert and
    // the variable keeps its type.
    MathObj decl = NewDeclObj(test::ReadExpr("x_1"), 2);
    AppendRow(decl, root());
    MathObj row = NewStatementObj(NewVarObj(decl));
    AppendRow(row, root());
    SelectObj(Expr(row), SEL_WHOLE);
    TypeKeys("a");
    EXPECT_TRUE(AlertShown(BadVarDefError));
    EXPECT_EQ(ObjType(Expr(row)), 'v');
}

TEST_F(KeyCommandTest, TheThirtySecondCharacterIsRefused) {
    // Thirty-one characters is the longest name accepted. The first check shows that the limit
    // itself raises no alert, the second that one more character does.
    const std::string name(31, 'a');
    TypeKeys(name);
    EXPECT_FALSE(AlertShown(NameTooLongError));
    TypeKeys("b");
    EXPECT_TRUE(AlertShown(NameTooLongError));
    EXPECT_EQ(DumpLastExpr(), "(' \"" + name + "\")");
    // After the refusal the name keeps its 31 characters but is selected whole, so the caret
    // behind the last character is gone.
    EXPECT_EQ(CurrentSelList()[0].pos, SEL_WHOLE);
}

TEST_F(KeyCommandTest, TemplateOnAPlaceholderSelectsThatPlaceholder) {
    MathObj row = StatementSelected("?");
    // The selected placeholder moves into the root as its operand. It is the slot still to be
    // filled, so it stays selected at its new place.
    SendCodes({CMD_SQUARE_ROOT});
    EXPECT_EQ(DumpObj(Expr(row)), "(% (?))");
    EXPECT_EQ(CurrentSelList()[0].obj, GetSubObj(Expr(row), 0));
}

TEST_F(KeyCommandTest, TemplateAroundASelectionSelectsItsEmptySlot) {
    MathObj row = StatementSelected("a+b");
    // The selected sum fills the numerator, so the open slot is child 1, the denominator. Compare
    // the square root on a placeholder, where the operand itself is still open and gets the
    // selection.
    SendCodes({CMD_QUOTIENT});
    EXPECT_EQ(DumpObj(Expr(row)), R"((/ (+ (' "a") (' "b")) (?)))");
    EXPECT_EQ(CurrentSelList()[0].obj, GetSubObj(Expr(row), 1));
}

TEST_F(KeyCommandTest, MatrixTemplateOnAPlaceholderSelectsItInTheFirstCell) {
    MathObj row = StatementSelected("?");
    // This code makes a 2 by 2 matrix. The old placeholder becomes its first cell, and the other
    // three cells are new.
    SendCodes({0x5222});
    EXPECT_EQ(DumpObj(Expr(row)), "(m 2 2 (?) (?) (?) (?))");
    EXPECT_EQ(CurrentSelList()[0].obj, GetSubObj(Expr(row), 0));
}

// A limit holds its direction as a character beside its three operands. The menu code stores a
// blank and the typed name Limit stores a zero character, so the two are told apart in the dump;
// LimitP in the entry table stores a plus.
TEST_F(KeyCommandTest, LimitTemplatesStoreTheirDirection) {
    MathObj row = StatementSelected("?");
    SendCodes({CMD_LIMIT});
    EXPECT_EQ(DumpObj(Expr(row)), R"((l " " (?) (?) (?)))");
    TypeKeys("x");
    UnselectAll();
    AddStatement("Limit");
    MathObj last = GetSubObj(root(), SubObjCount(root()) - 1);
    // Position 5 is the end of the five letters of Limit. The bracket must find the caret there to
    // turn the name into the operator rather than multiply by a bracketed factor.
    SelectObj(Expr(last), TextCaret(5));
    TypeKeys("(");
    EXPECT_EQ(DumpObj(Expr(last)), "(l \"\\x00\" (( (?)) (?) (?))");
}

TEST_F(KeyCommandTest, ALetterWithNothingSelectedStartsAStatementAfterTheLastRow) {
    AddStatement("y=1");
    UnselectAll();
    // Without a selection the letter can't edit y=1, so it goes into a new row at the end, and the
    // caret stands behind it, ready for the next letter.
    TypeKeys("x");
    EXPECT_EQ(DumpRows(), R"((A 0 (= (' "y") (i 1))) (A 0 (' "x")))");
    EXPECT_EQ(DumpFirstSelection(), R"((' "x") @65537)");
}

TEST_F(KeyCommandTest, WithNewCommentsOnReturnALetterStartsACommentHoldingIt) {
    AddStatement("y=1");
    UnselectAll();
    // The setting for the Return key also decides what a letter starts when nothing is selected:
    // with this command it is a comment row in place of a statement.
    notebook->settings.returnKeyCommand = KEY_COMMAND_NEW_COMMENT;
    test::RecordingPort port(400, 300);
    _curPort = &port;
    TypeKeys("x");
    // The port is a local of this test, so the global pointer to it is cleared before the port
    // goes out of scope.
    _curPort = nullptr;
    MathObj root = CurrentTheoryRoot();
    // Children below FirstSubObjIndex are not rows, so they are taken off the count. What remains
    // is the statement and the new comment.
    ASSERT_EQ(SubObjCount(root) - FirstSubObjIndex(root), 2);
    MathObj comment = GetSubObj(root, SubObjCount(root) - 1);
    EXPECT_EQ(CommentFirstLine(comment), "x");
    EXPECT_EQ(_editComment, comment);
    // The comment is still open for editing at this point. Ending the edit keeps the global edit
    // state from pointing at a row that goes away with the fixture.
    EndCommentEdit();
    EXPECT_EQ(bell.rings, 0);
}

TEST_F(KeyCommandTest, CodesWithNothingSelectedThatNeedASelectionDoNothing) {
    AddStatement("y=1");
    for (const CommandCode code :
         {CMD_COPY, CMD_CUT, CMD_CLEAR, CMD_DELETE_BACKWARD, CMD_INDENT, CMD_OUTDENT}) {
        // Repeated for each code, so a command that did set a selection could not change what the
        // next one meets.
        UnselectAll();
        const std::string before = DumpRows();
        DoCommand(code);
        EXPECT_EQ(DumpRows(), before) << code;
    }
}

// Commands with nothing to act on (no such graph kind, no animation to stop) leave the notebook
// as it was and ring the bell, whatever is selected.
TEST_F(KeyCommandTest, CommandsWithNothingToActOnChangeNothingAndRing) {
    const CommandCode laterCodes[] = {0x770B, CMD_ANIMATE};
    enum class Selected { NOTHING, EXPRESSION, ROW };
    const auto check = [this](CommandCode code, Selected selected) {
        // Undo records and rows are cleared for each combination, so every run starts from the
        // same single statement.
        UndoReset();
        UnselectAll();
        // Children before FirstProp are not rows and stay in place; those from there to the end
        // are deleted.
        DeleteSubObjs(root(), FirstProp(root()), SubObjCount(root()));
        MathObj row = AddStatement("a+b");
        UnselectAll();
        if (selected == Selected::EXPRESSION) {
            SelectObj(GetSubObj(Expr(row), 1), SEL_WHOLE);
        } else if (selected == Selected::ROW) {
            SelectObj(row, SEL_WHOLE);
        }
        const std::string rows = DumpRows();
        const std::string selection = DumpFirstSelection();
        // The bell is shared by the runs of this loop, so each compares with its own starting
        // count and expects exactly one more ring.
        const int32_t rings = bell.rings;
        DoCommand(code);
        EXPECT_EQ(DumpRows(), rows) << std::hex << code << " " << static_cast<int>(selected);
        EXPECT_EQ(DumpFirstSelection(), selection)
            << std::hex << code << " " << static_cast<int>(selected);
        EXPECT_EQ(bell.rings, rings + 1) << std::hex << code << " " << static_cast<int>(selected);
    };
    for (const CommandCode code : laterCodes) {
        for (const Selected selected : {Selected::NOTHING, Selected::EXPRESSION, Selected::ROW}) {
            check(code, selected);
        }
    }
}

// Arrow keys move the selection through the dispatcher and change no row.
TEST_F(KeyCommandTest, ArrowKeysMoveTheSelectionOnly) {
    MathObj row = AddStatement("a+b");
    const std::string rows = DumpRows();
    UnselectAll();
    SelectObj(GetSubObj(Expr(row), 1), SEL_WHOLE);
    const int32_t rings = bell.rings;
    DoCommand(CMD_ARROW_LEFT);
    // From b selected whole, the left arrow goes to the caret before b, not to the term a. A whole
    // selection is left through its near edge.
    EXPECT_EQ(DumpFirstSelection(), R"((' "b") @0)");
    // A selected row is entered at its first caret.
    UnselectAll();
    SelectObj(row, SEL_WHOLE);
    DoCommand(CMD_ARROW_LEFT);
    EXPECT_EQ(DumpFirstSelection(), R"((' "a") @0)");
    EXPECT_EQ(DumpRows(), rows);
    EXPECT_EQ(bell.rings, rings);
}

TEST_F(KeyCommandTest, TogglesInvertTheSettingAndApplyIt) {
    notebook->settings.autoSimplify = 1;
    notebook->settings.autoCasing = 0;
    // Cleared so that the toggle itself must mark the notebook as changed.
    notebook->changed = false;
    DoCommand(CMD_TOGGLE_AUTO_SIMPLIFY);
    EXPECT_EQ(notebook->settings.autoSimplify, 0);
    // The engine reads its own global, not the notebook's setting. A toggle that changed the
    // setting alone would have no effect on later work.
    EXPECT_FALSE(_autoReSimplify);
    EXPECT_TRUE(notebook->changed);
    DoCommand(CMD_TOGGLE_AUTO_CASING);
    EXPECT_EQ(notebook->settings.autoCasing, 1);
    EXPECT_TRUE(_autoCasing);
    // The option reaches the engine: integrals now carry a constant of integration.
    EXPECT_TRUE(_arbitraryConstants);
    DoCommand(CMD_TOGGLE_AUTO_SIMPLIFY);
    EXPECT_EQ(notebook->settings.autoSimplify, 1);
    EXPECT_TRUE(_autoReSimplify);
}

// Variable keys count declarations and pass over other rows. With the rows a, y=1, f, key 0 is a
// and key 1 is f, although f is the third row. Past the last declaration, one lookup gives a null
// pointer and the copying one an empty string.
TEST_F(KeyCommandTest, VariableKeysNameTheirDeclarationsInRowOrder) {
    AppendRow(NewDeclObj(test::ReadExpr("a"), 1), root());
    AddStatement("y=1");
    AppendRow(NewDeclObj(test::ReadExpr("f"), CLASS_FUNCTION), root());
    bool isFunction = true;
    EXPECT_EQ(CopyNameFromKeyNum(CMD_VARIABLE_KEY_GROUP, isFunction), "a");
    EXPECT_FALSE(isFunction);
    EXPECT_EQ(CopyNameFromKeyNum(CMD_VARIABLE_KEY_GROUP | 1, isFunction), "f");
    EXPECT_TRUE(isFunction);
    EXPECT_EQ(GetNameFromKeyNum(CMD_VARIABLE_KEY_GROUP | 2, isFunction), nullptr);
    EXPECT_EQ(CopyNameFromKeyNum(CMD_VARIABLE_KEY_GROUP | 2, isFunction), "");
    MathObj row = StatementSelected("?");
    SendCodes({CMD_VARIABLE_KEY_GROUP});
    EXPECT_EQ(DumpObj(Expr(row)), R"((' "a"))");
    MathObj applied = StatementSelected("x+1");
    // A function key wraps the selection as its argument, giving f(x+1). The plain variable above
    // simply took the place of the placeholder.
    SendCodes({CMD_VARIABLE_KEY_GROUP | 1});
    EXPECT_EQ(DumpObj(Expr(applied)), R"((; (' "f") (+ (' "x") (i 1))))");
}

TEST_F(KeyCommandTest, SelectInOnACollapsedGroupExposesItFirst) {
    MathObj head = AddStatement("a");
    MathObj child = AddStatement("b");
    // The deeper indent puts b in the group headed by a; without it there would be nothing for the
    // collapse to hide.
    Blk(child).indent = 1;
    SelectObj(head, SEL_WHOLE);
    SendCodes({CMD_COLLAPSE});
    // An assertion, because the later check that the flag is cleared would pass for the wrong
    // reason if the collapse had not set it.
    ASSERT_NE(Blk(head).flags & OBJ_COLLAPSED, 0);
    UnselectAll();
    SelectObj(head, SEL_WHOLE);
    SendCodes({CMD_SELECT_IN});
    EXPECT_EQ(Blk(head).flags & OBJ_COLLAPSED, 0);
    EXPECT_EQ(DumpFirstSelection(), R"((' "a") @-1)");
}

TEST_F(KeyCommandTest, DeletingTheLastRowOfASubTheorySelectsTheSubTheory) {
    AddStatement("a");
    MathObj sub = NewSubTheoryObj();
    AppendRow(sub, root());
    MathObj inner = NewStatementObj(test::ReadExpr("b"));
    AppendRow(inner, sub);
    SelectObj(inner, SEL_WHOLE);
    SendCodes({CMD_DELETE_BACKWARD});
    // A sub-theory without rows still has its leading children, so it is empty when the count
    // equals FirstProp, not when it is zero. No neighbouring row is left inside, so the selection
    // goes up to the sub-theory.
    EXPECT_EQ(SubObjCount(sub), FirstProp(sub));
    EXPECT_EQ(CurrentSelList()[0].obj, sub);
}

TEST_F(KeyCommandTest, SymbolCodesTypeTheirCharacterAndUnknownOnesChangeNothing) {
    MathObj row = StatementSelected("?");
    SendCodes({CMD_SYMBOL_GROUP | 'a'});
    // The same character that an apostrophe followed by a gives in the typing table, so both ways
    // to enter a symbol agree.
    EXPECT_EQ(DumpObj(Expr(row)), "(' \"\\x8C\")");
    MathObj other = StatementSelected("a+b");
    const std::string before = DumpRows();
    // No symbol stands for a blank: the code reaches the handlers as it is and none takes it.
    SendCodes({CMD_SYMBOL_GROUP | ' '});
    EXPECT_EQ(DumpRows(), before);
    EXPECT_EQ(CurrentSelList()[0].obj, Expr(other));
    EXPECT_EQ(CurrentSelList()[0].pos, SEL_WHOLE);
}

// The digit after A or C in a row's dump is its indent, so 1 and 0 show the move. The check on the
// selection count guards against the command selecting the moved row a second time.
TEST_F(KeyCommandTest, IndentAndOutdentMoveTheSelectedRowAndKeepItSelected) {
    AddStatement("a");
    MathObj second = AddStatement("b");
    UnselectAll();
    SelectObj(second, SEL_WHOLE);
    DoCommand(CMD_INDENT);
    EXPECT_EQ(Blk(second).indent, 1);
    EXPECT_EQ(DumpFirstSelection(), R"((A 1 (' "b")) @-1)");
    EXPECT_EQ(SelectionCount(), 1);
    DoCommand(CMD_OUTDENT);
    EXPECT_EQ(Blk(second).indent, 0);
    EXPECT_EQ(DumpFirstSelection(), R"((A 0 (' "b")) @-1)");
    // From an expression of the row the command moves the row and keeps the expression.
    UnselectAll();
    SelectObj(Expr(second), SEL_WHOLE);
    DoCommand(CMD_INDENT);
    EXPECT_EQ(Blk(second).indent, 1);
    EXPECT_EQ(DumpFirstSelection(), R"((' "b") @-1)");
}

// A conclusion keeps what it was derived to: an edit inside it, also of a placeholder it
// holds, goes to a given copy of the row, and Undo takes the copy away again.
TEST_F(KeyCommandTest, EditingAConclusionSplitsItBeforeTheEdit) {
    // Three ways to fill a placeholder: a typed letter, a matrix code and a template. They go
    // through different handlers, and each of them has to split the conclusion before it edits.
    const std::pair<CommandCode, const char*> cases[] = {
        {CMD_TYPED_GROUP | 'x', R"((' "x"))"},
        {0x5222, "(m 2 2 (?) (?) (?) (?))"},
        {CMD_SQUARE_ROOT, "(% (?))"},
    };
    for (const auto& [code, made] : cases) {
        UndoReset();
        UnselectAll();
        DeleteSubObjs(root(), FirstProp(root()), SubObjCount(root()));
        MathObj row = AddStatement("a");
        MathObj conclusion = AddStatement("a=?");
        // The row is made a conclusion by setting its type directly. The test needs a row of that
        // type, not a real derivation.
        Blk(conclusion).type = OBJ_CONCLUSION;
        Blk(conclusion).indent = 1;
        SelectObj(GetSubObj(Expr(conclusion), 1), SEL_WHOLE);
        RebuildKnowledge(root());
        const std::string before = Settled();
        DoCommand(code);
        // The conclusion (C) keeps its placeholder, and a given copy (A) with the same indent
        // follows it and holds the edit.
        EXPECT_EQ(DumpRows(),
                  std::string(R"((A 0 (' "a")) (C 1 (= (' "a") (?))) (A 1 (= (' "a") )") + made +
                      "))")
            << std::hex << code;
        EXPECT_EQ(ObjType(GetSubObj(root(), IndexInParent(row) + 1)), OBJ_CONCLUSION);
        RebuildKnowledge(root());
        const std::string after = Settled();
        DoCommand(CMD_UNDO);
        EXPECT_EQ(Settled(), before) << std::hex << code;
        // A second Undo takes back the first, so it acts as Redo and must lead to the dump taken
        // after the edit. The other undo tests rely on the same rule.
        DoCommand(CMD_UNDO);
        EXPECT_EQ(Settled(), after) << std::hex << code;
    }
}

TEST_F(KeyCommandTest, PrecisionCodesSetTheDigitsShownAndRulersToggle) {
    notebook->settings.displayDigits = 10;
    notebook->changed = false;
    // The low part of the code is the number of digits: 5 sets five digits, and 15 further down
    // sets fifteen.
    DoCommand(CMD_PRECISION_GROUP | 5);
    EXPECT_EQ(notebook->settings.displayDigits, 5);
    EXPECT_TRUE(notebook->changed);
    // No digits at all is no precision: the count stays.
    DoCommand(CMD_PRECISION_GROUP);
    EXPECT_EQ(notebook->settings.displayDigits, 5);
    DoCommand(CMD_PRECISION_GROUP | 15);
    EXPECT_EQ(notebook->settings.displayDigits, 15);
    notebook->settings.showRulers = 0;
    DoCommand(CMD_TOGGLE_RULERS);
    EXPECT_EQ(notebook->settings.showRulers, 1);
    DoCommand(CMD_TOGGLE_RULERS);
    EXPECT_EQ(notebook->settings.showRulers, 0);
}

TEST_F(KeyCommandTest, CutDeletesNothingWithoutAClipboard) {
    MathObj row = StatementSelected("a+b");
    DoCommand(CMD_CUT);
    EXPECT_EQ(DumpObj(Expr(row)), R"((+ (' "a") (' "b")))");
    // Cut has to copy before it deletes. With no place to copy to it rings once and leaves the
    // sum, because going on would lose the user's expression. Clear makes no copy and so still
    // deletes.
    EXPECT_EQ(bell.rings, 1);
    DoCommand(CMD_CLEAR);
    EXPECT_EQ(DumpObj(Expr(row)), "(?)");
}

// A menu code and the key it stands for leave the same tree and selection.
TEST_F(KeyCommandTest, MenuOperatorCodesActAsTheirTypedCharacters) {
    std::vector<std::pair<CommandCode, int32_t>> pairs{{CMD_FENCE, '('}};
    // The low byte of these codes is the character itself: 0x4721 stands for 0x21, the exclamation
    // mark, and 0x473E for 0x3E, the greater sign. The fence code doesn't follow that pattern and
    // is listed by hand.
    for (CommandCode code = 0x4721; code <= 0x473E; ++code) {
        pairs.emplace_back(code, code & 0xFF);
    }
    for (const auto& [code, typed] : pairs) {
        std::string results[2];
        // Both passes start from a fresh a*b with the caret behind b, the menu code first and the
        // typed character second. Equal strings mean equal trees and equal selections.
        for (int32_t pass = 0; pass < 2; ++pass) {
            MathObj row = AddStatement("a*b");
            UnselectAll();
            SelectObj(GetSubObj(Expr(row), 1), TextCaret(1));
            DoCommand(pass == 0 ? code : (CMD_TYPED_GROUP | typed));
            results[pass] = DumpObj(Expr(row)) + " " + DumpFirstSelection();
        }
        EXPECT_EQ(results[0], results[1]) << std::hex << code;
    }
}

TEST_F(KeyCommandTest, FourOrMoreEntriesEditInOneBatchWithoutUndo) {
    std::vector<MathObj> rows;
    for (int32_t i = 0; i < 4; ++i) {
        rows.push_back(AddStatement("?"));
    }
    for (MathObj row : rows) {
        SelectObj(Expr(row), SEL_WHOLE);
    }
    // Marks the root as laid out, so that the batch is seen to clear the flag and ask for a new
    // layout.
    Blk(root()).flags |= OBJ_LAID_OUT;
    TypeKeys("a");
    for (MathObj row : rows) {
        EXPECT_EQ(DumpObj(Expr(row)), R"((' "a"))");
    }
    // A batch leaves nothing recorded. The Undo below therefore finds nothing to take back, and
    // the rows stay as the key left them.
    EXPECT_EQ(_undoCount, 0);
    EXPECT_EQ(Blk(root()).flags & OBJ_LAID_OUT, 0);
    const std::string after = DumpRows();
    DoCommand(CMD_UNDO);
    EXPECT_EQ(DumpRows(), after);
}

// The other side of the limit: with three entries each replacement is recorded, and a single Undo
// takes back all of them together as one command.
TEST_F(KeyCommandTest, ThreeEntriesRecordEachReplacement) {
    std::vector<MathObj> rows;
    for (int32_t i = 0; i < 3; ++i) {
        rows.push_back(AddStatement("?"));
    }
    for (MathObj row : rows) {
        SelectObj(Expr(row), SEL_WHOLE);
    }
    const std::string before = DumpRows();
    TypeKeys("a");
    EXPECT_GE(_undoCount, 3);
    DoCommand(CMD_UNDO);
    EXPECT_EQ(DumpRows(), before);
}

TEST_F(KeyCommandTest, UndoRestoresTheTreeBeforeAKeyAndRedoTheOneAfter) {
    // Each key is a command of its own for Undo. Taking back the star leaves x+2 intact, not an
    // empty notebook.
    TypeKeys("x+2");
    const std::string before = Settled();
    TypeKeys("*");
    const std::string after = Settled();
    DoCommand(CMD_UNDO);
    EXPECT_EQ(Settled(), before);
    DoCommand(CMD_UNDO);
    EXPECT_EQ(Settled(), after);
}

// A key on a large expression saves it for undo before the change and again after it. Escape
// during either copy stops the key, and the key stays undoable: the tree comes back whole.
TEST_F(KeyCommandTest, EscapeWhileAKeySavesForUndoLeavesItUndoable) {
    // The sum gets 2 * ABORT_POLL_PERIOD terms, so that copying it runs long enough for the Escape
    // key to be polled on the way.
    std::string large = "a";
    for (int32_t i = 1; i < 2 * ABORT_POLL_PERIOD; ++i) {
        large += "+a";
    }
    MathObj row = AddStatement(large);
    const std::string before = DumpRows();
    test::EscapeOnPoll keys;
    // Installs the fake key source for this scope; the real one returns when the test ends, also
    // when an assertion leaves early.
    const ScopedSeam<KeyEventSource> installed(keys);
    int32_t changedWhenStopped = 0;
    // Moves the Escape in steps of a quarter period through eight periods, so that it falls at
    // different places: in the copy before the change, in the one after it, or not at all.
    for (int32_t p = 1; p <= ABORT_POLL_PERIOD * 8; p += ABORT_POLL_PERIOD / 4) {
        SCOPED_TRACE(p);
        keys.armAtPoll(p);
        UnselectAll();
        SelectObj(Expr(row), SEL_WHOLE);
        TypeKeys("+");
        // Has to be read before escapeAt is cleared; with a limit of 0 the comparison would be
        // true in every run.
        const bool stopped = keys.polls >= keys.escapeAt;
        // Disarmed so that the Undo below is not stopped by the same Escape.
        keys.escapeAt = 0;
        if (DumpRows() != before) {
            changedWhenStopped += stopped ? 1 : 0;
            DoCommand(CMD_UNDO);
        }
        ASSERT_EQ(DumpRows(), before);
        // Undo may put back a different row object, so the row is fetched from the tree again for
        // the next run.
        row = GetSubObj(CurrentTheoryRoot(), FirstSubObjIndex(CurrentTheoryRoot()));
    }
    // Some runs were stopped after the change, by the copy that follows it.
    EXPECT_GT(changedWhenStopped, 0);
}

// The letter creates both the row and its content, yet one Undo removes the two together and no
// empty statement stays behind.
TEST_F(KeyCommandTest, UndoOfTheFirstKeyRemovesTheRowItStarted) {
    const std::string before = DumpRows();
    TypeKeys("x");
    DoCommand(CMD_UNDO);
    EXPECT_EQ(DumpRows(), before);
}

TEST_F(KeyCommandTest, TwoPlaceholdersOfOneParentAreNotDeletedTogether) {
    MathObj row = AddStatement("?+?");
    SelectObj(GetSubObj(Expr(row), 0), SEL_WHOLE);
    SelectObj(GetSubObj(Expr(row), 1), SEL_WHOLE);
    // Deleting one placeholder of a sum of two makes the other take the sum's place, so the second
    // deletion would act on a parent that is gone. The command refuses the pair and changes
    // nothing.
    DoCommand(CMD_DELETE_BACKWARD);
    EXPECT_TRUE(AlertShown(BadMultiDeleteError));
    EXPECT_EQ(DumpObj(Expr(row)), "(+ (?) (?))");
}

TEST_F(KeyCommandTest, DeletingASelectedRowTakesItsGroupAndSelectsTheRowBefore) {
    MathObj first = AddStatement("a");
    MathObj second = AddStatement("b");
    MathObj child = AddStatement("c");
    // Indented under b, so it belongs to b's group and goes with it although it was not selected.
    // Undo brings both rows back, with the indent.
    Blk(child).indent = 1;
    SelectObj(second, SEL_WHOLE);
    DoCommand(CMD_DELETE_BACKWARD);
    EXPECT_EQ(DumpRows(), R"((A 0 (' "a")))");
    EXPECT_EQ(CurrentSelList()[0].obj, first);
    DoCommand(CMD_UNDO);
    EXPECT_EQ(Settled(), "(M 0 (A 0 (name a)) (A 0 (name b)) (A 1 (name c)))");
}

TEST_F(KeyCommandTest, TypingOnASelectedStatementStartsTheNextOne) {
    MathObj row = AddStatement("a");
    SelectObj(row, SEL_WHOLE);
    // With a row selected, rather than its expression, the letter does not replace the content but
    // opens a new statement below.
    TypeKeys("b");
    EXPECT_EQ(DumpRows(), R"((A 0 (' "a")) (A 0 (' "b")))");
}

TEST_F(KeyCommandTest, UndoWithNoNotebookAndQuitWithoutOneDoNotCrash) {
    ClearCurrentNotebook();
    DoCommand(CMD_UNDO);
    TypeKeys("x");
    // The notebook is made current again before the dump, which reads the current one. The empty
    // result shows that neither command reached it while it was detached.
    notebook->makeCurrent();
    EXPECT_EQ(DumpRows(), "");
}

TEST_F(KeyCommandTest, IdleWorkWaitsWhileACommandRuns) {
    MathObj row = AddStatement("a");
    notebook->reComputeQueue.push_back(row);
    {
        // While this object lives a command counts as running. Idle work must then return false
        // and leave the queue alone, because it could change rows the command is still using.
        const CommandRunning running;
        EXPECT_FALSE(notebook->idle());
        EXPECT_EQ(notebook->reComputeQueue.size(), 1U);
    }
    // Emptied by hand, so no later idle call finds this row still waiting.
    notebook->reComputeQueue.clear();
}

// Undo finds its places by parent and index whatever the parent's value: a parent that
// reads as zero, such as -0, is a place like any other.
TEST_F(KeyCommandTest, UndoRestoresAnEditUnderAParentThatIsZero) {
    MathObj row = AddStatement("-?");
    SelectObj(GetSubObj(Expr(row), 0), SEL_WHOLE);
    RebuildKnowledge(root());
    const std::string before = Settled();
    // The point turns the placeholder into a number under the minus sign. The rebuild that follows
    // gives the parent its value before Undo has to find the place.
    TypeKeys(".");
    RebuildKnowledge(root());
    DoCommand(CMD_UNDO);
    EXPECT_EQ(Settled(), before);
}

// One command that edits a cell and then deletes a column of the matrix around it: Undo
// puts the matrix back first, and the cell's own entries must then act on what it put back.
TEST_F(KeyCommandTest, UndoRestoresACellEditedBeforeItsMatrixChanged) {
    MathObj row = AddStatement("(1,2,3,?)");
    MathObj matrix = Expr(row);
    // The cells with 3 and the placeholder are both selected. Deleting the 3 leaves a placeholder
    // in its cell, while deleting a placeholder cell removes its column, so the 1 by 4 matrix ends
    // as 1, 2, ?.
    SelectObj(GetSubObj(matrix, 2), SEL_WHOLE);
    SelectObj(GetSubObj(matrix, 3), SEL_WHOLE);
    RebuildKnowledge(root());
    const std::string before = Settled();
    DoCommand(CMD_DELETE_BACKWARD);
    EXPECT_EQ(Settled(), "(M 0 (A 0 (m 1x3 (# 1) (# 2) (?))))");
    DoCommand(CMD_UNDO);
    EXPECT_EQ(Settled(), before);
}

// Typing over a declared name renames the declaration; the rebuild after the key binds the
// free names that now match it. Undo must leave those names as free as they were.
TEST_F(KeyCommandTest, UndoOfADeclarationRenameUnbindsTheNamesItsRebuildBound) {
    MathObj decl = DeclareVar("a", CLASS_VARIABLE, root());
    MathObj row = AddStatement("x=1");
    RebuildKnowledge(root());
    const std::string before = DumpRows();
    // Confirms that x starts out free. If it were already bound, the later check on Undo would
    // prove nothing.
    ASSERT_EQ(DumpObj(Expr(row)), R"((= (' "x") (i 1)))");
    UnselectAll();
    SelectObj(GetSubObj(decl, 0), SEL_WHOLE);
    TypeKeys("x");
    RebuildKnowledge(root());
    ASSERT_EQ(DumpObj(Expr(row)), "(= (v x) (i 1))");
    const std::string after = DumpRows();
    // A single Undo must revert the rename and also the binding that the rebuild made after the
    // key. The two that follow redo and undo again, to show that the records hold up to repeated
    // use.
    DoCommand(CMD_UNDO);
    EXPECT_EQ(DumpObj(GetSubObj(decl, 0)), R"((' "a"))");
    EXPECT_EQ(DumpRows(), before);
    DoCommand(CMD_UNDO);
    EXPECT_EQ(DumpRows(), after);
    DoCommand(CMD_UNDO);
    EXPECT_EQ(DumpRows(), before);
}

// A declaration's name slot holds a name or a placeholder, nothing else: a key that would put
// a number, an operator or a split name there rings the bell and leaves the row and the
// selection as they were, so the next knowledge rebuild finds only names to declare.
TEST_F(KeyCommandTest, KeysThatMakeNoNameLeaveADeclarationsNameAlone) {
    // The three states a name slot can be in when a key arrives: empty, selected whole, or with
    // the caret behind the name. Each can reach a different handler, so each is tried with all
    // five keys.
    struct Slot {
        const char* name;
        bool placeholder;
        SelPos position;
    };
    const Slot slots[] = {
        {"a new declaration's placeholder", true, SEL_WHOLE},
        {"a declared name selected whole", false, SEL_WHOLE},
        {"the caret after a declared name", false, TextCaret(1)},
    };
    for (const Slot& slot : slots) {
        for (const char* keys : {"3", "+", ".", " ", "("}) {
            UndoReset();
            UnselectAll();
            DeleteSubObjs(root(), FirstProp(root()), SubObjCount(root()));
            // An empty slot and a filled one are built directly instead of typed, so the keys
            // under test are the first to touch them.
            MathObj decl = slot.placeholder ? NewDeclObj(NewPlaceholderObj(), CLASS_VARIABLE)
                                            : NewDeclObj(NewNameObj("a"), CLASS_VARIABLE);
            InsertRowAfter(decl, nullptr);
            SelectObj(GetSubObj(decl, 0), slot.position);
            const std::string rows = DumpRows();
            const std::string selection = DumpFirstSelection();
            const int32_t rings = bell.rings;
            TypeKeys(keys);
            const std::string what = std::string(slot.name) + " key '" + keys + "'";
            EXPECT_EQ(DumpRows(), rows) << what;
            EXPECT_EQ(DumpFirstSelection(), selection) << what;
            EXPECT_EQ(bell.rings, rings + 1) << what;
            // The rebuild reads the name slot of each declaration, so a stray number or operator
            // there would show up here.
            EXPECT_NO_THROW(RebuildKnowledge(root())) << what;
        }
    }
}

// A placeholder typed over a declared name leaves the variables bound to the declaration
// without a name to show. A later key that replaces one of them must give the variable back
// on Undo, not a placeholder.
TEST_F(KeyCommandTest, UndoGivesBackAVariableWhoseDeclarationLostItsName) {
    MathObj decl = DeclareVar("a", CLASS_VARIABLE, root());
    MathObj row = AddStatement("a=1");
    RebuildKnowledge(root());
    ASSERT_EQ(DumpObj(Expr(row)), "(= (v a) (i 1))");
    UnselectAll();
    SelectObj(GetSubObj(decl, 0), SEL_WHOLE);
    TypeKeys("?");
    RebuildKnowledge(root());
    MathObj var = GetSubObj(Expr(row), 0);
    // The variable is still bound though its declaration has no name to show. This is the state
    // that a record made from the visible name alone could not restore.
    ASSERT_EQ(ObjType(var), OBJ_VAR);
    const std::string before = DumpRows();
    UnselectAll();
    SelectObj(Expr(row), SEL_WHOLE);
    // Typed on the whole relation, so the tree around the variable changes and the variable is
    // part of what Undo has to give back.
    TypeKeys("+");
    RebuildKnowledge(root());
    const std::string after = DumpRows();
    ASSERT_NE(after, before);
    DoCommand(CMD_UNDO);
    EXPECT_EQ(DumpRows(), before);
    MathObj restored = GetSubObj(Expr(row), 0);
    ASSERT_EQ(ObjType(restored), OBJ_VAR);
    // The type alone is not enough: the variable must be bound to the same declaration object as
    // before.
    EXPECT_EQ(getvardef(restored), decl);
    DoCommand(CMD_UNDO);
    EXPECT_EQ(DumpRows(), after);
    DoCommand(CMD_UNDO);
    EXPECT_EQ(DumpRows(), before);
}

// Calculate on the Newton set-up row reads NewtonSeed from the latest row defining it, which
// is the conclusion being computed: the conclusion lists itself. Undo takes it out, and Redo
// must bring it back as that conclusion, not as a given statement.
TEST_F(KeyCommandTest, RedoOfCalculateGivesBackTheConclusionThatListsItself) {
    MathObj row = StatementSelected("a");
    DoCommand(CMD_NEWTON_SETUP);
    RebuildKnowledge(root());
    // The set-up leaves its own row selected, the seed equation indented below a. Calculate is
    // sent right after and works on that row.
    ASSERT_EQ(DumpFirstSelection(), "(A 1 (= (v NewtonSeed) (i 1))) @-1");
    const std::string before = DumpRows();
    DoCommand(CMD_CALCULATE);
    RebuildKnowledge(root());
    // Two rows below the statement: the set-up row is at +1 and its conclusion at +2.
    MathObj conclusion = GetSubObj(root(), IndexInParent(row) + 2);
    ASSERT_EQ(ObjType(conclusion), OBJ_CONCLUSION);
    const ObjHandle* sources = ContingListOf(conclusion);
    bool listsItself = false;
    for (int32_t i = 0; i < ContingCount(sources); ++i) {
        // Looks for the conclusion among its own sources. If it were not there the test would not
        // cover the case it is for, so the result is asserted before Undo runs.
        listsItself = listsItself || ContingItem(sources, i) == conclusion;
    }
    ASSERT_TRUE(listsItself);
    const std::string after = DumpRows();
    DoCommand(CMD_UNDO);
    EXPECT_EQ(DumpRows(), before);
    DoCommand(CMD_UNDO);
    EXPECT_EQ(DumpRows(), after);
    EXPECT_EQ(ObjType(GetSubObj(root(), IndexInParent(row) + 2)), OBJ_CONCLUSION);
}

// The knowledge rebuild that follows an undo takes typed parentheses away; the entries
// recorded inside them must still find their place when the next Undo redoes the key.
TEST_F(KeyCommandTest, RedoOfAKeyTypedInsideParentheses) {
    // Two keys: the bracket makes a fenced placeholder and the letter fills it. The Undos then
    // alternate between taking the letter away and putting it back.
    TypeKeys("(a");
    EXPECT_EQ(Settled(), "(M 0 (A 0 (( (name a))))");
    DoCommand(CMD_UNDO);
    EXPECT_EQ(Settled(), "(M 0 (A 0 (?)))");
    DoCommand(CMD_UNDO);
    EXPECT_EQ(Settled(), "(M 0 (A 0 (name a)))");
    DoCommand(CMD_UNDO);
    EXPECT_EQ(Settled(), "(M 0 (A 0 (?)))");
}

// A handler's error stops the command at its entry: the entries before keep their edits,
// recorded for Undo, and the ones after are not touched.
TEST_F(KeyCommandTest, AnErrorStopsAtItsEntryAndKeepsTheEditsBefore) {
    MathObj first = AddStatement("?");
    MathObj decl = NewDeclObj(test::ReadExpr("x_1"), 2);
    AppendRow(decl, root());
    MathObj bad = NewStatementObj(NewVarObj(decl));
    AppendRow(bad, root());
    MathObj last = AddStatement("?");
    // Entries are handled in the order they were selected, so the bad variable has to be selected
    // between the two good placeholders.
    SelectObj(Expr(first), SEL_WHOLE);
    SelectObj(Expr(bad), SEL_WHOLE);
    SelectObj(Expr(last), SEL_WHOLE);
    TypeKeys("a");
    EXPECT_TRUE(AlertShown(BadVarDefError));
    EXPECT_EQ(DumpObj(Expr(first)), R"((' "a"))");
    EXPECT_EQ(DumpObj(Expr(last)), "(?)");
    DoCommand(CMD_UNDO);
    // The error does not throw away what was recorded: the edit of the first entry can still be
    // undone.
    EXPECT_EQ(DumpObj(Expr(first)), "(?)");
}

TEST_F(KeyCommandTest, ReturnInAViewSendsTheNotebooksKeyCommand) {
    MathObj row = AddStatement("a");
    SelectObj(row, SEL_WHOLE);
    notebook->keyDown(KEY_RETURN);
    EXPECT_EQ(DumpRows(), R"((A 0 (' "a")) (A 0 (?)))");
    // The setting holds an ordinary command code, so the key is not tied to starting rows. With
    // this one it selects both rows, hence the count of 2.
    notebook->settings.returnKeyCommand = CMD_SELECT_EVERYTHING;
    notebook->keyDown(KEY_RETURN);
    EXPECT_EQ(SelectionCount(), 2);
}

TEST_F(KeyCommandTest, RandomRealsComeFromTheStirredPool) {
    for (int32_t i = 0; i < 16; ++i) {
        // Stirs in sixteen different bytes from 0 to 255 in steps of 17, so the largest still fits
        // the cast.
        MixRandomPool(static_cast<uint8_t>(17 * i));
    }
    MathObj row = StatementSelected("?");
    DoCommand(CMD_RANDOM_REAL);
    MathObj made = Expr(row);
    // Either number type is accepted, since a value at one of the ends could be an integer.
    ASSERT_TRUE(ObjType(made) == OBJ_REAL || ObjType(made) == OBJ_INT) << DumpObj(made);
    const double x = ObjToReal(made);
    EXPECT_GE(x, 0.0);
    EXPECT_LE(x, 1.0);
    EXPECT_EQ(CurrentSelList()[0].obj, made);
}

// Outside the Roman script class every byte a key table entry could type must type itself:
// the key table's own entries there were made for another keyboard.
TEST(NotebookModules, ScriptKeyTableTypesEveryByteOutsideRomanScripts) {
    // The key table is a global shared with the other tests, so a copy is kept and put back at the
    // end.
    const auto saved = _keyTable;
    for (const char* code : {"en", "ja", "ru"}) {
        const LanguageTexts texts(code);
        // These three entries are deliberately not the plain ones, so a table left alone can be
        // told from one that was rewritten.
        _keyTable['a'] = CMD_UNDO;
        _keyTable[0xE9] = 0;
        _keyTable[CMD_TAB] = CMD_SELECT_NEXT;
        InitScriptKeyTable();
        if (xHelpScriptClass() == 'r') {
            EXPECT_EQ(_keyTable['a'], CMD_UNDO) << code;
            EXPECT_EQ(_keyTable[0xE9], 0) << code;
        } else {
            EXPECT_EQ(_keyTable['a'], CMD_TYPED_GROUP | 'a') << code;
            EXPECT_EQ(_keyTable[0xE9], CMD_TYPED_GROUP | 0xE9) << code;
        }
        // Control keys below the blank keep their commands.
        EXPECT_EQ(_keyTable[CMD_TAB], CMD_SELECT_NEXT) << code;
    }
    {
        const LanguageTexts english("en");
        EXPECT_EQ(xHelpScriptClass(), 'r');
        const LanguageTexts japanese("ja");
        EXPECT_NE(xHelpScriptClass(), 'r');
    }
    _keyTable = saved;
}

TEST(NotebookModules, EmptyAnswersWaitWhileConclusionsAreDerivedAgain) {
    EXPECT_TRUE(IsEmptyText(""));
    EXPECT_FALSE(IsEmptyText("x"));
    // Set by hand in place of a real recomputation. While it is set, even an empty text is not
    // reported as empty, so that an answer about to be filled in again is not taken for a blank
    // one.
    _reComputeRunning = true;
    EXPECT_FALSE(IsEmptyText(""));
    // The flag is global, so it is put back for the tests that follow.
    _reComputeRunning = false;
}

TEST_F(KeyCommandTest, DeletingABlockOfCellsLeavesPlaceholders) {
    MathObj row = AddStatement("(a,b;c,d)");
    SelRec block;
    // The arguments are first row, first column, end row and end column, with the ends not
    // included. Here 0, 1, 1, 2 is the single cell b.
    block.setBlock(Expr(row), 0, 1, 1, 2);
    SelectObj(block.obj, block.pos);
    const std::string before = DumpRows();
    DoCommand(CMD_DELETE_BACKWARD);
    EXPECT_EQ(DumpObj(Expr(row)), R"((m 2 2 (' "a") (?) (' "c") (' "d")))");
    // The block stays selected after the deletion, because the matrix keeps its size and the
    // position is still valid.
    EXPECT_EQ(CurrentSelList()[0].pos, block.pos);
    DoCommand(CMD_UNDO);
    EXPECT_EQ(DumpRows(), before);
}

TEST_F(KeyCommandTest, DeletingAllRowsOfAColumnRemovesTheColumn) {
    MathObj row = AddStatement("(a,b;c,d)");
    SelRec block;
    // Rows 0 up to 2 and column 1 up to 2, the complete second column. With no row left out, the
    // column itself is removed instead of emptied, and a 2 by 1 matrix remains.
    block.setBlock(Expr(row), 0, 1, 2, 2);
    SelectObj(block.obj, block.pos);
    DoCommand(CMD_DELETE_BACKWARD);
    EXPECT_EQ(DumpObj(Expr(row)), R"((m 2 1 (' "a") (' "c")))");
}

// The tables are not strict inverses. Both C and 0xA2 map to 0x85, and the way back gives C, the
// first match. Likewise key 0xBD gives 0xD8, yet character 0x85 leads back to key 0xBD. A result
// of 0 means that no symbol belongs to the key.
TEST(SymbolChars, TablesMapBothWaysFirstMatchWinning) {
    EXPECT_EQ(SymbolKeyChar(0xEF), 0xBF);
    EXPECT_EQ(SymbolKeyChar(0xBD), 0xD8);
    EXPECT_EQ(SymbolKeyChar(0x20), 0);
    EXPECT_EQ(SymbolCharKey(0xBF), 0xEF);
    EXPECT_EQ(SymbolCharKey(0x85), 0xBD);
    EXPECT_EQ(AltFontChar('\''), '\'');
    EXPECT_EQ(AltFontCharInverse('\''), '\'');
    EXPECT_EQ(AltFontChar('C'), 0x85);
    EXPECT_EQ(AltFontCharInverse(0x85), 'C');
    EXPECT_EQ(AltFontChar(0xA2), 0x85);
}

TEST_F(KeyCommandTest, ManipulationCodesRunTheirCommandsOnTheSelection) {
    const std::pair<CommandCode, const char*> cases[] = {
        {CMD_EXPAND, "(x+1)*(x+2)"}, {CMD_MINI_EXPAND, "2*(a+b)"}, {CMD_COLLECT, "6*x+9"},
        {CMD_FACTOR, "12"},          {CMD_COMMUTE, "a+b"},
    };
    // Rows of earlier cases stay in the notebook, but each new statement goes to the end, so the
    // conclusion is expected as the very last row.
    for (const auto& [code, text] : cases) {
        SCOPED_TRACE(text);
        MathObj row = StatementSelected(text);
        const int32_t rows = SubObjCount(root());
        DoCommand(code);
        // Each makes a conclusion below its statement.
        ASSERT_EQ(SubObjCount(root()), rows + 1);
        EXPECT_EQ(ObjType(GetSubObj(root(), IndexInParent(row) + 1)), OBJ_CONCLUSION);
        // Undo takes the conclusion away again.
        DoCommand(CMD_UNDO);
        // With the conclusion gone, the statement is the last row again.
        EXPECT_EQ(IndexInParent(row) + 1, SubObjCount(root()));
    }
}

TEST_F(KeyCommandTest, IntegrationCodesWorkOnAFactorInsideTheIntegral) {
    // The integrand uses names such as d and cos, so the special symbols are declared before the
    // rows are read.
    for (const SpecialSymbol& symbol : SpecialSymbols()) {
        DeclareSpecialSymbol(root(), symbol.code);
    }
    DeclareVar("x", CLASS_VARIABLE, root());
    RebuildKnowledge(root());
    for (const CommandCode code :
         {CMD_INTEGRATE_BY_PARTS, CMD_INTEGRATE_BY_PARTS_2, CMD_INTEGRATE_BY_SUBSTITUTION}) {
        SCOPED_TRACE(code);
        MathObj row = AddStatement("Integral(x*cos(x^2)*d*x)");
        UnselectAll();
        // The integral's child 0 is the product, and that product's child 0 is the factor x. The
        // commands start from this inner factor and have to find the integral around it.
        SelectObj(GetSubObj(GetSubObj(Expr(row), 0), 0), SEL_WHOLE);
        DoCommand(code);
        EXPECT_TRUE(alerts.entries().empty());
        // The row is the last but for its new conclusion (substitution may declare a name
        // above it).
        ASSERT_EQ(IndexInParent(row) + 2, SubObjCount(root()));
        EXPECT_EQ(ObjType(GetSubObj(root(), IndexInParent(row) + 1)), OBJ_CONCLUSION);
    }
}

TEST_F(KeyCommandTest, SelectMovesFromANumberOrVariableLeaveAConclusionAlone) {
    DeclareVar("x", CLASS_VARIABLE, root());
    DeclareVar("y", CLASS_VARIABLE, root());
    RebuildKnowledge(root());
    MathObj given = AddStatement("y=2+x");
    UnselectAll();
    // Selects the sum 2+x, so that commuting it gives the conclusion y=x+2. The moves below are
    // made inside that row, where child 0 of the sum is x and child 1 is 2.
    SelectObj(GetSubObj(Expr(given), 1), SEL_WHOLE);
    DoCommand(CMD_COMMUTE);
    MathObj conclusion = GetSubObj(root(), IndexInParent(given) + 1);
    ASSERT_EQ(ObjType(conclusion), OBJ_CONCLUSION);
    const std::string before = DumpObj(Expr(conclusion));
    const int32_t rows = SubObjCount(root());
    // From the variable x to the number 2, and from the number out to the sum.
    const std::pair<int32_t, CommandCode> moves[] = {{0, CMD_SELECT_NEXT}, {1, CMD_SELECT_OUT}};
    for (const auto& [child, code] : moves) {
        SCOPED_TRACE(code);
        UnselectAll();
        SelectObj(GetSubObj(GetSubObj(Expr(conclusion), 1), child), SEL_WHOLE);
        DoCommand(code);
        EXPECT_EQ(ObjType(conclusion), OBJ_CONCLUSION);
        EXPECT_EQ(SubObjCount(root()), rows);
        EXPECT_EQ(DumpObj(Expr(conclusion)), before);
        // Asserted first, because the next line asks for the row of this object.
        ASSERT_NE(CurrentSelList()[0].obj, nullptr);
        EXPECT_EQ(RowOf(CurrentSelList()[0].obj), conclusion);
    }
}

TEST_F(KeyCommandTest, AnEngineCommandWithNothingSelectedIsReported) {
    AddStatement("x^2-1");
    UnselectAll();
    // Hands the manipulation straight to the engine wrapper instead of sending a command code. The
    // wrapper itself has to notice that nothing is selected and raise the alert.
    DoEngineCommand(ManipFactorNicely);
    EXPECT_TRUE(AlertShown(CantManipNonSelError));
}

} // namespace
} // namespace qv
