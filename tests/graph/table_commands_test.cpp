/*
 * Runs the commands that insert value tables after the selected rows: solutions of differential
 * equations, transforms of tables, and values of a function or a curve. A test selects rows,
 * queues answers for the dialogs it expects, runs the command and then reads the row that follows
 * the source. The queued callbacks write into the record the command passes and can also note what
 * it offered. The fixtures build on one another, so the selecting helper of the equation tests
 * serves the table and curve tests as well. Settings outlive a command in globals, which is why
 * the fixtures reset them first.
 */
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/command_codes.h"
#include "base/error_codes.h"
#include "base/error_stack.h"
#include "commands/fft_command.h"
#include "commands/generate_table.h"
#include "commands/ode_command.h"
#include "commands/table_dialogs.h"
#include "dispatch/dispatch.h"
#include "display/disp_metrics.h"
#include "graph/graph_geometry.h"
#include "math/declarations.h"
#include "math/knowledge.h"
#include "math/numbers.h"
#include "math/store.h"
#include "math/theory.h"
#include "math/type_chars.h"
#include "notebook/graph_objects.h"
#include "notebook/selection.h"
#include "notebook/undo.h"
#include "numeric/ode_table.h"
#include "numeric/value_table.h"
#include "support/expr_text.h"
#include "support/notebook_fixture.h"
#include "support/scripted_answers.h"

namespace qv {
namespace {

// A value longer than the dialog field is cut to fit, and the text stays terminated.
void Put(DialogText& text, const char* value) {
    (void)std::snprintf(text.data(), text.size(), "%s", value);
}

// Gives the code of the QvError the command throws, or 0 when it returns normally. Other
// exceptions pass through and fail the test.
int32_t ErrorOf(void (*command)()) {
    try {
        command();
    } catch (const QvError& e) {
        return e.code;
    }
    return 0;
}

class OdeCommand : public test::SymbolsFixture {
protected:
    OdeCommand() {
        for (const char* name : {"x", "y", "z", "t"}) {
            DeclareVar(name, CLASS_VARIABLE, root());
        }
        DeclareVar("g", CLASS_FUNCTION, root());
        // These globals keep the last run's values, so without a reset a test would open its
        // dialogs with the answers of the one before; Answer relies on the algorithm starting at
        // 0.
        _odeSettings = OdeSettings{};
        _odeEquations.clear();
    }
    // Runs before the base fixture is torn down, so no equation entry outlives the notebook of its
    // test.
    ~OdeCommand() override { _odeEquations.clear(); }
    OdeCommand(const OdeCommand&) = delete;
    OdeCommand& operator=(const OdeCommand&) = delete;
    OdeCommand(OdeCommand&&) = delete;
    OdeCommand& operator=(OdeCommand&&) = delete;

    // Selects the statements, after binding their names.
    void Select(const std::vector<MathObj>& rows) {
        RebuildKnowledge(root());
        UnselectAll();
        for (MathObj row : rows) {
            SelectAdd(row, SEL_WHOLE);
        }
    }
    // Answers the independent-variable dialog with start 0, the given end, points and
    // separation, and one dependent dialog per initial value.
    void Answer(const char* end, const char* points, const char* separation,
                std::vector<const char*> initial, int32_t algorithm = 0) {
        // A result of 1 confirms the dialog and 0 cancels it. The callback runs later, when the
        // command opens the dialog, so it copies the arguments instead of referring to them.
        answers.expect("RunODEIndepDialog", 1, [=](void* data) {
            auto* record = static_cast<ODEIndepRecord*>(data);
            EXPECT_EQ(record->algorithm, 0);
            Put(record->start, "0");
            Put(record->end, end);
            Put(record->numPoints, points);
            Put(record->separation, separation);
            record->algorithm = algorithm;
        });
        // Initial values are queued in the order of the selected equations: with {"0", "1"} the
        // first equation's variable starts at 0 and the second's at 1.
        for (const char* value : initial) {
            answers.expect("RunODEDepDialog", 1, [value](void* data) {
                Put(static_cast<ODEDepRecord*>(data)->startValue, value);
            });
        }
    }
    // The position is looked up at each call, so it stays right after a command has inserted
    // tables above the row.
    MathObj RowAfter(MathObj row) const { return Child(root(), IndexInParent(row) + 1); }

