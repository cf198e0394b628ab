/*
 * Runs lesson steps directly on the current notebook, mostly by finding an object and selecting
 * it. The selection steps mostly start from the first selected object, climb to its row, walk to
 * the wanted equation or earlier statement and hand the part found to SelectOnly. The graph detail
 * and colour steps instead search backwards from the notebook's root. Finders answer null when
 * nothing fits, and the step then leaves the selection and the notebook alone. Since a step reads
 * the selection its predecessor left, the order within a lesson page matters.
 */
#include "lessons/lesson_steps.h"

#include <vector>

#include "display/invalidate.h"
#include "graph/new_graph.h"
#include "math/declarations.h"
#include "math/knowledge.h"
#include "math/numbers.h"
#include "math/rule_rows.h"
#include "math/statement.h"
#include "math/store.h"
#include "math/type_chars.h"
#include "math/types.h"
#include "notebook/graph_objects.h"
#include "notebook/notebook.h"
#include "notebook/selection.h"
#include "notebook/undo.h"

namespace qv {
namespace {

// The Graph menu's kinds.
constexpr int32_t NEW_GRAPH = 2;
constexpr int32_t NEW_LINE = 3;
constexpr int32_t KIND_SCATTER = 161;
constexpr int32_t KIND_SCATTER_3D = 230;
constexpr int32_t KIND_SPACE_CURVE = 242;

// The red the last page of the graph-lines lesson gives a line.
constexpr int32_t LESSON_LINE_COLOUR = 0xFF0000;

// The last row at or below `theory` (into sub-theories, not into graphs) that `wanted` takes.
template <typename Wanted>
MathObj LastRow(MathObj theory, Wanted wanted) {
    // Null comes in when there is no current notebook, so callers need not test for one.
    if (theory == nullptr) {
        return nullptr;
    }
    // Counting down makes the first match the last one. A sub-theory is itself offered to wanted
    // before its rows are searched.
    for (int32_t i = SubObjCount(theory) - 1; i >= FirstSubObjIndex(theory); --i) {
        MathObj row = GetSubObj(theory, i);
        if (row == nullptr || !IsRowObj(row)) {
            continue;
        }
        if (wanted(row)) {
            return row;
        }
        // A graph's own rows are reached only by passing the graph as theory, as
        // LessonColourGraphLine does.
        if (ObjType(row) == OBJ_SUB_THEORY) {
            if (MathObj inner = LastRow(row, wanted)) {
                return inner;
            }
        }
    }
    return nullptr;
}

MathObj LastGraph() {
    return LastRow(CurrentNotebook() != nullptr ? CurrentNotebook()->root : nullptr,
                   [](MathObj r) { return IsGraphObj(r); });
}

MathObj SelectedRow() {
    if (CurrentSelList() == nullptr || CurrentSelList()[0].obj == nullptr) {
        return nullptr;
    }
    return RowOf(CurrentSelList()[0].obj);
}

// The row before `row` in reading order; at the top of a sub-theory, the row before it.
MathObj RowBefore(MathObj row) {
    MathObj theory = ParentOf(row);
    if (theory == nullptr) {
        return nullptr;
    }
    const int32_t index = IndexInParent(row);
    // A sub-theory standing before the row counts as one row and is not entered, so
    // StatementBefore passes over the statements inside it.
    if (index - 1 >= FirstSubObjIndex(theory)) {
        return GetSubObj(theory, index - 1);
    }
    // The climb stops at a theory that is no sub-theory, and this null ends the loop in
    // StatementBefore.
    return IsRowObj(theory) && ObjType(theory) == OBJ_SUB_THEORY ? RowBefore(theory) : nullptr;
}

// The nearest given statement before `row` (a row with an equation when `equation`).
MathObj StatementBefore(MathObj row, bool equation) {
    // The search begins one row up, so the given row is never its own answer.
    for (MathObj r = row != nullptr ? RowBefore(row) : nullptr; r != nullptr; r = RowBefore(r)) {
        // Conclusions are skipped too: only typed statements count here, while SelectedEquation
        // takes both.
        if (ObjType(r) != OBJ_STATEMENT) {
            continue;
        }
        MathObj expr = StatementExpr(r);
        if (!equation || (expr != nullptr && ObjType(expr) == OBJ_EQUAL)) {
            return r;
        }
    }
    return nullptr;
}

// The equation of the selected row; null when it holds none.
MathObj SelectedEquation() {
    MathObj row = SelectedRow();
    MathObj expr = IsStatementOrConclusion(row) ? StatementExpr(row) : nullptr;
    return expr != nullptr && ObjType(expr) == OBJ_EQUAL ? expr : nullptr;
}

MathObj Side(MathObj equation, int32_t side) {
    // Side 0 is the left and 1 the right, counted from the first operand's index.
    const int32_t index = FirstSubObjIndex(equation) + side;
    return index < SubObjCount(equation) ? GetSubObj(equation, index) : nullptr;
}

void SelectOnly(MathObj obj) {
    // A failed search may be passed straight in: the old selection then stays.
    if (obj == nullptr) {
        return;
    }
    UnselectAll();
    SelectObj(obj, SEL_WHOLE);
}

// The first variable or name met reading obj from the left.
MathObj FirstLetter(MathObj obj) {
    if (obj == nullptr) {
        return nullptr;
    }
    if (ObjType(obj) == OBJ_VAR || ObjType(obj) == OBJ_NAME) {
        return obj;
    }
    if (IsLeafType(obj)) {
        return nullptr;
    }
    for (int32_t i = FirstSubObjIndex(obj); i < SubObjCount(obj); ++i) {
        if (MathObj found = FirstLetter(GetSubObj(obj, i))) {
            return found;
        }
    }
    return nullptr;
}

// Whether a and b are the same letter: one declaration, or one unbound name.
bool SameLetter(MathObj a, MathObj b) {
    // A declared variable and an unbound name never match, even when they are spelled alike.
    if (ObjType(a) != ObjType(b)) {
        return false;
    }
    return ObjType(a) == OBJ_VAR ? getvardef(a) == getvardef(b) : ObjText(a) == ObjText(b);
}

// The letters below obj, read from the left.
void Letters(MathObj obj, std::vector<MathObj>& out) {
    if (obj == nullptr) {
        return;
    }
    if (ObjType(obj) == OBJ_VAR || ObjType(obj) == OBJ_NAME) {
        out.push_back(obj);
        return;
    }
    if (IsLeafType(obj)) {
        return;
    }
    for (int32_t i = FirstSubObjIndex(obj); i < SubObjCount(obj); ++i) {
        Letters(GetSubObj(obj, i), out);
    }
}

// Whether the letter is the base of a square.
bool IsSquaredLetter(MathObj letter) {
    MathObj power = ParentOf(letter);
    // The letter must be the base, at index 0: the x of 2^x is not taken.
    if (power == nullptr || ObjType(power) != OBJ_POWER || IndexInParent(letter) != 0) {
        return false;
    }
    MathObj exponent = GetSubObj(power, 1);
    // The 2 may be an integer object or still number text, and both forms count.
    return exponent != nullptr && ((ObjType(exponent) == OBJ_INT && IntObjValue(exponent) == 2) ||
                                   (ObjType(exponent) == OBJ_NUM_TEXT && ObjText(exponent) == "2"));
}

} // namespace

void LessonScatterGraph() {
    (void)NewGraph(NEW_GRAPH, KIND_SCATTER);
}
void LessonScatter3DGraph() {
    (void)NewGraph(NEW_GRAPH, KIND_SCATTER_3D);
}
void LessonSpaceCurveGraph() {
    (void)NewGraph(NEW_GRAPH, KIND_SPACE_CURVE);
}
void LessonLinearGraph() {
    (void)NewGraph(NEW_GRAPH, PLOT_LINEAR);
}
void LessonSurfaceGraph() {
    (void)NewGraph(NEW_GRAPH, PLOT_ILLUM_3D);
}
// In LessonG51 the relation y_2 = 2x + 1 is selected just before this step.
void LessonGraphLine() {
    (void)NewGraph(NEW_LINE, 0);
}

void LessonSelectLastTerm() {
    MathObj equation = SelectedEquation();
    MathObj left = equation != nullptr ? Side(equation, 0) : nullptr;
    // In 3x + 5 = 9 this selects the 5. A left side that is no sum has no last term to move, so
    // nothing changes.
    if (left != nullptr && ObjType(left) == OBJ_SUM && SubObjCount(left) > FirstSubObjIndex(left)) {
        SelectOnly(GetSubObj(left, SubObjCount(left) - 1));
    }
}

void LessonSelectFirstFactor() {
    MathObj equation = SelectedEquation();
    MathObj left = equation != nullptr ? Side(equation, 0) : nullptr;
    // Once the 5 has gone over, 3x = 4 has a product on its left, and the 3 is selected.
    if (left != nullptr && ObjType(left) == OBJ_PRODUCT &&
        SubObjCount(left) > FirstSubObjIndex(left)) {
        SelectOnly(GetSubObj(left, FirstSubObjIndex(left)));
    }
}

void LessonSelectLeftSide() {
    MathObj equation = SelectedEquation();
    SelectOnly(equation != nullptr ? Side(equation, 0) : nullptr);
}

void LessonSelectVariable() {
    MathObj equation = SelectedEquation();
    if (equation == nullptr) {
        return;
    }
    MathObj letter = FirstLetter(Side(equation, 0));
    // In 4 = x^16 the left side holds no letter, so the x on the right is taken.
    SelectOnly(letter != nullptr ? letter : FirstLetter(Side(equation, 1)));
}

void LessonSelectArgument() {
    // A typed f(x) becomes an application when knowledge is built; until then it is a product.
    FlushKnowledge();
    // Looked up only after the flush, because the rebuild may put an application where the product
    // stood.
    MathObj equation = SelectedEquation();
    MathObj left = equation != nullptr ? Side(equation, 0) : nullptr;
    if (left == nullptr || ObjType(left) != OBJ_APPLY || SubObjCount(left) < 2) {
        return;
    }
    MathObj argument = GetSubObj(left, 1);
    // Nested brackets are peeled one by one, so both (4) and ((4)) lead to the 4.
    while (argument != nullptr && ObjType(argument) == OBJ_PAREN && SubObjCount(argument) > 0) {
        argument = GetSubObj(argument, FirstSubObjIndex(argument));
    }
    SelectOnly(argument);
}

void LessonSelectQuadraticVariable() {
    MathObj equation = SelectedEquation();
    std::vector<MathObj> letters;
    Letters(equation != nullptr ? Side(equation, 0) : nullptr, letters);
    for (MathObj square : letters) {
        if (!IsSquaredLetter(square)) {
            continue;
        }
        // For x^2 - 5x + 3 the squared x pairs with the x of 5x. A square without a plain partner
        // is passed by: in y^2 + x^2 + x the y is skipped and the two x are selected.
        for (MathObj other : letters) {
            if (other != square && !IsSquaredLetter(other) && SameLetter(square, other)) {
                SelectOnly(square);
                SelectAdd(other, SEL_WHOLE);
                return;
            }
        }
    }
}

void LessonSelectBothRelations() {
    MathObj second = SelectedEquation();
    MathObj above = second != nullptr ? StatementBefore(RowOf(second), true) : nullptr;
    if (above == nullptr) {
        return;
    }
    // Both equations are found before this point, since the search itself starts from the
    // selection being cleared.
    UnselectAll();
    SelectObj(StatementExpr(above), SEL_WHOLE);
    SelectAdd(second, SEL_WHOLE);
}

void LessonSelectFirstOfThree() {
    MathObj row = SelectedRow();
    // With the selection on a conclusion below x = 2, x = 3 and x + 9, the third is x + 9, and two
    // more steps back reach x = 2.
    MathObj third =
        row != nullptr && ObjType(row) == OBJ_STATEMENT ? row : StatementBefore(row, false);
    MathObj second = third != nullptr ? StatementBefore(third, false) : nullptr;
    SelectOnly(second != nullptr ? StatementBefore(second, false) : nullptr);
}

void LessonSelectTwoRows() {
    MathObj row = SelectedRow();
    MathObj above = StatementBefore(row, false);
    // This also covers a missing selection, as StatementBefore answers null for a null row; past
    // here row is not null.
    if (above == nullptr) {
        return;
    }
    UnselectAll();
    SelectObj(above, SEL_WHOLE);
    SelectAdd(row, SEL_WHOLE);
}

void LessonSelectValueAbove() {
    // With y + 13 selected below y = 7, this selects the 7, which the 9 typed next in LessonG21
    // replaces. Statements without an equation are passed over.
    MathObj above = StatementBefore(SelectedRow(), true);
    SelectOnly(above != nullptr ? Side(StatementExpr(above), 1) : nullptr);
}

void LessonSelectLastStatement() {
    // Results derived below the last statement do not count, so the step still finds y + 13 after
    // it has been calculated.
    MathObj row = LastRow(CurrentNotebook() != nullptr ? CurrentNotebook()->root : nullptr,
                          [](MathObj r) { return ObjType(r) == OBJ_STATEMENT; });
    SelectOnly(row != nullptr ? StatementExpr(row) : nullptr);
}

void LessonSelectRelationAbove() {
    MathObj above = StatementBefore(SelectedRow(), true);
    SelectOnly(above != nullptr ? StatementExpr(above) : nullptr);
}

void LessonRuleForSimplify() {
    MathObj row = SelectedRow();
    // The step must run while the selection is still inside the rule, before the lesson starts
    // another statement.
    if (row != nullptr && ObjType(row) == OBJ_RULE) {
        SetRuleKind(row, RULE_KEY_SIMPLIFY);
    }
}

void LessonShowGraphDetails() {
    MathObj graph = LastGraph();
    GraphFields* fields = graph != nullptr ? GraphFieldsOf(graph) : nullptr;
    // Details already shown leave no undo record and do not mark the notebook changed.
    if (fields == nullptr || (fields->flags & GRAPH_DETAILS_SHOWN) != 0) {
        return;
    }
    // Saved before the flag is set, so that undo has the earlier state to return to.
    UndoResetSave(graph);
    fields->flags |= GRAPH_DETAILS_SHOWN;
    InvalObj(graph);
    SetNotebookChanged();
    RevealInViews(graph, -1);
}

void LessonColourGraphLine() {
    MathObj graph = LastGraph();
    // The search starts at the graph itself, because LastRow does not enter graphs from the
    // notebook's root.
    MathObj line = graph != nullptr
                       ? LastRow(graph, [](MathObj r) { return ObjType(r) == OBJ_CURVE; })
                       : nullptr;
    ElemOptions* options = line != nullptr ? ElemOptionsOf(line) : nullptr;
    if (options == nullptr) {
        return;
    }
    // The graph is saved rather than the line alone, and before the colour changes.
    UndoResetSave(graph);
    SetColourOption(options->colour, LESSON_LINE_COLOUR);
    ResetGraphSamples(graph);
    InvalObj(graph);
    SetNotebookChanged();
}

} // namespace qv
