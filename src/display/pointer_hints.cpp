/*
 * Finds the pointer shape and help text for a point by walking the object tree from the root to
 * the innermost visible object under it. CursorTest descends into the first child that contains
 * the point; where none does, a table indexed by object type supplies the handler that fills in
 * the hint. On the way back from missed children it cuts their boxes from the rectangle that goes
 * with the answer. The walk keeps the current absolute box in the shared metrics M, so
 * PointerHintAt clears those entries before it starts. A selection hit with Control held is
 * answered before any walk.
 */
#include "display/pointer_hints.h"

#include <algorithm>
#include <array>

#include "base/assert_log.h"
#include "display/abs_box.h"
#include "display/disp_metrics.h"
#include "display/layout.h"
#include "display/row_kinds.h"
#include "display/selection_hilite.h"
#include "gen/rids.h"
#include "math/declarations.h"
#include "math/statement.h"
#include "math/store.h"
#include "math/symbols.h"
#include "math/type_chars.h"
#include "math/type_table.h"
#include "math/types.h"
#include "math/value_class.h"

namespace qv {
namespace {

using HintHandler = void (*)(MathObj, oPoint, PointerHint*);

// Value classes of declarations.
constexpr int32_t VALUE_CONSTANT = 1;
// GetClass results are compared with these values in NameRule; both operator values lead to the
// same hint.
constexpr int32_t VALUE_VARIABLE = 2;
constexpr int32_t VALUE_OPERATOR = 3;
constexpr int32_t VALUE_OPERATOR_2 = 4;
constexpr int32_t VALUE_FUNCTION = 5;

// The id is a template argument because a table entry is a plain function pointer and can carry no
// data of its own.
template <int32_t HINT>
void FixedHint(MathObj /*obj*/, oPoint /*point*/, PointerHint* answer) {
    answer->hint = HINT;
}

// Graphs: the frame's controls, corner boxes and plot area refine the graph's own hint.
template <int32_t HINT>
void GraphHint(MathObj obj, oPoint point, PointerHint* answer) {
    // Set before the call, so that the graph's own hint remains wherever partAt does not replace
    // it.
    answer->hint = HINT;
    seam<GraphRowKind>().partAt(obj, point, answer->shape, answer->hint, answer->rect);
}

// Rows: over the icon cell the hint names the icon, for that cell only.
void IconRule(oPoint point, PointerHint* answer) {
    // With the row at left 20 and top 100, a cell of 16, a baseline of 12 and a half cell of 8,
    // the icon takes x up to 36 and y from 104 to 120.
    const int32_t cell = M[M_CELL];
    const int32_t baseline = M[M_ABS_TOP] + M[M_ABS_BASELINE];
    const int32_t half = M[M_HALF_CELL];
    // The left side needs no test, since CursorTest calls handlers only for points inside the
    // row's box.
    if (point.x <= M[M_ABS_LEFT] + cell && point.y >= baseline - half &&
        point.y <= baseline + half) {
        answer->hint = rid_PropIconHelpString;
        answer->rect.right = M[M_ABS_LEFT] + cell;
        answer->rect.top = baseline - half;
        answer->rect.bottom = baseline + half;
    }
}

template <int32_t HINT>
void RowHint(MathObj /*row*/, oPoint point, PointerHint* answer) {
    answer->hint = HINT;
    // Runs last, so that the icon's hint replaces the row's own.
    IconRule(point, answer);
}

void NameRule(MathObj obj, PointerHint* answer) {
    // BindName is asked only for an OBJ_NAME. If it still answers OBJ_NAME, the hint depends on
    // whether the parent is a declaration, and the value class is not consulted.
    if (ObjType(obj) == OBJ_NAME && BindName(obj) == OBJ_NAME) {
        const MathObj parent = ParentOf(obj);
        answer->hint = parent != nullptr && ObjType(parent) == OBJ_DECLARATION
                           ? rid_VarDefSymHelpString
                           : rid_SymHelpString;
        return;
    }
    const int32_t valueClass = GetClass(obj);
    const MathObj parent = ParentOf(obj);
    // Tested before the value class switch, so a constant with a symbol code gets the predefined
    // name's hint and not the constant's.
    if (SymbolCodeOf(obj) != 0) {
        answer->hint =
            valueClass == VALUE_FUNCTION ? rid_PredefFuncHelpString : rid_PredefNameHelpString;
        return;
    }
    switch (valueClass) {
    case VALUE_CONSTANT:
        answer->hint = rid_ConstantNameHelpString;
        break;
    case VALUE_VARIABLE:
        answer->hint = rid_VariableNameHelpString;
        break;
    case VALUE_OPERATOR:
    case VALUE_OPERATOR_2:
        answer->hint = rid_OperatorNameHelpString;
        break;
    case VALUE_FUNCTION:
        answer->hint = parent != nullptr && ObjType(parent) == OBJ_VALUE_TABLE
                           ? rid_TableFuncHelpString
                           : rid_FunctionNameHelpString;
        break;
    // An unlisted class leaves the hint at the 0 that CursorTest put there.
    default:
        break;
    }
}

void NameHint(MathObj obj, oPoint /*point*/, PointerHint* answer) {
    NameRule(obj, answer);
}

// Directly under a value table the call has a hint of its own. Elsewhere the call is described by
// its head: the first sub-objects are followed down to an OBJ_VAR, and NameRule picks the hint for
// that. If the chain ends without one, the hint stays 0.
void ApplyHint(MathObj obj, oPoint /*point*/, PointerHint* answer) {
    const MathObj parent = ParentOf(obj);
    if (parent != nullptr && ObjType(parent) == OBJ_VALUE_TABLE) {
        answer->hint = rid_TableFcallHelpString;
        return;
    }
    MathObj o = obj;
    while (o != nullptr && ObjType(o) != OBJ_VAR) {
        o = SubObjCount(o) > 0 ? GetSubObj(o, 0) : nullptr;
    }
    if (o != nullptr) {
        NameRule(o, answer);
    }
}

// A matrix directly inside a piecewise object answers with the same hint as the piecewise object
// itself, so the text does not change between the two.
void MatrixHint(MathObj obj, oPoint /*point*/, PointerHint* answer) {
    const MathObj parent = ParentOf(obj);
    answer->hint = parent != nullptr && ObjType(parent) == OBJ_PIECEWISE ? rid_ConditionalHelpString
                                                                         : rid_MatrixHelpString;
}

void StatementHint(MathObj row, oPoint point, PointerHint* answer) {
    // The working flag takes precedence over the row's type, so a working conclusion gets neither
    // of the conclusion hints.
    const bool working = (StatementFields(row).flags & STATEMENT_WORKING) != 0;
    if (working) {
        answer->hint = rid_WorkingStmtHelpString;
    } else if (ObjType(row) == OBJ_STATEMENT) {
        answer->hint = rid_AssumptionHelpString;
    } else {
        answer->hint = rid_ConclusionHelpString;
        const MathObj expr = StatementExpr(row);
        // The expression's box is relative to the row: with the row at 20 and a right edge of 150,
        // x = 170 still belongs to the conclusion and x = 171 gets the step hint.
        if (expr != nullptr && point.x > M[M_ABS_LEFT] + Blk(expr).box[BOX_RIGHT]) {
            answer->hint = rid_ConclusionStepHelpString;
        }
    }
    IconRule(point, answer);
}

void DeclarationHint(MathObj row, oPoint point, PointerHint* answer) {
    // A symbol field of 0 marks a declaration of the user's own name; any other value means a
    // predefined one.
    answer->hint = DeclFields(row).symbolField.value == 0 ? rid_UserDefinedNameDefHelpStr3E
                                                          : rid_PreDefinedNameDefHelpString;
    IconRule(point, answer);
}

// For the notebook root: the point lies between rows, so the standard pointer without text is left
// as the answer.
void NoHint(MathObj /*obj*/, oPoint /*point*/, PointerHint* /*answer*/) {
}

// The table's default entry. A type without a handler fails the check here, and the hint stays 0.
void UnCursor(MathObj /*obj*/, oPoint /*point*/, PointerHint* /*answer*/) {
    QV_CHECK(false, "UnCursor");
}

// Built at compile time. A new object type that the walk can reach needs an entry here, otherwise
// it falls to UnCursor.
constexpr TypeTable<HintHandler> MakeHintTable() {
    TypeTable<HintHandler> table(&UnCursor);
    table
        .set({OBJ_FACTORIAL, OBJ_NTH_ROOT, OBJ_SQRT, OBJ_PAREN, OBJ_PRODUCT, OBJ_QUOTIENT,
              OBJ_RANGE, OBJ_POWER, OBJ_SUBSCRIPT, OBJ_CONJUGATE, OBJ_CROSS, OBJ_DOT, OBJ_DERIV_OP,
              OBJ_ABS},
             &FixedHint<rid_ExpressionHelpString>)
        .set({OBJ_EQUAL}, &FixedHint<rid_EquationHelpString>)
        .set({OBJ_LESS, OBJ_GREATER, OBJ_LESS_EQUAL, OBJ_NOT_EQUAL, OBJ_GREATER_EQUAL},
             &FixedHint<rid_InequalityHelpString>)
        .set({OBJ_SUM}, &FixedHint<rid_PlusHelpString>)
        .set({OBJ_NEG}, &FixedHint<rid_NegateHelpString>)
        .set({OBJ_EVAL_BAR}, &FixedHint<rid_EvalAtHelpString>)
        .set({OBJ_PLACEHOLDER}, &FixedHint<rid_UnkHelpString>)
        .set({OBJ_PATTERN}, &FixedHint<rid_WildCardHelpString>)
        .set({OBJ_INT, OBJ_NUM_TEXT, OBJ_REAL}, &FixedHint<rid_NumHelpString>)
        .set({OBJ_INTEGRAL}, &FixedHint<rid_IntegralHelpString>)
        .set({OBJ_LIMIT}, &FixedHint<rid_LimitHelpString>)
        .set({OBJ_SUMMATION}, &FixedHint<rid_SummationHelpString>)
        .set({OBJ_INDEX_PRODUCT}, &FixedHint<rid_PiProductHelpString>)
        .set({OBJ_PIECEWISE}, &FixedHint<rid_ConditionalHelpString>)
        .set({OBJ_MATRIX}, &MatrixHint)
        .set({OBJ_VAR, OBJ_NAME}, &NameHint)
        .set({OBJ_APPLY}, &ApplyHint)
        .set({OBJ_SUB_THEORY}, &FixedHint<rid_CaseTheoryHelpString>)
        .set({OBJ_NOTEBOOK_ROOT}, &NoHint)
        .set({OBJ_GRAPH_2D}, &GraphHint<rid_GraphHelpString>)
        .set({OBJ_GRAPH_3D}, &GraphHint<rid_G3DHelpString>)
        .set({OBJ_STATEMENT, OBJ_CONCLUSION}, &StatementHint)
        .set({OBJ_DECLARATION}, &DeclarationHint)
        .set({OBJ_PAGE_BREAK}, &RowHint<rid_PageBreakHelpString>)
        .set({OBJ_SURFACE}, &RowHint<rid_SurfaceHelpString>)
        .set({OBJ_VECTOR_FIELD}, &RowHint<rid_FieldPHelpString>)
        .set({OBJ_RULE}, &RowHint<rid_RuleHelpString>)
        .set({OBJ_INDEPENDENCE}, &RowHint<rid_IndepHelpString>)
        .set({OBJ_CURVE}, &RowHint<rid_CurvePlotHelpString>)
        .set({OBJ_VALUE_TABLE}, &RowHint<rid_TableHelpString>)
        .set({OBJ_CONTOUR}, &RowHint<rid_ContourHelpString>)
        .set({OBJ_COMMENT}, &RowHint<rid_CommentHelpString>)
        .set({OBJ_GRID_LINES}, &RowHint<rid_GridPlotHelpString>)
        .set({OBJ_POINT_SET}, &RowHint<rid_ScatPlotHelpString>)
        .set({OBJ_AXES}, &RowHint<rid_AxisPlotHelpString>)
        .set({OBJ_TITLE_TAG}, &RowHint<rid_TagPlotHelpString>);
    return table;
}

constexpr TypeTable<HintHandler> HINT_TABLE = MakeHintTable();

} // namespace

bool CursorTest(MathObj obj, oPoint point, PointerHint* answer) {
    if (obj == nullptr || (Blk(obj).flags & OBJ_HIDDEN) != 0) {
        return false;
    }
    // The loop below needs this object's box in M again after each child's call, so the change
    // made by EnterObjBox is confined to this scope.
    const AbsBoxScope scope;
    EnterObjBox(obj);
    const oZone box = CurrentAbsBox();
    if (!oPtInZone(box, point)) {
        return false;
    }
    oZone candidate = box;
    const int32_t count = SubObjCount(obj);
    for (int32_t i = FirstSubObjIndex(obj); i < count; ++i) {
        const MathObj child = GetSubObj(obj, i);
        if (child == nullptr || (Blk(child).flags & OBJ_HIDDEN) != 0) {
            continue;
        }
        // The first child that contains the point wins, and its answer goes up unchanged through
        // all the enclosing calls.
        if (CursorTest(child, point, answer)) {
            return true;
        }
        // Child boxes are relative to this object: with box.left 10, a child from 20 to 50 lies at
        // 30 to 60. Cutting it off keeps this object's answer from being reused over the child.
        const ObjBlock& c = Blk(child);
        const oZone childBox{box.left + c.box[BOX_LEFT],
                             box.top + c.box[BOX_TOP],
                             box.left + c.box[BOX_RIGHT],
                             box.top + c.box[BOX_BOTTOM],
                             0,
                             0};
        oZoneClipAway(candidate, point, childBox);
    }
    // Defaults go in before the handler runs, since handlers may narrow the rectangle or leave the
    // hint alone. On a miss the answer is not touched at all.
    answer->rect = candidate;
    answer->shape = POINTER_STANDARD;
    answer->hint = 0;
    HINT_TABLE[ObjType(obj)](obj, point, answer);
    return true;
}

PointerHint PointerHintAt(MathObj root, oPoint point, int32_t width, int32_t height,
                          bool controlHeld) {
    PointerHint answer;
    if (_drawPane == nullptr) {
        QV_CHECK(false, "nb:cursor");
        return answer;
    }
    oZone selected;
    MathObj obj = nullptr;
    // The selection is searched only with Control held; a hit outranks the hint of the object
    // beneath.
    if (controlHeld && HitSelection(point, &selected, &obj)) {
        answer.shape = POINTER_DRAG;
        answer.hint = IsRowObj(obj) ? rid_OutliningHelpString : rid_ManipHelpString;
        answer.rect = selected;
        return answer;
    }
    // The root has no parent, so its box is taken relative to 0, 0. The end is one past
    // M_ABS_SECOND because std::fill excludes it.
    std::fill(M.begin() + M_ABS_LEFT, M.begin() + M_ABS_SECOND + 1, 0);
    if (root != nullptr && CursorTest(root, point, &answer)) {
        return answer;
    }
    answer = PointerHint{};
    answer.rect = oZone{0, 0, width, height, 0, 0};
    if (root != nullptr) {
        const ObjBlock& b = Blk(root);
        // The root's box needs no offset here, as it already counts from the view's origin.
        // Without a root the whole view stays the rectangle.
        oZoneClipAway(
            answer.rect, point,
            oZone{b.box[BOX_LEFT], b.box[BOX_TOP], b.box[BOX_RIGHT], b.box[BOX_BOTTOM], 0, 0});
    }
    return answer;
}

} // namespace qv
