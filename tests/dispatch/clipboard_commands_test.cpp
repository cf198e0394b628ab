#include "dispatch/clipboard_commands.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "base/command_codes.h"
#include "base/error_codes.h"
#include "dispatch/dispatch.h"
#include "dispatch/paste_commands.h"
#include "math/conclusions.h"
#include "math/knowledge.h"
#include "math/statement.h"
#include "math/store.h"
#include "math/theory.h"
#include "math/type_chars.h"
#include "math/type_table.h"
#include "math/types.h"
#include "notebook/comment_rows.h"
#include "notebook/file_reader.h"
#include "notebook/notebook.h"
#include "notebook/selection.h"
#include "notebook/undo.h"
#include "support/bell_count.h"
#include "support/compiled_texts.h"
#include "support/escape_held.h"
#include "support/expr_text.h"
#include "support/math_dump.h"
#include "support/notebook_fixture.h"
#include "support/stub_clipboard.h"
#include "support/thrown_code.h"
#include "x11/clip_incr.h"

namespace qv {
namespace {

class ClipboardCommandsBase : public test::NotebookFixture {
protected:
    [[nodiscard]] bool AlertShown(int32_t code) const {
        for (const auto& e : alerts.entries()) {
            if (e.text.find(test::CodeText(code)) != std::string::npos) {
                return true;
            }
        }
        return false;
    }
    // The statement rows as text; declarations the commands add are left out.
    [[nodiscard]] std::vector<std::string> Statements() const {
        std::vector<std::string> texts;
        for (int32_t i = FirstProp(root()); i < SubObjCount(root()); ++i) {
            if (ObjType(GetSubObj(root(), i)) == OBJ_STATEMENT) {
                texts.push_back(test::WriteExpr(Expr(GetSubObj(root(), i))));
            }
        }
        return texts;
    }

    // A row a=1 and a conclusion a=1 drawn from it, both selected.
    std::pair<MathObj, MathObj> AddSelectedConclusionWithSource() {
        MathObj source = AddStatement("a=1");
        MathObj conclusion = AddStatement("a=1");
        txconc(conclusion, source);
        (void)ContingIndex(conclusion, source);
        UnselectAll();
        SelectObj(source, SEL_WHOLE);
        SelectObj(conclusion, SEL_WHOLE);
        return {source, conclusion};
    }

