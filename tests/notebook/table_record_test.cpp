/*
 * Value tables are read from notebook text, checked in memory and written back, then used as
 * definitions and as the source of lists. A test usually puts its rows after a shared header,
 * fetches the root's last row and compares its payload or the rewritten text. Tests that calculate
 * or run commands make their notebook current first, and rebuild knowledge where a definition or a
 * stored conclusion is to be used. They end with ClearCurrentTheory or UndoReset while that
 * notebook still exists.
 */
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "base/error_codes.h"
#include "base/error_stack.h"
#include "commands/table_list_command.h"
#include "math/conclusions.h"
#include "math/knowledge.h"
#include "math/rederive.h"
#include "math/statement.h"
#include "math/steps.h"
#include "math/store.h"
#include "math/theory.h"
#include "math/type_chars.h"
#include "notebook/selection.h"
#include "notebook/undo.h"
#include "numeric/evaluate.h"
#include "numeric/table_list.h"
#include "numeric/value_table.h"
#include "support/expr_text.h"
#include "support/notebook_files.h"

namespace qv {
namespace {

// The number that follows a row's ~p0 line is the indent of the row just ended, not of the next
// one. So DECLS ends with the 0 of its second declaration, and a test's own row comes straight
// after it.
const std::string HEADER = "~v356 200\n~w143 5 289 549 0 0 0 0 ";
const std::string DECLS = "~V?f0 (f)~p0\n0 ~V?v0 (x)~p0\n0 ";

// The closing ~e adds no row, so the last sub-object is the last row in the text. The notebook
// keeps ownership: the result must not outlive it.
MathObj LastRow(const Notebook& nb) {
    return GetSubObj(nb.root, SubObjCount(nb.root) - 1);
}

// Gives the code of the QvError the reading throws, or 0 when the text is accepted. An exception
// of another type passes through and fails the test.
int32_t ReadError(const std::string& text) {
    try {
        (void)test::ReadNotebookText(text);
    } catch (const QvError& e) {
        return e.code;
    }
    return 0;
}

class TableRecords : public test::NotebookFileTest {};

// After ~NR1 come the flags, the start, the step and the count. The step has 17 significant
// digits, so 0.10000000000000001 reads as the same double as 0.1 and can be compared exactly.
TEST_F(TableRecords, ARealTableRoundTripsWithItsHeadingRangeAndValues) {
    const std::string text =
        HEADER + DECLS + "~NR1 1 0 0.10000000000000001 3 ? ? ? ?\n0\n0.01\n?\n(f(x))~p0\n1 ~e\n";
    auto nb = test::ReadNotebookText(text);
    MathObj table = LastRow(*nb);
    ASSERT_EQ(ObjType(table), OBJ_VALUE_TABLE);
    EXPECT_EQ(Blk(table).indent, 1);
    EXPECT_EQ(test::WriteExpr(GetSubObj(table, TABLE_HEADING)), "f(x)");
    const TablePayload& fields = TableFields(table);
    EXPECT_EQ(fields.flags & TABLE_HEADER_SHOWN, TABLE_HEADER_SHOWN);
    EXPECT_EQ(fields.start, 0);
    EXPECT_EQ(fields.step, 0.1);
    ASSERT_EQ(fields.count, 3);
    EXPECT_EQ(TableValues(table)[1], 0.01);
    // A ? among the values is read as NaN, which equals nothing, itself included, so it takes
    // isnan and not EXPECT_EQ.
    EXPECT_TRUE(std::isnan(TableValues(table)[2]));
    const std::string written = test::WriteNotebookText(*nb);
    EXPECT_NE(written.find("~NR1 1 0 0.10000000000000001 3 ? ? ? ?\n0\n0.01\n?\n(f(x))~p0\n1 "),
              std::string::npos)
        << written;
    // Only the table's part of the typed text is looked for above. The written text has to hold as
    // a whole: reading it and writing it again must change nothing.
    auto again = test::ReadNotebookText(written);
    EXPECT_EQ(test::WriteNotebookText(*again), written);
}

TEST_F(TableRecords, AComplexTableRoundTrips) {
    // A line of a complex table holds two numbers with a tab between them, kept side by side:
    // entry i lies at 2i and 2i+1. The count of 2 thus means four doubles, and the second line,
    // where the byte B0 stands for infinity, fills indexes 2 and 3.
    const std::string text = HEADER + "~NC1 2 -1 0.5 2 ? ? ? ?\n1\t-2\n\xB0\t-\xB0\n(?)~p0\n0 ~e\n";
    auto nb = test::ReadNotebookText(text);
    MathObj table = LastRow(*nb);
    ASSERT_EQ(ObjType(table), OBJ_VALUE_TABLE);
    ASSERT_TRUE(IsComplexTable(table));
    EXPECT_EQ(TableFields(table).flags & TABLE_ALT_TITLE, TABLE_ALT_TITLE);
    EXPECT_EQ(TableFields(table).start, -1);
    ASSERT_EQ(TableFields(table).count, 2);
    EXPECT_EQ(TableValues(table)[1], -2);
    EXPECT_EQ(TableValues(table)[2], std::numeric_limits<double>::infinity());
    EXPECT_EQ(TableValues(table)[3], -std::numeric_limits<double>::infinity());
    const std::string written = test::WriteNotebookText(*nb);
    EXPECT_NE(written.find("~NC1 2 -1 0.5 2 ? ? ? ?\n1\t-2\n\xB0\t-\xB0\n(?)~p0\n0 "),
              std::string::npos);
    auto again = test::ReadNotebookText(written);
    EXPECT_EQ(test::WriteNotebookText(*again), written);
}

// The count bounds the reading; nothing is allocated from it ahead of the values.
TEST_F(TableRecords, TheStoredCountIsBoundedAndOnlyWhatIsReadIsKept) {
    // This count is refused while the 16000000 further down is accepted, so the limit lies between
    // the two.
    EXPECT_EQ(ReadError(HEADER + "~NR1 0 0 1 99999999 ? ? ? ?\n1\n(?)~p0\n0 ~e\n"),
              oBadEncodingError);
    // A count must be whole, the letter after ~N must be a known kind, and a line of a real table
    // may hold one number only.
    EXPECT_EQ(ReadError(HEADER + "~NR1 0 0 1 2.5 ? ? ? ?\n1\n(?)~p0\n0 ~e\n"), oBadEncodingError);
    EXPECT_EQ(ReadError(HEADER + "~NX1 0 0 1 1 ? ? ? ?\n1\n(?)~p0\n0 ~e\n"), oBadEncodingError);
    EXPECT_EQ(ReadError(HEADER + "~NR1 0 0 1 3 ? ? ? ?\n1\n2 3\n(?)~p0\n0 ~e\n"),
              oBadEncodingError);
    // The text ends after two values, with no heading. The table is kept with the count lowered to
    // 2, and the small capacity shows that the claimed 16000000 reserved no room.
    auto nb = test::ReadNotebookText(HEADER + "~NR1 0 0 1 16000000 ? ? ? ?\n1\n2\n");
    MathObj table = LastRow(*nb);
    ASSERT_EQ(ObjType(table), OBJ_VALUE_TABLE);
    EXPECT_EQ(TableFields(table).count, 2);
    EXPECT_LT(TableFields(table).capacity, 100);
}

// A table read from a file defines the function its heading names.
TEST_F(TableRecords, AFunctionDefinedByATableIsCalculatedFromIt) {
    // The entries are the squares of 0 to 2 in steps of 0.1: for i = 5 the line is 25e-2, the
    // value 0.25 at x = 0.5.
    std::string values;
    for (int32_t i = 0; i <= 20; ++i) {
        values +=
            test::WriteExpr(test::ObjPtr(test::ReadExpr(std::to_string(i * i))).get()) + "e-2\n";
    }
    auto nb = test::ReadNotebookText(HEADER + DECLS + "~NR1 0 0 0.10000000000000001 21 ? ? ? ?\n" +
                                     values + "(f(x))~p0\n0 ~A(f(0.05))~p0\n0 ~e\n");
    nb->makeCurrent();
    RebuildKnowledge(nb->root);
    MathObj statement = LastRow(*nb);
    SetTheoryImmature(nb->root);
    // 0.05 lies halfway between the entries 0 and 0.01. A straight line would give 0.005, so the
    // expected 0.0025 also requires an interpolation that follows the curve.
    EXPECT_NEAR(CalcReal(GetSubObj(statement, 0)), 0.0025, 1e-12);
    ClearCurrentTheory();
}

// A table of y, a declared variable, headed y(x): y follows x through the table's values.
// Elsewhere y(x+1) still reads as y times x+1, as y is no function.
const std::string Y_FOLLOWS_X = HEADER + "~V?v0 (x)~p0\n0 ~V?v0 (y)~p0\n"
                                         "0 ~NR1 0 0 0.5 4 ? ? ? ?\n0\n0.25\n1\n2.25\n(y(x))~p0\n"
                                         "0 ~A(x=1.5)~p0\n0 ~A(y)~p0\n0 ~A(y(x+1))~p0\n0 ~e\n";

// Saved, read and saved again, the table keeps its heading and values, the second file is
// the first, and the knowledge built after reading makes the table y's definition.
TEST_F(TableRecords, ATableOfAVariableReadsBackHeadedAsSaved) {
    // Only this text outlives the block: the notebook it came from is destroyed before the second
    // one is read.
    std::string first;
    {
        auto made = test::ReadNotebookText(Y_FOLLOWS_X);
        first = test::WriteNotebookText(*made);
    }
    EXPECT_NE(first.find("~NR1 0 0 0.5 4 ? ? ? ?\n0\n0.25\n1\n2.25\n(y(x))~p0\n"),
              std::string::npos)
        << first;
    auto nb = test::ReadNotebookText(first);
    EXPECT_EQ(test::WriteNotebookText(*nb), first);
    nb->makeCurrent();
    RebuildKnowledge(nb->root);
    MathObj table = test::FirstObjOfType(nb->root, OBJ_VALUE_TABLE);
    ASSERT_NE(table, nullptr);
    MathObj heading = GetSubObj(table, TABLE_HEADING);
    EXPECT_EQ(ObjType(heading), OBJ_APPLY);
    EXPECT_EQ(test::WriteExpr(heading), "y(x)");
    ASSERT_EQ(TableFields(table).count, 4);
    for (int32_t i = 0; i < 4; ++i) {
        // The entries are x squared at x = 0.5i. Quarters are exact in binary, so no tolerance is
        // needed.
        EXPECT_EQ(TableValues(table)[i], 0.25 * i * i) << i;
    }
    // Sub-object 0 of the heading is the y being applied, and its definition is the table object
    // itself.
    EXPECT_EQ(GetVarDefinition(GetSubObj(heading, 0), true, false), table);
    MathObj other = StatementExpr(LastRow(*nb));
    EXPECT_EQ(ObjType(other), OBJ_PRODUCT) << test::WriteExpr(other);
    MathObj y = StatementExpr(GetSubObj(nb->root, SubObjCount(nb->root) - 2));
    SetTheoryImmature(nb->root);
    // x = 1.5 is three steps of 0.5 from the start, which is exactly the last entry, 2.25.
    EXPECT_EQ(CalcReal(y), 2.25);
    ClearCurrentTheory();
    // The rebuild takes y(x+1) apart into a product; the heading has the same form and must come
    // through it whole.
    const std::string rebuilt = test::WriteNotebookText(*nb);
    EXPECT_NE(rebuilt.find("(y(x))~p0\n"), std::string::npos) << rebuilt;
}

TEST_F(TableRecords, ConvertTableToListMakesAGivenStatementAfterTheTable) {
    auto nb = test::ReadNotebookText(HEADER + DECLS +
                                     "~NR1 0 0 1 3 ? ? ? ?\n1\n2.5\n?\n(f(x))~p0\n0 ~e\n");
    nb->makeCurrent();
    MathObj table = LastRow(*nb);
    UnselectAll();
    // The command takes no argument and works from the selection, for which the table's heading is
    // enough.
    SelectObj(GetSubObj(table, TABLE_HEADING), SEL_WHOLE);
    MacListConvertTableToList();
    MathObj row = LastRow(*nb);
    ASSERT_EQ(ObjType(row), OBJ_STATEMENT);
    EXPECT_EQ(test::WriteExpr(StatementExpr(row)), "f(x)=(1,2.5,?)");
    UndoReset();
}

// A stored table-to-list conclusion follows its table when the table's values change.
TEST_F(TableRecords, ATableToListConclusionFromAFileIsDerivedAgain) {
    std::string text;
    {
        auto made = test::ReadNotebookText(HEADER + DECLS +
                                           "~NR1 0 0 1 2 ? ? ? ?\n1\n2\n(f(x))~p0\n0 ~e\n");
        made->makeCurrent();
        MathObj table = LastRow(*made);
        // The conclusion is put together by hand. It is appended first, directly after the table,
        // because the second half of the test looks for the table one row above it; txconc then
        // turns that same row into a conclusion.
        MathObj c = NewStatementObj(TableToList(table));
        AppendRow(c, made->root);
        txconc(c, nullptr);
        (void)ContingIndex(c, table);
        (void)RememberPath(c, StatementExpr(c), SEL_WHOLE);
        LogStep(STEP_TABLE_TO_LIST, c);
        text = test::WriteNotebookText(*made);
        UndoReset();
    }
    auto nb = test::ReadNotebookText(text);
    nb->makeCurrent();
    RebuildKnowledge(nb->root);
    MathObj conclusion = LastRow(*nb);
    ASSERT_EQ(ObjType(conclusion), OBJ_CONCLUSION);
    MathObj table = GetSubObj(nb->root, IndexInParent(conclusion) - 1);
    ASSERT_EQ(ObjType(table), OBJ_VALUE_TABLE);
    // Writing into the values directly tells nobody, so NoteObjChanged has to follow, or the
    // conclusion would not be marked out of date.
    TableValues(table)[1] = 7;
    NoteObjChanged(table);
    ASSERT_TRUE(IsOutOfDate(conclusion));
    RunReComputeQueue();
    // The limit of ten steps makes a derivation that never settles fail the checks below instead
    // of hanging the test.
    for (int32_t steps = 0; steps < 10 && ReComputeStep(*nb); ++steps) {
    }
    EXPECT_EQ(StatementFields(conclusion).error, 0);
    EXPECT_EQ(test::WriteExpr(StatementExpr(conclusion)), "f(x)=(1,7)");
    UndoReset();
}

} // namespace
} // namespace qv