    test::ScriptedAnswers answers;
};

// With y(0) = 0 and z(0) = 1 the pair y' = z, z' = -y has the solution y = sin x, z = cos x. The
// 64 points are 0.1 apart from 0, so the last, index 63, lies at x = 6.3.
TEST_F(OdeCommand, EachEquationGetsATableOfItsSolutionAfterIt) {
    MathObj first = AddStatement("DOverDx(x)*y=z");
    MathObj second = AddStatement("DOverDx(x)*z=-y");
    Select({first, second});
    Answer("6.3", "64", "0.1", {"0", "1"});
    ODETableCommand();
    MathObj sine = RowAfter(first);
    MathObj cosine = RowAfter(second);
    ASSERT_EQ(ObjType(sine), OBJ_VALUE_TABLE);
    ASSERT_EQ(ObjType(cosine), OBJ_VALUE_TABLE);
    EXPECT_EQ(Blk(sine).indent, Blk(first).indent + 1);
    EXPECT_EQ(test::WriteExpr(GetSubObj(sine, TABLE_HEADING)), "y(x)");
    EXPECT_EQ(test::WriteExpr(GetSubObj(cosine, TABLE_HEADING)), "z(x)");
    EXPECT_EQ(TableFields(sine).count, 64);
    EXPECT_NEAR(TableValues(sine)[63], std::sin(6.3), 1e-5);
    EXPECT_NEAR(TableValues(cosine)[63], std::cos(6.3), 1e-5);
    // The settings are kept for the next use.
    EXPECT_EQ(_odeSettings.separation, 0.1);
    EXPECT_EQ(_odeSettings.numPoints, 64);
    EXPECT_EQ(_odeEquations[1].initial, 1);
    UndoReset();
}

TEST_F(OdeCommand, AFractionalPointCountIsRoundedAndAnImpossibleOneRefused) {
    MathObj row = AddStatement("DOverDx(x)*y=y");
    Select({row});
    Answer("0.7", "7.6", "0.1", {"1"}, 1);
    ODETableCommand();
    MathObj table = RowAfter(row);
    ASSERT_EQ(ObjType(table), OBJ_VALUE_TABLE);
    EXPECT_EQ(TableFields(table).count, 8);
    EXPECT_NEAR(TableValues(table)[7], std::pow(1.1, 7), 1e-12);
    UndoReset();
    for (const char* points : {"0", "-3", "2000000"}) {
        Select({row});
        // Replaces the point count alone; the other fields keep what the dialog opened with. No
        // dependent dialog is queued, since the count is refused before initial values are asked
        // for.
        answers.expect("RunODEIndepDialog", 1, [points](void* data) {
            Put(static_cast<ODEIndepRecord*>(data)->numPoints, points);
        });
        EXPECT_EQ(ErrorOf(ODETableCommand), BadRangeError) << points;
    }
}

// An error after the first step keeps what was computed; before it, nothing is left.
TEST_F(OdeCommand, AnErrorKeepsTheTablesOnlyWhenMoreThanOnePointWasStored) {
    struct Case {
        const char* bound;
        int32_t expectedPoints;
    };
    // With steps of 0.1, the bound 0.15 lets the step to x = 0.1 succeed and the next one fail,
    // leaving the initial value and one computed point. The bound 0.01 already fails in the first
    // step, so there is just the initial value and the table is taken away.
    for (const Case c : {Case{"0.15", 2}, Case{"0.01", 0}}) {
        SCOPED_TRACE(c.bound);
        // g is declared and never defined: evaluating it fails.
        const std::string bound = c.bound;
        MathObj row =
            AddStatement("DOverDx(x)*y=Conditional(y,(x<" + bound + ");g(x),(x>=" + bound + "))");
        const int32_t rows = SubObjCount(root());
        Select({row});
        Answer("1", "11", "0.1", {"1"});
        // The error reaches the caller in both cases, also when the table is kept.
        EXPECT_EQ(ErrorOf(ODETableCommand), CantEvalFunctionError);
        if (c.expectedPoints == 0) {
            EXPECT_EQ(SubObjCount(root()), rows);
            continue;
        }
        MathObj table = RowAfter(row);
        ASSERT_TRUE(table != nullptr && ObjType(table) == OBJ_VALUE_TABLE);
        EXPECT_EQ(TableValues(table)[0], 1);
        EXPECT_NEAR(TableValues(table)[1], std::exp(0.1), 1e-6);
        // Points that were not reached hold NaN, so they can't be taken for computed values.
        EXPECT_TRUE(std::isnan(TableValues(table)[2]));
        UndoReset();
    }
}

// The equations in x and in t would each do alone; together they have no common independent
// variable to step. The plain statement has no derivative at all. The empty call list at the end
// covers all three refusals.
TEST_F(OdeCommand, WhatCannotBeSteppedIsRefusedBeforeAnyDialog) {
    MathObj inX = AddStatement("DOverDx(x)*y=y");
    MathObj inT = AddStatement("DOverDx(t)*z=z");
    MathObj plain = AddStatement("y=x^2");
    Select({inX, inT});
    EXPECT_EQ(ErrorOf(ODETableCommand), BadODEEquationError);
    Select({plain});
    EXPECT_EQ(ErrorOf(ODETableCommand), BadODENoDerivError);
    UnselectAll();
    EXPECT_EQ(ErrorOf(ODETableCommand), BadODENoSelError);
    EXPECT_TRUE(answers.calls().empty());
}

TEST_F(OdeCommand, CancellingEitherDialogMakesNothing) {
    MathObj row = AddStatement("DOverDx(x)*y=y");
    const int32_t rows = SubObjCount(root());
    Select({row});
    answers.expect("RunODEIndepDialog", 0);
    ODETableCommand();
    Select({row});
    // Confirmed without a callback, so the fields stay as the command filled them; the cancel then
    // comes from the second dialog.
    answers.expect("RunODEIndepDialog", 1);
    answers.expect("RunODEDepDialog", 0);
    ODETableCommand();
    EXPECT_EQ(SubObjCount(root()), rows);
}

class FftCommand : public test::NotebookFixture {};

// The eight ones sum to 8 and come out as 1 in the first entry, scaled by the count, with 0 stored
// next to it.
TEST_F(FftCommand, EachSelectedTableGetsItsTransformAfterIt) {
    const std::vector<double> ones(8, 1.0);
    MathObj first = NewRealTable(0, 1, 8, ones.data());
    AppendRow(first, root());
    // The ramp is not symmetric, so its transform has imaginary parts: before scaling, the second
    // entry is -2 + 2i or its conjugate. That is why its result must be a complex table.
    const double ramp[] = {0, 1, 2, 3};
    MathObj second = NewRealTable(0, 0.5, 4, ramp);
    AppendRow(second, root());
    UnselectAll();
    SelectObj(first, SEL_WHOLE);
    SelectAdd(second, SEL_WHOLE);
    TableFFT(1);
    MathObj firstResult = GetSubObj(root(), IndexInParent(first) + 1);
    MathObj secondResult = GetSubObj(root(), IndexInParent(second) + 1);
    ASSERT_EQ(ObjType(firstResult), OBJ_VALUE_TABLE);
    ASSERT_EQ(ObjType(secondResult), OBJ_VALUE_TABLE);
    EXPECT_EQ(Blk(firstResult).indent, 1);
    EXPECT_EQ(TableValues(firstResult)[0], 1);
    EXPECT_EQ(TableValues(firstResult)[1], 0);
    EXPECT_TRUE(IsComplexTable(secondResult));
    EXPECT_EQ(TableFields(secondResult).step, 0.5);
    UndoReset();
}

// The selection is worked through in order: the table gets its result, then the expression inside
// the statement raises the error. The result made before it stays, hence one row more.
TEST_F(FftCommand, AnEntryOutsideATableStopsTheCommandThere) {
    const std::vector<double> ones(4, 1.0);
    MathObj table = NewRealTable(0, 1, 4, ones.data());
    AppendRow(table, root());
    MathObj statement = AddStatement("x+1");
    UnselectAll();
    SelectObj(table, SEL_WHOLE);
    SelectAdd(Expr(statement), SEL_WHOLE);
    const int32_t rows = SubObjCount(root());
    // ErrorOf takes a plain function pointer, which a lambda converts to as long as it captures
    // nothing.
    EXPECT_EQ(ErrorOf([] { TableFFT(-1); }), BadFFTError);
    // The table before it got its result.
    EXPECT_EQ(SubObjCount(root()), rows + 1);
    UndoReset();
}

class GenerateTableCommand : public OdeCommand {
protected:
    // Runs after the base constructor has declared the variables. The last range is also used to
    // probe the function before the dialog opens, so a range left by another test could change the
    // kind of table.
    GenerateTableCommand() { _newTableSettings = NewTableSettings{}; }
    // Answers the new-table dialog with the range and the variable of list row `row`, or the
    // variable it offered when -1.
    void AnswerRange(const char* start, const char* end, const char* points, const char* separation,
                     int32_t row) {
        answers.expect("RunNewTableDialog", 1, [=, this](void* data) {
            auto* record = static_cast<NewTableRecord*>(data);
            offered = record->vars != nullptr ? record->vars->size() : 0;
            preselected = record->selectedRow;
            shown = record->function != nullptr ? test::WriteExpr(record->function) : "";
            Put(record->start, start);
            Put(record->end, end);
            Put(record->numPoints, points);
            Put(record->separation, separation);
            if (row >= 0) {
                record->selectedRow = row;
            }
        });
    }
    size_t offered = 0;
    // Starts at -2, which is no list row, so a check for a row of 0 or more fails if the dialog
    // never opened.
    int32_t preselected = -2;
    std::string shown;
};

TEST_F(GenerateTableCommand, ASelectedStatementGetsATableOfItsValuesAfterIt) {
    MathObj row = AddStatement("x^2");
    Select({row});
    AnswerRange("0", "2", "21", "0.1", -1);
    ASSERT_EQ(ErrorOf(GenerateTable), 0);
    // x is the variable the function is in, and the dialog opens with it chosen.
    EXPECT_EQ(offered, 4U);
    ASSERT_GE(preselected, 0);
    EXPECT_EQ(shown, "x^2");
    MathObj table = RowAfter(row);
    ASSERT_EQ(ObjType(table), OBJ_VALUE_TABLE);
    EXPECT_EQ(Blk(table).indent, Blk(row).indent + 1);
    EXPECT_FALSE(IsComplexTable(table));
    EXPECT_EQ(TableFields(table).count, 21);
    EXPECT_EQ(TableFields(table).start, 0);
    EXPECT_EQ(TableFields(table).step, 0.1);
    // Index i stands for x = 0.1 * i: index 20 is x = 2 with the value 4, and index 7 is x = 0.7
    // with 0.49.
    EXPECT_NEAR(TableValues(table)[20], 4, 1e-12);
    EXPECT_NEAR(TableValues(table)[7], 0.49, 1e-12);
    // An expression is no function name: the heading stays a placeholder.
    EXPECT_TRUE(IsPlaceholderObj(GetSubObj(table, TABLE_HEADING)));
    EXPECT_EQ(_newTableSettings.numPoints, 21);
    EXPECT_EQ(_newTableSettings.end, 2);
    UndoReset();
}

TEST_F(GenerateTableCommand, AnEquationIsTabulatedByItsRightSideAndAFailedValueInsertsNothing) {
    MathObj equation = AddStatement("y=x+1");
    Select({equation});
    AnswerRange("1", "3", "3", "1", -1);
    GenerateTable();
    MathObj table = RowAfter(equation);
    ASSERT_EQ(ObjType(table), OBJ_VALUE_TABLE);
    // Three points at x = 1, 2, 3 give x + 1 = 2, 3, 4.
    EXPECT_EQ(TableValues(table)[0], 2);
    EXPECT_EQ(TableValues(table)[2], 4);
    UndoReset();
    // g is declared and never defined: its values cannot be worked out, and no table is
    // left half made.
    MathObj name = AddStatement("g(x)");
    const int32_t rows = SubObjCount(root());
    Select({name});
    AnswerRange("0", "1", "2", "1", -1);
    EXPECT_EQ(ErrorOf(GenerateTable), CantEvalFunctionError);
    // Unlike the equation command, which keeps a partly computed table, a failure here leaves the
    // row count unchanged.
    EXPECT_EQ(SubObjCount(root()), rows);
}

// The probe evaluates inside the last range: there sqrt is complex, so the dialog offers a
// complex table.
TEST_F(GenerateTableCommand, ComplexValuesMakeAComplexTable) {
    // Set before the command runs, because the probe reads the range of the last use and not the
    // one typed into the dialog afterwards.
    _newTableSettings.start = -2;
    _newTableSettings.end = -1;
    MathObj row = AddStatement("sqrt(x)");
    Select({row});
    AnswerRange("-1", "0", "2", "1", -1);
    GenerateTable();
    MathObj table = RowAfter(row);
    ASSERT_EQ(ObjType(table), OBJ_VALUE_TABLE);
    ASSERT_TRUE(IsComplexTable(table));
    // A complex value is stored as its real part followed by its imaginary part, so sqrt(-1) at
    // the first point reads 0, then 1.
    EXPECT_NEAR(TableValues(table)[0], 0, 1e-12);
    EXPECT_NEAR(TableValues(table)[1], 1, 1e-12);
    UndoReset();
}

TEST_F(GenerateTableCommand, CancelOrABadRangeMakesNothing) {
    MathObj row = AddStatement("x^2");
    const int32_t rows = SubObjCount(root());
    Select({row});
    answers.expect("RunNewTableDialog", 0);
    GenerateTable();
    EXPECT_EQ(SubObjCount(root()), rows);
    // Too few points, too many, and a text that gives no number all end in the same error.
    for (const char* points : {"0", "2000000", "x"}) {
        Select({row});
        AnswerRange("0", "1", points, "0.1", 0);
        EXPECT_EQ(ErrorOf(GenerateTable), BadRangeError) << points;
        EXPECT_EQ(SubObjCount(root()), rows);
    }
}

TEST_F(GenerateTableCommand, TheKeyCommandBuildsATableToo) {
    MathObj row = AddStatement("x^2");
    Select({row});
    AnswerRange("0", "1", "11", "0.1", -1);
    DoCommand(CMD_GENERATE_TABLE);
    // One dialog call shows that the dispatched command ran the table code exactly once.
    ASSERT_EQ(answers.calls().size(), 1U);
    MathObj table = RowAfter(row);
    ASSERT_EQ(ObjType(table), OBJ_VALUE_TABLE);
    EXPECT_EQ(TableFields(table).count, 11);
    UndoReset();
}

} // namespace
} // namespace qv

