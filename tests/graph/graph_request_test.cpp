// New graphs and added elements through NewGraph: the variables chosen for each plot kind,
// the elements built over the graph's bound symbols, the dialogs asked and the errors.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/error_codes.h"
#include "dialogs/var_list_box.h"
#include "gen/rids.h"
#include "graph/element_builders.h"
#include "graph/graph_dialogs.h"
#include "graph/graph_vars.h"
#include "graph/new_graph.h"
#include "graph/plot_kinds.h"
#include "math/declarations.h"
#include "math/knowledge.h"
#include "math/numbers.h"
#include "math/store.h"
#include "math/theory.h"
#include "math/type_chars.h"
#include "math/types.h"
#include "notebook/graph_objects.h"
#include "notebook/selection.h"
#include "notebook/undo.h"
#include "numeric/calc.h"
#include "numeric/evaluate.h"
#include "numeric/value_table.h"
#include "support/compiled_texts.h"
#include "support/expr_text.h"
#include "support/notebook_files.h"
#include "support/notebook_fixture.h"
#include "support/thrown_code.h"

namespace qv {
namespace {

using test::WriteExpr;

class GraphRequests : public test::PlotFixture {
protected:
    GraphRequests() {
        for (const char* name : {"x", "y", "z", "r", "t", "k"}) {
            (void)DeclareVar(name, CLASS_VARIABLE, root());
        }
        (void)DeclareVar(std::string(1, THETA_CHAR), CLASS_VARIABLE, root());
    }

    // The statement of `text`, selected whole.
    MathObj SelectStatement(std::string_view text) {
        MathObj row = AddStatement(text);
        RebuildKnowledge(root());
        UnselectAll();
        SelectObj(Expr(row), SEL_WHOLE);
        return row;
    }

    // The last graph among the root's rows.
    MathObj LastGraph() {
        for (int32_t i = SubObjCount(root()) - 1; i >= FirstProp(root()); --i) {
            if (IsGraphObj(GetSubObj(root(), i))) {
                return GetSubObj(root(), i);
            }
        }
        return nullptr;
    }

    static std::vector<MathObj> RowsOfType(MathObj graph, char type) {
        std::vector<MathObj> rows;
        for (int32_t i = FirstProp(graph); i < SubObjCount(graph); ++i) {
            if (ObjType(GetSubObj(graph, i)) == type) {
                rows.push_back(GetSubObj(graph, i));
            }
        }
        return rows;
    }

    static std::string Types(MathObj graph) {
        std::string types;
        for (int32_t i = FirstProp(graph); i < SubObjCount(graph); ++i) {
            types += ObjType(GetSubObj(graph, i));
        }
        return types;
    }

    static std::string Slot(MathObj row, int32_t i) { return WriteExpr(GetSubObj(row, i)); }

