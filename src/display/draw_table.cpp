// The per-type draw table: which routine draws each type of object.

#include "display/draw.h"
#include "display/draw_routines.h"
#include "display/size_routines.h"
#include "math/store.h"
#include "math/type_chars.h"
#include "math/type_table.h"

namespace qv {
namespace {

using DrawRoutine = void (*)(MathObj);

// The constructor gives every type the fallback first and the chained calls then replace it for
// the types they list, so a type added to the program without an entry here still has a routine to
// call, but is not drawn.
constexpr TypeTable<DrawRoutine> MakeDrawTable() {
    // Types without a routine share the size table's default, which logs "UnSize".
    TypeTable<DrawRoutine> table(&UnSize);
    // Types listed together share one routine, which is handed only the object: DrawScripted gets
    // powers and subscripts alike and has to find out from the object which one it has.
    table
        .set({OBJ_SUM, OBJ_PRODUCT, OBJ_NEG, OBJ_RANGE, OBJ_EQUAL, OBJ_LESS, OBJ_GREATER,
              OBJ_LESS_EQUAL, OBJ_GREATER_EQUAL, OBJ_NOT_EQUAL, OBJ_CROSS, OBJ_DOT},
             &DrawOperandsOf)
        .set({OBJ_INT, OBJ_REAL, OBJ_NUM_TEXT}, &DrawNumber)
        .set({OBJ_NAME}, &DrawName)
        .set({OBJ_VAR}, &DrawVariable)
        .set({OBJ_PLACEHOLDER}, &DrawPlaceholder)
        .set({OBJ_PATTERN}, &DrawPatternLetter)
        .set({OBJ_PAREN}, &DrawParenthesised)
        .set({OBJ_MATRIX}, &DrawMatrix)
        .set({OBJ_QUOTIENT}, &DrawQuotient)
        .set({OBJ_POWER, OBJ_SUBSCRIPT}, &DrawScripted)
        .set({OBJ_APPLY}, &DrawApplication)
        .set({OBJ_FACTORIAL}, &DrawFactorial)
        .set({OBJ_CONJUGATE}, &DrawConjugate)
        .set({OBJ_ABS}, &DrawAbsolute)
        .set({OBJ_PIECEWISE}, &DrawPiecewise)
        .set({OBJ_SQRT}, &DrawSquareRoot)
        .set({OBJ_NTH_ROOT}, &DrawRoot)
        .set({OBJ_INTEGRAL}, &DrawIntegral)
        .set({OBJ_SUMMATION}, &DrawSummation)
        .set({OBJ_INDEX_PRODUCT}, &DrawIndexProduct)
        .set({OBJ_LIMIT}, &DrawLimit)
        .set({OBJ_EVAL_BAR}, &DrawEvaluationBar)
        .set({OBJ_DERIV_OP}, &DrawDerivative)
        .set({OBJ_STATEMENT}, &DrawStatementRowType)
        .set({OBJ_CONCLUSION}, &DrawConclusionRow)
        .set({OBJ_PAGE_BREAK}, &DrawPageBreakRow)
        .set({OBJ_GRAPH_2D, OBJ_GRAPH_3D}, &DrawGraphRow)
        .set({OBJ_VALUE_TABLE}, &DrawTableRow)
        .set({OBJ_NOTEBOOK_ROOT}, &DrawRootTheory)
        .set({OBJ_SUB_THEORY}, &DrawSubTheory)
        .set({OBJ_COMMENT}, &DrawCommentRow)
        .set(WORDED_ROW_TYPES, &DrawWordedRow);
    return table;
}

// Built at compile time, so the table is complete before any code runs and does not depend on the
// order of static initialisation.
constexpr TypeTable<DrawRoutine> DRAW_TABLE = MakeDrawTable();

} // namespace

// Picks the routine by the object's type and calls it with the same object; an OBJ_SQRT object
// goes to DrawSquareRoot, one of an unlisted type to UnSize.
void DrawByType(MathObj obj) {
    DRAW_TABLE[ObjType(obj)](obj);
}

} // namespace qv