namespace qv {
namespace {

// A graph of x^2 over 0 : 2 whose curve has its 96 samples, in the notebook.
class CurveTable : public GenerateTableCommand {
protected:
    // Copies all the metrics before one is changed, and the destructor writes the copy back, so
    // later tests see the display metrics as they were.
    CurveTable()
        : saved(_dispMetrics) {
        _dispMetrics[M_SCALE] = 16;
        graph = NewGraphObj(test::ReadExpr("0...2"), test::ReadExpr("0...4"));
        GraphFieldsOf(graph)->frame = oZone{0, 0, 352, 160, 0, 0};
        curve = NewLineElem(test::ReadExpr("(x,x^2)"), test::ReadExpr("x=0...2"), 5);
        AppendRow(curve, graph);
        AppendRow(graph, root());
        // Binds the names inside the graph once it is in the notebook. The test that selects
        // without the Select helper depends on this call.
        RebuildKnowledge(root());
    }
    ~CurveTable() override { _dispMetrics = saved; }
    CurveTable(const CurveTable&) = delete;
    CurveTable& operator=(const CurveTable&) = delete;
    CurveTable(CurveTable&&) = delete;
    CurveTable& operator=(CurveTable&&) = delete;

    // Both belong to the notebook once appended; these pointers just refer to them.
    MathObj graph = nullptr;
    MathObj curve = nullptr;

private:
    std::array<int32_t, DISP_METRICS_SIZE> saved;
};

TEST_F(CurveTable, ASelectedCurveIsTabulatedOverItsRangeAfterItsGraph) {
    Select({curve});
    std::string start;
    std::string end;
    std::string points;
    // The callback reads the offered fields and changes none, so the table is made from the
    // command's own proposal. Capturing by reference is fine because the command runs while these
    // strings are in scope.
    answers.expect("RunNewTableDialog", 1, [&](void* data) {
        auto* record = static_cast<NewTableRecord*>(data);
        start = record->start.data();
        end = record->end.data();
        points = record->numPoints.data();
        shown = record->function != nullptr ? test::WriteExpr(record->function) : "";
    });
    ASSERT_EQ(ErrorOf(GenerateTable), 0);
    // Twice the curve's samples, over the curve's range, of the curve's last coordinate.
    EXPECT_EQ(start, "0");
    EXPECT_EQ(end, "2");
    EXPECT_EQ(points, std::to_string(2 * CurveSampleCount(ElemBuffer(curve))));
    EXPECT_EQ(shown, "x^2");
    // The curve is a row inside the graph, so its table goes into the notebook after the graph.
    MathObj table = RowAfter(graph);
    ASSERT_EQ(ObjType(table), OBJ_VALUE_TABLE);
    const TablePayload& fields = TableFields(table);
    EXPECT_EQ(fields.count, 2 * CurveSampleCount(ElemBuffer(curve)));
    EXPECT_NEAR(TableEnd(table), 2, 1e-12);
    // The last point lies at the end of the range, x = 2, where x^2 is 4.
    EXPECT_NEAR(TableValues(table)[fields.count - 1], 4, 1e-9);
    UndoReset();
}

TEST_F(CurveTable, WithNothingSelectedTheCurrentGraphsCurveIsTabulated) {
    UnselectAll();
    // Selecting the graph and then clearing the selection leaves nothing selected while the graph
    // stays the current one, which the command falls back on.
    SelectAdd(graph, SEL_WHOLE);
    answers.expect("RunNewTableDialog", 1);
    UnselectAll();
    ASSERT_EQ(ErrorOf(GenerateTable), 0);
    EXPECT_EQ(ObjType(RowAfter(graph)), OBJ_VALUE_TABLE);
    UndoReset();
}

} // namespace
} // namespace qv