    test::StubClipboard clipboard;
    test::BellCount bell;
};

class ClipboardCommands : public ClipboardCommandsBase {};

TEST_F(ClipboardCommands, APartIsCopiedAsTextAndExpressionCode) {
    MathObj row = AddStatement("x+1=y");
    UnselectAll();
    SelectObj(GetSubObj(Expr(row), 0), SEL_WHOLE);
    DoCommand(CMD_COPY);
    EXPECT_EQ(clipboard.text, "x+1");
    ASSERT_TRUE(clipboard.exprCode.has_value());
    EXPECT_EQ(clipboard.exprCode->rfind("]|Expr|[", 0), 0U) << *clipboard.exprCode;
    EXPECT_EQ(clipboard.closes, 1);
}

TEST_F(ClipboardCommands, TwoPartsAreCopiedAsAListWithoutExpressionCode) {
    MathObj row = AddStatement("a+b");
    UnselectAll();
    SelectObj(GetSubObj(Expr(row), 0), SEL_WHOLE);
    SelectObj(GetSubObj(Expr(row), 1), SEL_WHOLE);
    DoCommand(CMD_COPY);
    EXPECT_EQ(clipboard.text, "(a,b)");
    EXPECT_FALSE(clipboard.exprCode.has_value());
}

TEST_F(ClipboardCommands, CopyAsExpressionOfTwoPartsIsRefusedAndLeavesTheClipboard) {
    MathObj row = AddStatement("a+b");
    clipboard.text = "before";
    UnselectAll();
    SelectObj(GetSubObj(Expr(row), 0), SEL_WHOLE);
    SelectObj(GetSubObj(Expr(row), 1), SEL_WHOLE);
    EXPECT_EQ(test::ThrownCode([] { CopyAsExprCode(); }), MultiCopyError);
    EXPECT_EQ(clipboard.writes, 0);
    EXPECT_EQ(clipboard.text, "before");
}

TEST_F(ClipboardCommands, ALockedNotebookRefusesEveryCopyBeforeTheClipboard) {
    MathObj row = AddStatement("a+b");
    UnselectAll();
    SelectObj(row, SEL_WHOLE);
    notebook->locked = true;
    EXPECT_EQ(test::ThrownCode([] { (void)CopyToClipboard(); }), PasswordLockedError);
    EXPECT_EQ(test::ThrownCode([] { CopyAsExprCode(); }), PasswordLockedError);
    EXPECT_EQ(test::ThrownCode([] { CopyAsPicture(); }), PasswordLockedError);
    EXPECT_EQ(clipboard.writes, 0);
    notebook->locked = false;
}

TEST_F(ClipboardCommands, ACopiedConclusionKeepsItsCopiedSource) {
    const auto [source, conclusion] = AddSelectedConclusionWithSource();
    const OwnedObj both(CopySelectionObject());
    ASSERT_NE(both, nullptr);
    const int32_t first = FirstProp(both.get());
    ASSERT_EQ(SubObjCount(both.get()) - first, 2);
    MathObj copiedConclusion = GetSubObj(both.get(), first + 1);
    ASSERT_EQ(ObjType(copiedConclusion), OBJ_CONCLUSION);
    ObjHandle* list = ContingListOf(copiedConclusion);
    ASSERT_EQ(ContingCount(list), 1);
    EXPECT_EQ(ContingItem(list, 0), GetSubObj(both.get(), first));

    UnselectAll();
    SelectObj(conclusion, SEL_WHOLE);
    const OwnedObj alone(CopySelectionObject());
    EXPECT_EQ(ObjType(GetSubObj(alone.get(), FirstProp(alone.get()))), OBJ_STATEMENT);
    // The copied rows are written as notebook records, which the paste of rows reads; the
    // text other programs read is each row's expression as typed, never the records.
    UnselectAll();
    SelectObj(source, SEL_WHOLE);
    SelectObj(conclusion, SEL_WHOLE);
    DoCommand(CMD_COPY);
    ASSERT_TRUE(clipboard.rows.has_value());
    EXPECT_EQ(clipboard.rows->rfind("~", 0), 0U) << *clipboard.rows;
    EXPECT_NE(clipboard.rows->find("~c"), std::string::npos) << *clipboard.rows;
    EXPECT_EQ(clipboard.text, "a=1\na=1\n");
    ZeroContings(conclusion);
}

TEST_F(ClipboardCommands, CutCopiesThenDeletesAndUndoBringsTheRowBack) {
    AddStatement("a=1");
    MathObj row = AddStatement("b=2");
    UnselectAll();
    SelectObj(row, SEL_WHOLE);
    DoCommand(CMD_CUT);
    EXPECT_TRUE(clipboard.text.has_value());
    EXPECT_EQ(Statements(), (std::vector<std::string>{"a=1"}));
    DoCommand(CMD_UNDO);
    EXPECT_EQ(Statements(), (std::vector<std::string>{"a=1", "b=2"}));
}

TEST_F(ClipboardCommands, NothingSelectedCopiesNothing) {
    AddStatement("a=1");
    UnselectAll();
    EXPECT_FALSE(CopyToClipboard());
    EXPECT_EQ(clipboard.writes, 0);
}

} // namespace
} // namespace qv

