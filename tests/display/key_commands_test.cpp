// Typed keys and command codes build and edit expressions and rows: each case is a key
// sequence and the S-expression dump it must leave.

#include <cctype>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "app/error_codes.h"
#include "display/command_codes.h"
#include "display/dispatch.h"
#include "display/insert_structure.h"
#include "display/symbol_chars.h"
#include "math/declarations.h"
#include "math/factor.h"
#include "math/knowledge.h"
#include "math/numbers.h"
#include "math/statement.h"
#include "math/store.h"
#include "math/theory.h"
#include "math/type_chars.h"
#include "notebook/edit_modes.h"
#include "notebook/modules.h"
#include "notebook/notebook.h"
#include "notebook/selection.h"
#include "notebook/text_edit.h"
#include "notebook/undo.h"
#include "support/bell_count.h"
#include "support/expr_text.h"
#include "support/key_session.h"
#include "support/math_dump.h"
#include "support/notebook_fixture.h"
#include "x11/key_codes.h"

namespace qv {
namespace {

using test::DumpFirstSelection;
using test::DumpLastExpr;
using test::DumpObj;
using test::DumpRows;
using test::SendCodes;
using test::TypeKeys;

class KeyCommandTest : public test::NotebookFixture {
protected:
    // A statement row holding `text`, its expression selected with `position`.
    MathObj StatementSelected(std::string_view text, SelPos position = SEL_WHOLE) {
        MathObj row = AddStatement(text);
        UnselectAll();
        SelectObj(Expr(row), position);
        return row;
    }

    [[nodiscard]] bool AlertShown(int32_t code) const {
        for (const auto& e : alerts.entries()) {
            if (e.text.find(test::CodeText(code)) != std::string::npos) {
                return true;
            }
        }
        return false;
    }

