// The per-type size table: which routine lays out each type of object.

#include "base/assert_log.h"
#include "display/layout.h"
#include "display/size_routines.h"
#include "math/store.h"
#include "math/type_chars.h"
#include "math/type_table.h"

namespace qv {
namespace {

using SizeRoutine = void (*)(MathObj);

// Starts with UnSize in every entry and then replaces those of the known types, so an unlisted
// type reports a failed check instead of calling through an empty pointer. A new object type needs
// an entry here before it can be laid out.
constexpr TypeTable<SizeRoutine> MakeSizeTable() {
    TypeTable<SizeRoutine> table(&UnSize);
    table
        .set({OBJ_SUM, OBJ_PRODUCT, OBJ_NEG, OBJ_RANGE, OBJ_EQUAL, OBJ_LESS, OBJ_GREATER,
              OBJ_LESS_EQUAL, OBJ_GREATER_EQUAL, OBJ_NOT_EQUAL, OBJ_CROSS, OBJ_DOT},
             &SizeOperands)
        .set({OBJ_INT, OBJ_REAL, OBJ_NUM_TEXT}, &SizeNumber)
        .set({OBJ_NAME}, &SizeName)
        .set({OBJ_VAR}, &SizeVariable)
        .set({OBJ_PLACEHOLDER}, &SizePlaceholder)
        .set({OBJ_PATTERN}, &SizePatternLetter)
        .set({OBJ_PAREN}, &SizeParenthesised)
        .set({OBJ_QUOTIENT}, &SizeQuotient)
        .set({OBJ_POWER}, &SizePower)
        .set({OBJ_SUBSCRIPT}, &SizeSubscript)
        .set({OBJ_APPLY}, &SizeApplication)
        .set({OBJ_FACTORIAL}, &SizeFactorial)
        .set({OBJ_CONJUGATE}, &SizeConjugate)
        .set({OBJ_ABS}, &SizeAbsolute)
        .set({OBJ_PIECEWISE}, &SizePiecewise)
        .set({OBJ_SQRT}, &SizeSquareRoot)
        .set({OBJ_NTH_ROOT}, &SizeRoot)
        .set({OBJ_INTEGRAL}, &SizeIntegral)
        .set({OBJ_SUMMATION}, &SizeSummation)
        .set({OBJ_INDEX_PRODUCT}, &SizeIndexProduct)
        .set({OBJ_LIMIT}, &SizeLimit)
        .set({OBJ_EVAL_BAR}, &SizeEvaluationBar)
        .set({OBJ_DERIV_OP}, &SizeDerivative)
        .set({OBJ_MATRIX}, &SizeMatrix)
        .set({OBJ_STATEMENT}, &SizeStatementRow)
        .set({OBJ_CONCLUSION}, &SizeConclusionRow)
        .set({OBJ_PAGE_BREAK}, &SizePageBreakRow)
        .set({OBJ_GRAPH_2D, OBJ_GRAPH_3D}, &SizeGraphRow)
        .set({OBJ_VALUE_TABLE}, &SizeTableRow)
        .set({OBJ_NOTEBOOK_ROOT}, &SizeRootTheory)
        .set({OBJ_SUB_THEORY}, &SizeSubTheory)
        .set({OBJ_COMMENT}, &SizeCommentRow)
        .set(WORDED_ROW_TYPES, &SizeWordedRow);
    return table;
}

// Being constexpr, the table is complete before any code runs and does not depend on the order of
// static initialisation.
constexpr TypeTable<SizeRoutine> SIZE_TABLE = MakeSizeTable();

} // namespace

// M[0], M[5] and M[10] are left as they were, so after this call they still hold an earlier
// measure and not one for the object.
void UnSize(MathObj /*obj*/) {
    QV_CHECK(false, "UnSize");
}

// Nothing is returned: the measure is in M[0], M[5] and M[10], and must be read before another
// object is sized over it.
void SizeByType(MathObj obj) {
    SIZE_TABLE[ObjType(obj)](obj);
}

} // namespace qv