    test::ScriptedAnswers answers;
};

// y = x^2 as a Linear graph needs no dialog: the curve (x, y) over x = left...right, an x
// and a y axis, two grid families and the bound declarations under the block comment.
TEST_F(GraphRequests, LinearGraphOfAnEquationAsksNothing) {
    MathObj statement = SelectStatement("y=x^2");
    ASSERT_EQ(NewGraph(WHAT_GRAPH, KIND_LINEAR), 1);
    EXPECT_TRUE(answers.calls().empty());
    MathObj graph = GetSubObj(root(), IndexInParent(statement) + 1);
    ASSERT_EQ(ObjType(graph), OBJ_GRAPH_2D);
    EXPECT_EQ(Types(graph), "QRRXXVVVVL");
    const std::vector<MathObj> curves = RowsOfType(graph, OBJ_CURVE);
    ASSERT_EQ(curves.size(), 1U);
    EXPECT_EQ(Slot(curves[0], 1), "x,y");
    EXPECT_EQ(Slot(curves[0], 2), "x=left...right");
    EXPECT_EQ(RowsOfType(graph, OBJ_AXES).size(), 2U);
    EXPECT_EQ(RowsOfType(graph, OBJ_GRID_LINES).size(), 2U);
    EXPECT_EQ(RowsOfType(graph, OBJ_DECLARATION).size(), 4U);
    EXPECT_EQ(ObjType(GetSubObj(graph, FirstProp(graph))), OBJ_COMMENT);
    EXPECT_TRUE(notebook->changed);
    // The ranges were fitted to the curve: x over -3...3 gives y over 0...9.
    EXPECT_TRUE(alerts.entries().empty()) << alerts.entries().front().text;
    EXPECT_EQ(WriteExpr(GetSubObj(graph, 83)), "0...9");
}

// With the axes-through-zero setting the x axis crosses at max(bottom, min(0, top)).
TEST_F(GraphRequests, AxesThroughZeroCrossAtTheClampedZero) {
    notebook->settings.graphSymbols = 1;
    (void)SelectStatement("y=x^2");
    ASSERT_EQ(NewGraph(WHAT_GRAPH, KIND_LINEAR), 1);
    std::vector<std::string> points;
    for (MathObj axis : RowsOfType(LastGraph(), OBJ_AXES)) {
        points.push_back(Slot(axis, 1));
    }
    EXPECT_EQ(points,
              (std::vector<std::string>{"max(left,min(0,right)),y", "x,max(bottom,min(0,top))"}));
}

// r = cos(theta) as a Polar graph: r on axis 0, theta sampled over 0...2 pi, radius declared.
TEST_F(GraphRequests, PolarGraphPutsTheRadiusOnTheFirstAxis) {
    const std::string theta(1, THETA_CHAR);
    (void)SelectStatement("r=cos(" + theta + ")");
    ASSERT_EQ(NewGraph(WHAT_GRAPH, KIND_POLAR), 1);
    EXPECT_TRUE(answers.calls().empty());
    MathObj graph = LastGraph();
    const std::vector<MathObj> curves = RowsOfType(graph, OBJ_CURVE);
    ASSERT_EQ(curves.size(), 1U);
    EXPECT_EQ(Slot(curves[0], 1), "frompolar(r," + theta + ")");
    EXPECT_EQ(Slot(curves[0], 2), theta + "=0...2*\xB9");
    EXPECT_EQ(RowsOfType(graph, OBJ_DECLARATION).size(), 5U);
}

// A scatter request with nothing selected asks with three rows x, y, n; with nothing to
// take points from, the graph it made goes again and 66359 says why.
TEST_F(GraphRequests, ScatterWithoutSelectionAsksThreeRows) {
    std::string letters;
    answers.expect("RunGraphVar3Dialog", 1, [&letters](void* data) {
        const auto& record = *static_cast<GraphVarRecord*>(data);
        for (int32_t row = 0; row < record.rowCount; ++row) {
            letters += GraphVarLabelParts(row).letter;
        }
    });
    UnselectAll();
    const int32_t rows = SubObjCount(root());
    EXPECT_EQ(test::ThrownCode([] { (void)NewGraph(WHAT_GRAPH, KIND_SCATTER); }), BadScatPlotError);
    EXPECT_EQ(letters, "xyn");
    EXPECT_EQ(answers.calls().size(), 1U);
    EXPECT_EQ(SubObjCount(root()), rows);
}

// Two independents are wanted for a contour plot, so its dialog always asks; the last row
// reads as the contour variable.
TEST_F(GraphRequests, ContourAlwaysAsksAndCancelBuildsNothing) {
    (void)SelectStatement("z=x*y");
    std::string label;
    answers.expect("RunGraphVar3Dialog", 0, [&label](void*) {
        const GraphVarLabelText parts = GraphVarLabelParts(2);
        label = parts.before + parts.letter + parts.after;
    });
    const int32_t rows = SubObjCount(root());
    EXPECT_EQ(NewGraph(WHAT_GRAPH, KIND_CONTOUR_2D), 0);
    EXPECT_EQ(label, test::CodeText(rid_ContourVariableString) + "A");
    EXPECT_EQ(SubObjCount(root()), rows);
}

// With the dialog's answer the contour is (x, y) over both bound ranges, valued z.
TEST_F(GraphRequests, ContourFromTheDialogsAnswer) {
    (void)SelectStatement("z=x*y");
    answers.expect("RunGraphVar3Dialog", 1);
    ASSERT_EQ(NewGraph(WHAT_GRAPH, KIND_CONTOUR_2D), 1);
    const std::vector<MathObj> contours = RowsOfType(LastGraph(), OBJ_CONTOUR);
    ASSERT_EQ(contours.size(), 1U);
    EXPECT_EQ(Slot(contours[0], 1), "x,y");
    EXPECT_EQ(Slot(contours[0], 2), "x=left...right");
    EXPECT_EQ(Slot(contours[0], 3), "y=bottom...top");
    EXPECT_EQ(Slot(contours[0], 4), "z");
}

// Blank slots: placeholder ranges, the block comment and the bound declarations, nothing
// else, and no dialog.
TEST_F(GraphRequests, BlankSlotsGiveOnlyPlaceholderRanges) {
    notebook->settings.blankSlots = 1;
    (void)SelectStatement("y=x^2");
    ASSERT_EQ(NewGraph(WHAT_GRAPH, KIND_LINEAR), 1);
    MathObj graph = LastGraph();
    EXPECT_EQ(WriteExpr(GetSubObj(graph, 82)), "?");
    EXPECT_EQ(WriteExpr(GetSubObj(graph, 83)), "?");
    EXPECT_EQ(Types(graph), "QVVVV");
}

// The kind of an element request follows the graph's first curve: log(x), log(y) makes a
// scatter request log-log.
TEST_F(GraphRequests, ScatterOnALogLogCurveIsLogLog) {
    MathObj graph = NewGraphObj(nullptr, nullptr);
    AppendRow(graph, root());
    MathObj point = NewRowVector2Obj(test::ReadExpr("log(x)"), test::ReadExpr("log(y)"));
    AppendRow(NewLineElem(point, test::ReadExpr("x=1...2"), 5), graph);
    RebuildKnowledge(root());
    EXPECT_EQ(InferPlotKind(graph, WHAT_SCAT), KIND_SCAT_LOG_LOG);
    EXPECT_EQ(InferPlotKind(graph, WHAT_LINE), KIND_LOG_LOG);
}

TEST_F(GraphRequests, ElementWithoutAGraphIs66356) {
    (void)SelectStatement("y=x^2");
    EXPECT_EQ(test::ThrownCode([] { (void)NewGraph(WHAT_LINE, 0); }), CantFindNearestGraphError);
}

TEST_F(GraphRequests, ImplicitWithoutAnEquationIs66357) {
    (void)SelectStatement("x^2+y^2");
    EXPECT_EQ(test::ThrownCode([] { (void)NewGraph(WHAT_GRAPH, KIND_IMPLICIT); }),
              ImplicitNeedsEquationError);
}

// An implicit plot adds the difference statement and a zero-spaced contour of it.
TEST_F(GraphRequests, ImplicitPlotOfAnEquation) {
    // The difference is named by its text, "diff".
    const ScopedSeam<StringProvider> strings(test::compiledStrings());
    (void)SelectStatement("x^2+y^2=1");
    // Two independents are wanted: the dialog confirms x and y.
    answers.expect("RunGraphVar2Dialog", 1);
    ASSERT_EQ(NewGraph(WHAT_GRAPH, KIND_IMPLICIT), 1);
    MathObj graph = LastGraph();
    const std::vector<MathObj> contours = RowsOfType(graph, OBJ_CONTOUR);
    ASSERT_EQ(contours.size(), 1U);
    EXPECT_EQ(ElemOptionsOf(contours[0])->popups[OPT_SPACING].value, 1);
    bool difference = false;
    for (MathObj statement : RowsOfType(graph, OBJ_STATEMENT)) {
        difference = difference || Slot(statement, 0) == "diff_0=(x^2+y^2)-1";
    }
    EXPECT_TRUE(difference) << Types(graph) << " " << Slot(RowsOfType(graph, OBJ_STATEMENT)[0], 0);
}

// Missing roles are shown, one message each, and end the request.
TEST_F(GraphRequests, MissingRolesShowTheirMessage) {
    OwnedObj x(NewNameObj("x"));
    OwnedObj y(NewNameObj("y"));
    const struct {
        int32_t kind;
        int32_t axes;
        int32_t independents;
        int32_t dependents;
        int32_t code;
    } cases[] = {
        {KIND_LINEAR, 1, 1, 1, NotEnough2DSpacesError},
        {KIND_ILLUM_3D, 2, 2, 1, NotEnough3DSpacesError},
        {KIND_LINEAR, 2, 0, 1, NotEnoughIndsError},
        {KIND_LINEAR, 2, 1, 0, NotEnoughDepsError},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        SetWantedRoles(c.kind, Is3DKind(c.kind) ? 3 : 2, c.kind == KIND_ILLUM_3D ? 2 : 1, 1);
        ClearGraphVariables();
        _graphRoles.vars.clear();
        for (RoleList* list : {&_graphRoles.dependents, &_graphRoles.independents,
                               &_graphRoles.axes, &_graphRoles.extras}) {
            list->count = 0;
        }
        MathObj vars[] = {x.get(), y.get()};
        for (int32_t i = 0; i < c.axes; ++i) {
            (void)AddRoleVariable(_graphRoles.axes, vars[i]);
        }
        for (int32_t i = 0; i < c.independents; ++i) {
            (void)AddRoleVariable(_graphRoles.independents, vars[i]);
        }
        for (int32_t i = 0; i < c.dependents; ++i) {
            (void)AddRoleVariable(_graphRoles.dependents, vars[1 - i]);
        }
        EXPECT_FALSE(CheckGraphRoles(c.kind));
        ASSERT_FALSE(alerts.entries().empty());
        EXPECT_EQ(alerts.entries().back().text, test::CodeText(c.code));
    }
    // Scatter kinds fill what is missing with generated variables instead.
    SetWantedRoles(KIND_SCATTER, 2, 1, 2);
    ClearGraphVariables();
    _graphRoles.axes.count = 0;
    _graphRoles.dependents.count = 0;
    EXPECT_TRUE(CheckGraphRoles(KIND_SCATTER));
    EXPECT_EQ(_graphRoles.dependents.count, 2);
    EXPECT_EQ(_graphRoles.axes.count, 2);
    ForgetGraphVariables();
}

// A curve added to a graph with one curve takes the second style and colour of the cycle.
TEST_F(GraphRequests, AddedCurveTakesTheNextStyleAndColour) {
    (void)SelectStatement("y=x^2");
    ASSERT_EQ(NewGraph(WHAT_GRAPH, KIND_LINEAR), 1);
    MathObj graph = LastGraph();
    (void)SelectStatement("y=x^3");
    ASSERT_EQ(NewGraph(WHAT_LINE, 0), 1);
    const std::vector<MathObj> curves = RowsOfType(graph, OBJ_CURVE);
    ASSERT_EQ(curves.size(), 2U);
    EXPECT_EQ(ElemOptionsOf(curves[1])->popups[OPT_STYLE].value, 2);
    EXPECT_EQ(ColourOptionRGB(ElemOptionsOf(curves[1])->colour), 0xFF0000);
}

// A complex-plane graph asks with its first two rows reading Real and Imaginary, each with
// that row chosen: OK as it opens puts both names on the plane's axes and plots the selected
// function's modulus over them. (With nothing chosen there, OK would always end in "not
// enough axes".)
TEST_F(GraphRequests, ComplexPlaneDialogStartsWithRealAndImaginaryChosen) {
    (void)SelectStatement("y=x^2");
    std::vector<int32_t> chosen;
    answers.expect("RunGraphVar4Dialog", 1, [&chosen](void* data) {
        const auto& record = *static_cast<GraphVarRecord*>(data);
        for (int32_t row = 0; row < record.rowCount; ++row) {
            chosen.push_back(record.rows[static_cast<size_t>(row)].selectedRow);
        }
    });
    ASSERT_EQ(NewGraph(WHAT_GRAPH, KIND_COMPLEX_3D), 1);
    ASSERT_EQ(chosen.size(), 4U);
    EXPECT_EQ(chosen[0], 0);
    EXPECT_EQ(chosen[1], 0);
    EXPECT_TRUE(alerts.entries().empty()) << alerts.entries().front().text;
    MathObj graph = LastGraph();
    ASSERT_EQ(ObjType(graph), OBJ_GRAPH_3D);
    const std::vector<MathObj> surfaces = RowsOfType(graph, OBJ_SURFACE);
    ASSERT_EQ(surfaces.size(), 1U);
    const std::string re = test::CodeText(rid_RealString);
    const std::string im = test::CodeText(rid_ImaginaryString);
    EXPECT_EQ(Slot(surfaces[0], 1).rfind(re + "," + im + ",", 0), 0U) << Slot(surfaces[0], 1);
}

// A table of f(x) under Graph > 2-D > Linear: no dialog, f over x, and the x range is the
// table's start : end.
TEST_F(GraphRequests, LinearGraphOfATableSpansTheTable) {
    (void)DeclareVar("f", CLASS_FUNCTION, root());
    std::vector<double> values;
    for (int32_t i = 0; i <= 20; ++i) {
        values.push_back(0.01 * i * i);
    }
    MathObj table = NewRealTable(0.5, 0.1, 21, values.data());
    DisposeObj(DetachSubObj(table, TABLE_HEADING));
    SetSubObj(table, TABLE_HEADING, test::ReadExpr("f(x)"));
    AppendRow(table, root());
    RebuildKnowledge(root());
    UnselectAll();
    SelectObj(table, SEL_WHOLE);
    ASSERT_EQ(NewGraph(WHAT_GRAPH, KIND_LINEAR), 1);
    EXPECT_TRUE(answers.calls().empty());
    EXPECT_TRUE(alerts.entries().empty()) << alerts.entries().front().text;
    MathObj graph = LastGraph();
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(WriteExpr(GetSubObj(graph, 82)), "0.5...2.5");
    const std::vector<MathObj> curves = RowsOfType(graph, OBJ_CURVE);
    ASSERT_EQ(curves.size(), 1U);
    EXPECT_EQ(Slot(curves[0], 1), "x,f");
    EXPECT_EQ(Slot(curves[0], 2), "x=left...right");
    // The plotted f is the table's function: at x = 1 it has the table's value there.
    MathObj point = GetSubObj(curves[0], 1);
    MathObj x = GetSubObj(point, 0);
    BindVarReal(x, 1);
    EXPECT_NEAR(CalcReal(GetSubObj(point, 1)), 0.25, 1e-12);
    UnbindVar(x);
}

// The title is asked for: OK adds the tag and its text one indent deeper, Cancel nothing.
TEST_F(GraphRequests, TitleThroughItsDialog) {
    (void)SelectStatement("y=x^2");
    ASSERT_EQ(NewGraph(WHAT_GRAPH, KIND_LINEAR), 1);
    MathObj graph = LastGraph();
    const int32_t rows = SubObjCount(graph);
    answers.expect("RunTagTextDialog", 0);
    EXPECT_EQ(NewGraph(WHAT_TITLE, 0), 0);
    EXPECT_EQ(SubObjCount(graph), rows);
    std::string shown;
    answers.expect("RunTagTextDialog", 1, [&shown](void* data) {
        auto& record = *static_cast<TagTextRecord*>(data);
        shown = record.text.data();
        const std::string typed = "Parabola";
        std::copy(typed.begin(), typed.end() + 1, record.text.begin());
    });
    ASSERT_EQ(NewGraph(WHAT_TITLE, 0), 1);
    EXPECT_EQ(shown, "abcd");
    ASSERT_EQ(SubObjCount(graph), rows + 2);
    MathObj tag = GetSubObj(graph, rows);
    MathObj text = GetSubObj(graph, rows + 1);
    EXPECT_EQ(ObjType(tag), OBJ_TITLE_TAG);
    EXPECT_EQ(Slot(tag, 1), "(left+right)/2,top");
    EXPECT_EQ(Slot(tag, 2), "left,bottom");
    EXPECT_EQ(ObjType(text), OBJ_COMMENT);
    EXPECT_EQ(Blk(text).indent, Blk(tag).indent + 1);
}

// The variable list of a theory inside another lists each visible name once, outer ones
// first, a name declared again inside at the inner place; the extra row has no item.
TEST_F(GraphRequests, VariableListListsEachVisibleNameOnce) {
    MathObj inner = AddSubTheory();
    (void)DeclareVar("a", CLASS_VARIABLE, inner);
    (void)DeclareVar("x", CLASS_VARIABLE, inner);
    RebuildKnowledge(root());
    SetTheoryImmature(inner);
    PrepVarListBox(true, false, true, true);
    std::vector<std::string> names;
    EXPECT_EQ(VarListItem(0), nullptr);
    for (int32_t i = 1; i <= VarListCount(); ++i) {
        test::ObjPtr item(VarListItem(i));
        names.push_back(WriteExpr(item.get()));
    }
    const std::string theta(1, THETA_CHAR);
    // Declarations stand first in their theory, so the last declared comes first.
    EXPECT_EQ(names, (std::vector<std::string>{theta, "k", "t", "r", "z", "y", "x", "a"}));
    EXPECT_EQ(VarListItem(VarListCount() + 1), nullptr);
    DisposeVarList();
    ClearCurrentTheory();
}

// Without any knowledge the list cannot be prepared.
TEST_F(GraphRequests, VariableListWithoutATheoryIs66201) {
    ClearCurrentTheory();
    EXPECT_EQ(test::ThrownCode([] { PrepVarListBox(false, false, false, false); }),
              NoNamesInNotebookError);
}

// An element request is recorded for Undo: undoing takes the new curve out again.
TEST_F(GraphRequests, AddedElementIsUndoable) {
    (void)SelectStatement("y=x^2");
    ASSERT_EQ(NewGraph(WHAT_GRAPH, KIND_LINEAR), 1);
    MathObj graph = LastGraph();
    (void)SelectStatement("y=x^3");
    const int32_t rows = SubObjCount(graph);
    ASSERT_EQ(NewGraph(WHAT_LINE, 0), 1);
    ASSERT_EQ(SubObjCount(graph), rows + 1);
    DoUndo();
    EXPECT_EQ(SubObjCount(graph), rows);
}

// A name typed but not yet declared is asked about by a graph request once its record has
// started; the declaration is part of the request's Undo record, whether the request makes a
// graph or adds axes to one: Undo takes it out with the rows made, Undo again puts all back.
TEST_F(GraphRequests, ANameTheRequestDeclaredGoesWithItsUndo) {
    struct Case {
        const char* name;
        int32_t what;
        int32_t kind;
    };
    for (const Case& c : {Case{"axes", WHAT_AXES, 0}, Case{"linear", WHAT_GRAPH, KIND_LINEAR}}) {
        SCOPED_TRACE(c.name);
        (void)SelectStatement("y=x^2");
        if (c.what != WHAT_GRAPH) {
            ASSERT_EQ(NewGraph(WHAT_GRAPH, KIND_LINEAR), 1);
        }
        MathObj typed = AddStatement("w+1");
        answers.expect("RunDeclareNormalDialog", 0);
        const std::string before = test::WriteNotebookText(*notebook);
        ASSERT_EQ(NewGraph(c.what, c.kind), 1);
        const std::string after = test::WriteNotebookText(*notebook);
        ASSERT_NE(FindDecl(root(), "w"), nullptr) << after;
        DoUndo();
        EXPECT_EQ(test::WriteNotebookText(*notebook), before);
        DoUndo();
        EXPECT_EQ(test::WriteNotebookText(*notebook), after);
        // The next case starts without w.
        UndoReset();
        DeleteSubObjs(root(), IndexInParent(typed), IndexInParent(typed) + 1);
        MathObj w = FindDecl(root(), "w");
        DeleteSubObjs(root(), IndexInParent(w), IndexInParent(w) + 1);
    }
}

} // namespace
} // namespace qv