    test::BellCount bell;
    test::DeclineDeclarations noDeclarations;
};

std::string Settled() {
    return test::DumpSettled(_curTheoryRoot);
}

struct TypingCase {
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
    {"a space splits a name", "ab", R"((' "ab"))"},
    {"minus on a placeholder negates", "-5", R"((- (n "5")))"},
    {"minus after a term subtracts", "a-b", R"((+ (' "a") (- (' "b"))))"},
    {"a point on a placeholder starts a number", ".5", R"((n "0.5"))"},
    {"parentheses then a closing bracket", "(a+b)*c", R"((* (( (+ (' "a") (' "b"))) (' "c")))"},
    {"apostrophe then a letter gives its symbol", "'a", "(' \"\\x8C\")"},
    {"a semicolon makes a column", "a;b", R"((m 2 1 (' "a") (' "b")))"},
    {"a comma makes a row", "a,b,c", R"((m 1 3 (' "a") (' "b") (' "c")))"},
    {"factorial after a name", "n!", R"((! (' "n")))"},
};

class TypingTest : public KeyCommandTest, public ::testing::WithParamInterface<TypingCase> {};

TEST_P(TypingTest, BuildsTheExpectedTree) {
    TypeKeys(GetParam().keys);
    EXPECT_EQ(DumpLastExpr(), GetParam().expected) << GetParam().keys;
}

INSTANTIATE_TEST_SUITE_P(Keys, TypingTest, ::testing::ValuesIn(TYPING_CASES),
                         [](const ::testing::TestParamInfo<TypingCase>& param) {
                             std::string name;
                             for (const char c : std::string(param.param.name)) {
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             }
                             return name;
                         });

TEST_F(KeyCommandTest, PowerAtTheCaretAfterTheLastFactorStaysInTheProduct) {
    MathObj row = AddStatement("a*b");
    MathObj b = GetSubObj(Expr(row), 1);
    SelectObj(b, TextCaret(1));
    TypeKeys("^");
    EXPECT_EQ(DumpObj(Expr(row)), R"((* (' "a") (^ (' "b") (?))))");
    EXPECT_EQ(DumpFirstSelection(), "(?) @-1");
}

TEST_F(KeyCommandTest, SemicolonInTheLastMatrixRowAddsARow) {
    MathObj row = AddStatement("(a,b;c,d)");
    MathObj d = GetSubObj(Expr(row), 3);
    SelectObj(d, SEL_WHOLE);
    TypeKeys(";");
    EXPECT_EQ(DumpObj(Expr(row)), R"((m 3 2 (' "a") (' "b") (' "c") (' "d") (?) (?)))");
    EXPECT_EQ(_curSelList[0].obj, GetSubObj(Expr(row), 4));
}

TEST_F(KeyCommandTest, SemicolonInAnEarlierRowMovesToTheNextRow) {
    MathObj row = AddStatement("(a,b;c,d)");
    SelectObj(GetSubObj(Expr(row), 1), SEL_WHOLE);
    TypeKeys(";");
    EXPECT_EQ(DumpObj(Expr(row)), R"((m 2 2 (' "a") (' "b") (' "c") (' "d")))");
    EXPECT_EQ(_curSelList[0].obj, GetSubObj(Expr(row), 2));
}

TEST_F(KeyCommandTest, CommaInTheLastColumnAddsAColumn) {
    MathObj row = AddStatement("(a,b;c,d)");
    SelectObj(GetSubObj(Expr(row), 1), SEL_WHOLE);
    TypeKeys(",");
    EXPECT_EQ(DumpObj(Expr(row)), R"((m 2 3 (' "a") (' "b") (?) (' "c") (' "d") (?)))");
    EXPECT_EQ(_curSelList[0].obj, GetSubObj(Expr(row), 2));
}

TEST_F(KeyCommandTest, ColonGrowsAnIntegralToThreeSlotsThenWraps) {
    MathObj row = AddStatement("x");
    MathObj x = Expr(row);
    SelectObj(x, SEL_WHOLE);
    TypeKeys("$");
    EXPECT_EQ(DumpObj(Expr(row)), R"((j (' "x")))");
    UnselectAll();
    SelectObj(GetSubObj(Expr(row), 0), SEL_WHOLE);
    TypeKeys(":");
    EXPECT_EQ(DumpObj(Expr(row)), R"((j (' "x") (?)))");
    TypeKeys(":");
    EXPECT_EQ(DumpObj(Expr(row)), R"((j (' "x") (?) (?)))");
    TypeKeys(":");
    EXPECT_EQ(DumpObj(Expr(row)), R"((j (' "x") (?) (?)))");
    EXPECT_EQ(_curSelList[0].obj, GetSubObj(Expr(row), 0));
}

TEST_F(KeyCommandTest, TabGoesToTheNextPlaceholderOfTheRow) {
    MathObj row = AddStatement("?+a+?");
    SelectObj(GetSubObj(Expr(row), 0), SEL_WHOLE);
    SendCodes({CMD_TAB});
    EXPECT_EQ(_curSelList[0].obj, GetSubObj(Expr(row), 2));
    SendCodes({CMD_TAB});
    EXPECT_EQ(_curSelList[0].obj, GetSubObj(Expr(row), 0));
}

TEST_F(KeyCommandTest, DeletingTheMantissaKeepsTheExponentReadable) {
    TypeKeys("1e5");
    MathObj number = Expr(GetSubObj(root(), SubObjCount(root()) - 1));
    UnselectAll();
    SelectObj(number, (0 << SEL_RANGE_SHIFT) | 1);
    SendCodes({CMD_DELETE_BACKWARD});
    EXPECT_EQ(DumpLastExpr(), R"((n "1\x905"))");
}

TEST_F(KeyCommandTest, BackspaceAtTheStartOfANameSelectsItWhole) {
    MathObj row = AddStatement("abc");
    SelectObj(Expr(row), TextCaret(0));
    SendCodes({CMD_DELETE_BACKWARD});
    EXPECT_EQ(DumpObj(Expr(row)), R"((' "abc"))");
    EXPECT_EQ(DumpFirstSelection(), R"((' "abc") @-1)");
}

TEST_F(KeyCommandTest, KeyOnAVariableWhoseDeclarationIsNoPlainName) {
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
    const std::string name(31, 'a');
    TypeKeys(name);
    EXPECT_FALSE(AlertShown(NameTooLongError));
    TypeKeys("b");
    EXPECT_TRUE(AlertShown(NameTooLongError));
    EXPECT_EQ(DumpLastExpr(), "(' \"" + name + "\")");
    EXPECT_EQ(_curSelList[0].pos, SEL_WHOLE);
}

TEST_F(KeyCommandTest, TemplateOnAPlaceholderSelectsThatPlaceholder) {
    MathObj row = StatementSelected("?");
    SendCodes({CMD_SQUARE_ROOT});
    EXPECT_EQ(DumpObj(Expr(row)), "(% (?))");
    EXPECT_EQ(_curSelList[0].obj, GetSubObj(Expr(row), 0));
}

TEST_F(KeyCommandTest, TemplateAroundASelectionSelectsItsEmptySlot) {
    MathObj row = StatementSelected("a+b");
    SendCodes({CMD_QUOTIENT});
    EXPECT_EQ(DumpObj(Expr(row)), R"((/ (+ (' "a") (' "b")) (?)))");
    EXPECT_EQ(_curSelList[0].obj, GetSubObj(Expr(row), 1));
}

TEST_F(KeyCommandTest, MatrixTemplateOnAPlaceholderSelectsItInTheFirstCell) {
    MathObj row = StatementSelected("?");
    SendCodes({0x5222});
    EXPECT_EQ(DumpObj(Expr(row)), "(m 2 2 (?) (?) (?) (?))");
    EXPECT_EQ(_curSelList[0].obj, GetSubObj(Expr(row), 0));
}

TEST_F(KeyCommandTest, LimitTemplatesStoreTheirDirection) {
    MathObj row = StatementSelected("?");
    SendCodes({CMD_LIMIT});
    EXPECT_EQ(DumpObj(Expr(row)), R"((l " " (?) (?) (?)))");
    TypeKeys("x");
    UnselectAll();
    AddStatement("Limit");
    MathObj last = GetSubObj(root(), SubObjCount(root()) - 1);
    SelectObj(Expr(last), TextCaret(5));
    TypeKeys("(");
    EXPECT_EQ(DumpObj(Expr(last)), "(l \"\\x00\" (( (?)) (?) (?))");
}

TEST_F(KeyCommandTest, ALetterWithNothingSelectedStartsAStatementAfterTheLastRow) {
    AddStatement("y=1");
    UnselectAll();
    TypeKeys("x");
    EXPECT_EQ(DumpRows(), R"((A 0 (= (' "y") (i 1))) (A 0 (' "x")))");
    EXPECT_EQ(DumpFirstSelection(), R"((' "x") @65537)");
}

TEST_F(KeyCommandTest, WithNewCommentsOnReturnALetterRingsAndChangesNothing) {
    AddStatement("y=1");
    UnselectAll();
    notebook->settings.returnKeyCommand = KEY_COMMAND_NEW_COMMENT;
    const std::string before = DumpRows();
    TypeKeys("x");
    EXPECT_EQ(DumpRows(), before);
    EXPECT_EQ(bell.rings, 1);
}

TEST_F(KeyCommandTest, CodesWithNothingSelectedThatNeedASelectionDoNothing) {
    AddStatement("y=1");
    for (const CommandCode code :
         {CMD_COPY, CMD_CUT, CMD_CLEAR, CMD_DELETE_BACKWARD, CMD_INDENT, CMD_OUTDENT}) {
        UnselectAll();
        const std::string before = DumpRows();
        DoCommand(code);
        EXPECT_EQ(DumpRows(), before) << code;
    }
}

TEST_F(KeyCommandTest, CutDeletesNothingWithoutAClipboard) {
    MathObj row = StatementSelected("a+b");
    DoCommand(CMD_CUT);
    EXPECT_EQ(DumpObj(Expr(row)), R"((+ (' "a") (' "b")))");
    EXPECT_EQ(bell.rings, 1);
    DoCommand(CMD_CLEAR);
    EXPECT_EQ(DumpObj(Expr(row)), "(?)");
}

// A menu code and the key it stands for leave the same tree and selection.
TEST_F(KeyCommandTest, MenuOperatorCodesActAsTheirTypedCharacters) {
    std::vector<std::pair<CommandCode, int32_t>> pairs{{CMD_FENCE, '('}};
    for (CommandCode code = 0x4721; code <= 0x473E; ++code) {
        pairs.emplace_back(code, code & 0xFF);
    }
    for (const auto& [code, typed] : pairs) {
        std::string results[2];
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
    Blk(root()).flags |= OBJ_LAID_OUT;
    TypeKeys("a");
    for (MathObj row : rows) {
        EXPECT_EQ(DumpObj(Expr(row)), R"((' "a"))");
    }
    EXPECT_EQ(_undoCount, 0);
    EXPECT_EQ(Blk(root()).flags & OBJ_LAID_OUT, 0);
    const std::string after = DumpRows();
    DoCommand(CMD_UNDO);
    EXPECT_EQ(DumpRows(), after);
}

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
    TypeKeys("x+2");
    const std::string before = Settled();
    TypeKeys("*");
    const std::string after = Settled();
    DoCommand(CMD_UNDO);
    EXPECT_EQ(Settled(), before);
    DoCommand(CMD_UNDO);
    EXPECT_EQ(Settled(), after);
}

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
    DoCommand(CMD_DELETE_BACKWARD);
    EXPECT_TRUE(AlertShown(BadMultiDeleteError));
    EXPECT_EQ(DumpObj(Expr(row)), "(+ (?) (?))");
}

TEST_F(KeyCommandTest, DeletingASelectedRowTakesItsGroupAndSelectsTheRowBefore) {
    MathObj first = AddStatement("a");
    MathObj second = AddStatement("b");
    MathObj child = AddStatement("c");
    Blk(child).indent = 1;
    SelectObj(second, SEL_WHOLE);
    DoCommand(CMD_DELETE_BACKWARD);
    EXPECT_EQ(DumpRows(), R"((A 0 (' "a")))");
    EXPECT_EQ(_curSelList[0].obj, first);
    DoCommand(CMD_UNDO);
    EXPECT_EQ(Settled(), "(M 0 (A 0 (name a)) (A 0 (name b)) (A 1 (name c)))");
}

TEST_F(KeyCommandTest, TypingOnASelectedStatementStartsTheNextOne) {
    MathObj row = AddStatement("a");
    SelectObj(row, SEL_WHOLE);
    TypeKeys("b");
    EXPECT_EQ(DumpRows(), R"((A 0 (' "a")) (A 0 (' "b")))");
}

TEST_F(KeyCommandTest, UndoWithNoNotebookAndQuitWithoutOneDoNotCrash) {
    ClearCurrentNotebook();
    DoCommand(CMD_UNDO);
    TypeKeys("x");
    notebook->makeCurrent();
    EXPECT_EQ(DumpRows(), "");
}

TEST_F(KeyCommandTest, IdleWorkWaitsWhileACommandRuns) {
    MathObj row = AddStatement("a");
    notebook->reComputeQueue.push_back(row);
    {
        const CommandRunning running;
        EXPECT_FALSE(notebook->idle());
        EXPECT_EQ(notebook->reComputeQueue.size(), 1U);
    }
    notebook->reComputeQueue.clear();
}

// Undo finds its places by parent and index whatever the parent's value: a parent that
// reads as zero, such as -0, is a place like any other.
TEST_F(KeyCommandTest, UndoRestoresAnEditUnderAParentThatIsZero) {
    MathObj row = AddStatement("-?");
    SelectObj(GetSubObj(Expr(row), 0), SEL_WHOLE);
    RebuildKnowledge(root());
    const std::string before = Settled();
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
    SelectObj(GetSubObj(matrix, 2), SEL_WHOLE);
    SelectObj(GetSubObj(matrix, 3), SEL_WHOLE);
    RebuildKnowledge(root());
    const std::string before = Settled();
    DoCommand(CMD_DELETE_BACKWARD);
    EXPECT_EQ(Settled(), "(M 0 (A 0 (m 1x3 (# 1) (# 2) (?))))");
    DoCommand(CMD_UNDO);
    EXPECT_EQ(Settled(), before);
}

// The knowledge rebuild that follows an undo takes typed parentheses away; the entries
// recorded inside them must still find their place when the next Undo redoes the key.
TEST_F(KeyCommandTest, RedoOfAKeyTypedInsideParentheses) {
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
    SelectObj(Expr(first), SEL_WHOLE);
    SelectObj(Expr(bad), SEL_WHOLE);
    SelectObj(Expr(last), SEL_WHOLE);
    TypeKeys("a");
    EXPECT_TRUE(AlertShown(BadVarDefError));
    EXPECT_EQ(DumpObj(Expr(first)), R"((' "a"))");
    EXPECT_EQ(DumpObj(Expr(last)), "(?)");
    DoCommand(CMD_UNDO);
    EXPECT_EQ(DumpObj(Expr(first)), "(?)");
}

TEST_F(KeyCommandTest, ReturnInAViewSendsTheNotebooksKeyCommand) {
    MathObj row = AddStatement("a");
    SelectObj(row, SEL_WHOLE);
    notebook->keyDown(KEY_RETURN);
    EXPECT_EQ(DumpRows(), R"((A 0 (' "a")) (A 0 (?)))");
    notebook->settings.returnKeyCommand = CMD_SELECT_EVERYTHING;
    notebook->keyDown(KEY_RETURN);
    EXPECT_EQ(SelectionCount(), 2);
}

TEST_F(KeyCommandTest, RandomRealsComeFromTheStirredPool) {
    for (int32_t i = 0; i < 16; ++i) {
        MixRandomPool(static_cast<uint8_t>(17 * i));
    }
    MathObj row = StatementSelected("?");
    DoCommand(CMD_RANDOM_REAL);
    MathObj made = Expr(row);
    ASSERT_TRUE(ObjType(made) == OBJ_REAL || ObjType(made) == OBJ_INT) << DumpObj(made);
    const double x = ObjToReal(made);
    EXPECT_GE(x, 0.0);
    EXPECT_LE(x, 1.0);
    EXPECT_EQ(_curSelList[0].obj, made);
}

TEST(NotebookModules, EmptyAnswersWaitWhileConclusionsAreDerivedAgain) {
    EXPECT_TRUE(IsEmptyText(""));
    EXPECT_FALSE(IsEmptyText("x"));
    _reComputeRunning = true;
    EXPECT_FALSE(IsEmptyText(""));
    _reComputeRunning = false;
}

TEST_F(KeyCommandTest, DeletingABlockOfCellsLeavesPlaceholders) {
    MathObj row = AddStatement("(a,b;c,d)");
    SelRec block;
    block.setBlock(Expr(row), 0, 1, 1, 2);
    SelectObj(block.obj, block.pos);
    const std::string before = DumpRows();
    DoCommand(CMD_DELETE_BACKWARD);
    EXPECT_EQ(DumpObj(Expr(row)), R"((m 2 2 (' "a") (?) (' "c") (' "d")))");
    EXPECT_EQ(_curSelList[0].pos, block.pos);
    DoCommand(CMD_UNDO);
    EXPECT_EQ(DumpRows(), before);
}

TEST_F(KeyCommandTest, DeletingAllRowsOfAColumnRemovesTheColumn) {
    MathObj row = AddStatement("(a,b;c,d)");
    SelRec block;
    block.setBlock(Expr(row), 0, 1, 2, 2);
    SelectObj(block.obj, block.pos);
    DoCommand(CMD_DELETE_BACKWARD);
    EXPECT_EQ(DumpObj(Expr(row)), R"((m 2 1 (' "a") (' "c")))");
}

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
        {CMD_EXPAND, "(x+1)*(x+2)"},
        {CMD_MINI_EXPAND, "2*(a+b)"},
        {CMD_COLLECT, "6*x+9"},
        {CMD_FACTOR, "12"},
    };
    for (const auto& [code, text] : cases) {
        SCOPED_TRACE(text);
        MathObj row = StatementSelected(text);
        const int32_t rows = SubObjCount(root());
        DoCommand(code);
        // Each makes a conclusion below its statement.
        ASSERT_EQ(SubObjCount(root()), rows + 1);
        EXPECT_EQ(ObjType(GetSubObj(root(), IndexInParent(row) + 1)), OBJ_CONCLUSION);
    }
}

TEST_F(KeyCommandTest, AnEngineCommandWithNothingSelectedIsReported) {
    AddStatement("x^2-1");
    UnselectAll();
    DoEngineCommand(ManipFactorNicely);
    EXPECT_TRUE(AlertShown(CantManipNonSelError));
}

} // namespace
} // namespace qv