namespace qv {
namespace {

class PasteCommand : public ClipboardCommandsBase {};

TEST_F(PasteCommand, ALockRecordInPastedTextNeitherLocksTheNotebookNorOutlivesTheText) {
    // Found by fuzzing: the lock's decoder kept reading the first paste's text after it was
    // gone, and the next paste's unlocking record went back to that text.
    MathObj first = AddStatement("?");
    for (const char* text : {"~k7\n0 ~Aa(=2)\n", "~k0\n0 ~&(a=1)~p0\n"}) {
        UnselectAll();
        SelectObj(first, SEL_WHOLE);
        clipboard.text = std::string(text);
        DoCommand(CMD_PASTE);
        EXPECT_FALSE(CurrentNotebook()->locked) << text;
        EXPECT_EQ(CurrentNotebook()->lockKey, 0) << text;
    }
}

TEST_F(PasteCommand, CopiedRowsComeBackWithTheirDependency) {
    const MathObj conclusion = AddSelectedConclusionWithSource().second;
    DoCommand(CMD_COPY);
    ASSERT_TRUE(clipboard.text.has_value());
    UnselectAll();
    DoCommand(CMD_PASTE);
    // The copies follow the rows; the names' declarations may have been added meanwhile.
    std::vector<MathObj> rows;
    for (int32_t i = FirstProp(root()); i < SubObjCount(root()); ++i) {
        if (ObjType(GetSubObj(root(), i)) != OBJ_DECLARATION) {
            rows.push_back(GetSubObj(root(), i));
        }
    }
    ASSERT_EQ(rows.size(), 4U) << *clipboard.text;
    ASSERT_EQ(ObjType(rows[2]), OBJ_STATEMENT);
    ASSERT_EQ(ObjType(rows[3]), OBJ_CONCLUSION);
    ObjHandle* list = ContingListOf(rows[3]);
    ASSERT_EQ(ContingCount(list), 1);
    EXPECT_EQ(ContingItem(list, 0), rows[2]);
    DoCommand(CMD_UNDO);
    EXPECT_EQ(Statements(), (std::vector<std::string>{"a=1"}));
    ZeroContings(conclusion);
}

// Undo takes pasted rows away together and Redo brings them back as they were pasted: a
// pasted conclusion drawn from a pasted row went and came back with it, and is still drawn
// from it.
TEST_F(PasteCommand, RedoGivesBackAPastedConclusionDrawnFromItsPastedSource) {
    const MathObj conclusion = AddSelectedConclusionWithSource().second;
    RebuildKnowledgeFully(root());
    DoCommand(CMD_COPY);
    UnselectAll();
    DoCommand(CMD_PASTE);
    const int32_t count = SubObjCount(root());
    const MathObj source = GetSubObj(root(), count - 2);
    const MathObj pastedConclusion = GetSubObj(root(), count - 1);
    ASSERT_NE(pastedConclusion, conclusion);
    ASSERT_EQ(ObjType(pastedConclusion), OBJ_CONCLUSION);
    const bool outOfDate = IsOutOfDate(pastedConclusion);
    const std::string pasted = test::DumpObj(root());
    DoCommand(CMD_UNDO);
    ASSERT_EQ(SubObjCount(root()), count - 2);
    DoCommand(CMD_UNDO);
    EXPECT_EQ(test::DumpObj(root()), pasted);
    ASSERT_EQ(GetSubObj(root(), count - 1), pastedConclusion);
    ASSERT_EQ(ObjType(pastedConclusion), OBJ_CONCLUSION);
    EXPECT_EQ(IsOutOfDate(pastedConclusion), outOfDate);
    ObjHandle* list = ContingListOf(pastedConclusion);
    ASSERT_EQ(ContingCount(list), 1);
    EXPECT_EQ(ContingItem(list, 0), source);
    ZeroContings(conclusion);
}

TEST_F(PasteCommand, MathTextBecomesAStatementOrReplacesThePart) {
    clipboard.text = "x^2+1";
    UnselectAll();
    DoCommand(CMD_PASTE);
    EXPECT_EQ(Statements(), (std::vector<std::string>{"x^2+1"}));
    MathObj row = GetSubObj(root(), SubObjCount(root()) - 1);
    UnselectAll();
    SelectObj(GetSubObj(Expr(row), 1), SEL_WHOLE);
    clipboard.text = "y+2";
    DoCommand(CMD_PASTE);
    // Typed over the selected term, the keys extend the sum.
    EXPECT_EQ(Statements(), (std::vector<std::string>{"x^2+y+2"}));
    DoCommand(CMD_UNDO);
    EXPECT_EQ(Statements(), (std::vector<std::string>{"x^2+1"}));
}

TEST_F(PasteCommand, ProseAndExpressionCodeBecomeCommentRows) {
    AddStatement("a=1");
    UnselectAll();
    clipboard.text = "a few words\nover two lines";
    DoCommand(CMD_PASTE);
    MathObj last = GetSubObj(root(), SubObjCount(root()) - 1);
    ASSERT_EQ(ObjType(last), OBJ_COMMENT);
    EXPECT_EQ(CommentFirstLine(last), "a few words over two lines");

    clipboard.text.reset();
    MathObj source = AddStatement("b+1");
    UnselectAll();
    SelectObj(Expr(source), SEL_WHOLE);
    DoCommand(CMD_COPY_AS_EXPRESSION);
    ASSERT_TRUE(clipboard.exprCode.has_value());
    UnselectAll();
    const int32_t before = SubObjCount(root());
    DoCommand(CMD_PASTE);
    ASSERT_EQ(SubObjCount(root()), before + 1);
    EXPECT_EQ(ObjType(GetSubObj(root(), before)), OBJ_COMMENT);
    EXPECT_EQ(CommentFirstLine(GetSubObj(root(), before)), "b + 1");
}

// More rows than a notebook holds: refused with that reason before any row is read, so the
// user neither waits for the whole text nor is told of a sum with too many terms.
TEST_F(PasteCommand, RowsPastWhatTheNotebookHoldsAreRefusedBeforeAnyIsRead) {
    AddStatement("a=1");
    std::string text;
    for (int32_t i = 0; i < 100'000; ++i) {
        text += "~A(" + std::to_string(i % 10) + "=1)~p0\n0 ";
    }
    clipboard.text = text;
    UnselectAll();
    const int32_t before = SubObjCount(root());
    _readCounts = NotebookReadCounts{};
    DoCommand(CMD_PASTE);
    EXPECT_EQ(SubObjCount(root()), before);
    EXPECT_EQ(_readCounts.records, 0);
    EXPECT_TRUE(AlertShown(BadAddRowColError));
    EXPECT_FALSE(AlertShown(SummationTooLargeError));
    // An expression code marker never closed, after one row, hides none of the rows after it.
    clipboard.text = "~A(0=1)~p0\n0 ]|Expr|[" + text;
    _readCounts = NotebookReadCounts{};
    const size_t shown = alerts.entries().size();
    DoCommand(CMD_PASTE);
    EXPECT_EQ(SubObjCount(root()), before);
    EXPECT_EQ(_readCounts.records, 0);
    ASSERT_EQ(alerts.entries().size(), shown + 1);
    EXPECT_NE(alerts.entries().back().text.find(test::CodeText(BadAddRowColError)),
              std::string::npos);
    // Nor does code typed between two rows: the reader reads the rows between its marker and
    // its end, so they are counted too.
    std::string typedCode;
    for (int32_t i = 0; i < 100'000; ++i) {
        typedCode += "~A(k=1)~p0\n0 ";
        typedCode += i == 0 ? "]|Expr|[" : (i == 100'000 - 2 ? "]|[" : "");
    }
    clipboard.text = typedCode;
    _readCounts = NotebookReadCounts{};
    DoCommand(CMD_PASTE);
    EXPECT_EQ(SubObjCount(root()), before);
    EXPECT_EQ(_readCounts.records, 0);
    ASSERT_EQ(alerts.entries().size(), shown + 2);
    EXPECT_NE(alerts.entries().back().text.find(test::CodeText(BadAddRowColError)),
              std::string::npos);
    // What fits is pasted as ever.
    clipboard.text = "~A(1=1)~p0\n0 ~A(2=1)~p0\n0 ";
    DoCommand(CMD_PASTE);
    EXPECT_EQ(Statements(), (std::vector<std::string>{"a=1", "1=1", "2=1"}));
}

// Escape stops a long paste of rows part way, early (a few rows) or late (many more rows than
// the undo record has entries); the rows read by then go with one Undo, which leaves the
// notebook row for row as it was, and Redo brings them back.
TEST_F(PasteCommand, EscapeStopsALongRowPasteAndUndoTakesBackWhatCame) {
    AddStatement("a=1");
    std::string text;
    for (int32_t i = 0; i < 20'000; ++i) {
        text += "~A(" + std::to_string(i % 10) + "=1)~p0\n0 ";
    }
    clipboard.text = text;
    // The notebook as it is after opening, its names declared.
    RebuildKnowledgeFully(root());
    const std::string notebook = test::DumpObj(root());
    for (const int32_t at : {2'000, 60'000}) {
        SCOPED_TRACE(at);
        UnselectAll();
        const int32_t before = SubObjCount(root());
        {
            test::EscapeOnPoll escape;
            const ScopedSeam<KeyEventSource> keys(escape);
            escape.armAtPoll(at);
            DoCommand(CMD_PASTE);
            EXPECT_EQ(escape.polls, escape.escapeAt);
        }
        const int32_t added = SubObjCount(root()) - before;
        EXPECT_GT(added, 0);
        EXPECT_LT(added, 20'000);
        DoCommand(CMD_UNDO);
        EXPECT_EQ(SubObjCount(root()), before);
        EXPECT_EQ(test::DumpObj(root()), notebook);
        DoCommand(CMD_UNDO);
        EXPECT_EQ(SubObjCount(root()), before + added);
        DoCommand(CMD_UNDO);
        EXPECT_EQ(test::DumpObj(root()), notebook);
    }
}

// However many rows a paste adds, one Undo takes them all back and the next brings them all
// back, also past the number of entries the undo record holds, and into a group.
TEST_F(PasteCommand, APasteOfManyRowsIsOneUndoStep) {
    AddStatement("a=1");
    MathObj group = AddSubTheory();
    AddStatement("b=2", group);
    AddStatement("c=3");
    RebuildKnowledgeFully(root());
    const std::string notebook = test::DumpObj(root());
    std::string text;
    const int32_t rows = 3 * UNDO_CAPACITY;
    for (int32_t i = 0; i < rows; ++i) {
        text += "~A(" + std::to_string(i) + "=1)~p0\n0 ";
    }
    clipboard.text = text;
    for (MathObj into :
         {GetSubObj(root(), FirstProp(root())), GetSubObj(group, FirstProp(group))}) {
        MathObj theory = ParentOf(into);
        const int32_t before = SubObjCount(theory);
        UnselectAll();
        SelectObj(into, SEL_WHOLE);
        DoCommand(CMD_PASTE);
        ASSERT_EQ(SubObjCount(theory), before + rows);
        const std::string pasted = test::DumpObj(root());
        DoCommand(CMD_UNDO);
        EXPECT_FALSE(AlertShown(TooManyUndosError));
        EXPECT_EQ(test::DumpObj(root()), notebook);
        DoCommand(CMD_UNDO);
        EXPECT_EQ(test::DumpObj(root()), pasted);
        DoCommand(CMD_UNDO);
        EXPECT_EQ(test::DumpObj(root()), notebook);
    }
}

// Long prose pastes as one comment, and Escape stops it part way, leaving no comment behind.
TEST_F(PasteCommand, EscapeStopsALongProsePaste) {
    std::string prose;
    while (prose.size() < 200'000) {
        prose += "the quick brown fox jumps over the lazy dog ";
    }
    AddStatement("a=1");
    UnselectAll();
    const int32_t before = SubObjCount(root());
    clipboard.text = prose;
    {
        test::EscapeOnPoll escape;
        const ScopedSeam<KeyEventSource> keys(escape);
        escape.armAtPoll(5'000);
        DoCommand(CMD_PASTE);
        EXPECT_EQ(escape.polls, escape.escapeAt);
    }
    EXPECT_EQ(SubObjCount(root()), before);
    DoCommand(CMD_PASTE);
    ASSERT_EQ(SubObjCount(root()), before + 1);
    MathObj comment = GetSubObj(root(), before);
    ASSERT_EQ(ObjType(comment), OBJ_COMMENT);
    EXPECT_EQ(CommentFirstLine(comment).substr(0, 19), "the quick brown fox");
}

// A text past the clipboard's limit would cost many times its size to read: it is refused
// with the limit's message before any of it is read, whoever offered it.
TEST_F(PasteCommand, ATextPastTheClipboardLimitIsRefusedUnread) {
    AddStatement("a=1");
    RebuildKnowledgeFully(root());
    const std::string notebook = test::DumpObj(root());
    std::string prose;
    while (prose.size() <= CLIPBOARD_READ_MAX) {
        prose += "the quick brown fox jumps over the lazy dog ";
    }
    std::string rows;
    while (rows.size() <= CLIPBOARD_READ_MAX) {
        rows += "~B~p0\n0 ";
    }
    for (const std::string* text : {&prose, &rows}) {
        clipboard.text = *text;
        UnselectAll();
        const size_t shown = alerts.entries().size();
        _readCounts = NotebookReadCounts{};
        DoCommand(CMD_PASTE);
        EXPECT_EQ(_readCounts.records, 0);
        EXPECT_EQ(test::DumpObj(root()), notebook);
        ASSERT_EQ(alerts.entries().size(), shown + 1);
        EXPECT_NE(alerts.entries().back().text.find(test::CodeText(ClipboardTooLargeError)),
                  std::string::npos);
    }
}

// A row refused for what it holds (a number past the length a number may have, brackets
// nested past what an expression may hold) is refused whole: the part read before the refusal
// is another value, and an empty row is nothing the user pasted. Rows finished before it stay,
// with one Undo.
TEST_F(PasteCommand, ARowRefusedForWhatItHoldsAddsNothing) {
    AddStatement("a=1");
    RebuildKnowledgeFully(root());
    const std::string notebook = test::DumpObj(root());
    const std::string nines(10'000, '9');
    const std::string deep = std::string(1'000, '(') + "x" + std::string(1'000, ')');
    struct Case {
        const char* name;
        std::string text;
        int32_t code;
    };
    const Case cases[] = {
        {"long number in a row", "~A(x=" + nines + ")~p0", NameTooLongError},
        {"deep brackets as math text", deep, oBadEncodingError},
        {"deep brackets in a row", "~A(" + deep + ")~p0", oBadEncodingError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UnselectAll();
        clipboard.text = c.text;
        const size_t shown = alerts.entries().size();
        DoCommand(CMD_PASTE);
        EXPECT_EQ(test::DumpObj(root()), notebook);
        ASSERT_EQ(alerts.entries().size(), shown + 1);
        EXPECT_NE(alerts.entries().back().text.find(test::CodeText(c.code)), std::string::npos);
        DoCommand(CMD_UNDO);
        EXPECT_EQ(test::DumpObj(root()), notebook);
    }
    // The message names numbers as well as names.
    test::CompiledStringProvider english;
    EXPECT_NE(std::string(english.getString(NameTooLongError)).find("number"), std::string::npos);
    // A row finished before the refused one stays, and goes with one Undo.
    UnselectAll();
    clipboard.text = "~A(y=2)~p0\n0 ~A(x=" + nines + ")~p0";
    DoCommand(CMD_PASTE);
    EXPECT_EQ(Statements(), (std::vector<std::string>{"a=1", "y=2"}));
    DoCommand(CMD_UNDO);
    EXPECT_EQ(Statements(), (std::vector<std::string>{"a=1"}));
}

TEST_F(PasteCommand, AnEmptyClipboardRingsAndChangesNothing) {
    AddStatement("a=1");
    const int32_t before = SubObjCount(root());
    const int32_t rings = bell.rings;
    DoCommand(CMD_PASTE);
    EXPECT_EQ(SubObjCount(root()), before);
    EXPECT_EQ(bell.rings, rings + 1);
    // Unreadable expression code pastes nothing either.
    clipboard.exprCode = "]|Expr|[ not code";
    DoCommand(CMD_PASTE);
    EXPECT_EQ(SubObjCount(root()), before);
    EXPECT_EQ(bell.rings, rings + 2);
}

TEST(PasteText, RowTextStartsWithARowRecord) {
    EXPECT_TRUE(IsRowText("~A0\nx"));
    EXPECT_TRUE(IsRowText("~Q0\n"));
    EXPECT_FALSE(IsRowText("~v300"));
    EXPECT_FALSE(IsRowText("x+1"));
    EXPECT_FALSE(IsRowText("~"));
}

// The record letters are the rows' type characters, taken from the one list of types: every
// row type (and only those) but the notebook's root, which is the text itself, starts row text.
TEST(PasteText, EveryRowTypeButTheRootIsARowRecordLetter) {
    for (char type = OBJ_FIRSTTYPE; type <= OBJ_LASTTYPE; ++type) {
        const bool row = (TypeClassBits(type) & CLASS_ROW) != 0;
        EXPECT_EQ(ROW_TYPES.contains(type), row) << type;
        EXPECT_EQ(IsRowText(std::string{'~', type} + "0\n"), row && type != OBJ_NOTEBOOK_ROOT)
            << type;
    }
}

} // namespace
} // namespace qv
