/*
 * Collects declaration rows by climbing from the current theory to its outermost parent, then
 * turns a variable into an index by finding its declaration in such a list.
 */
#include "math/var_list.h"

#include <algorithm>

#include "base/error_codes.h"
#include "base/error_stack.h"
#include "math/declarations.h"
#include "math/knowledge.h"
#include "math/store.h"
#include "math/theory.h"
#include "math/type_chars.h"
#include "math/types.h"

namespace qv {
namespace {

constexpr int32_t CLASS_MATRIX = 3;

void AddTheoryVars(MathObj theory, bool constants, bool matrices, std::vector<MathObj>& list) {
    MathObj outer = ParentTheory(theory);
    if (outer != nullptr) {
        // Recursing before the loop sets the order: for C inside B inside A, A's rows are added
        // first, then B's, then C's.
        AddTheoryVars(outer, constants, matrices, list);
    }
    for (int32_t i = FirstProp(theory); i < SubObjCount(theory); ++i) {
        MathObj row = GetSubObj(theory, i);
        if (row == nullptr || ObjType(row) != OBJ_DECLARATION || DeclSymbolCode(row) != 0 ||
            !DeclHasName(row)) {
            continue;
        }
        const int32_t kind = DeclKind(row);
        if (kind == CLASS_VARIABLE || (constants && kind == CLASS_CONSTANT) ||
            (matrices && kind == CLASS_MATRIX)) {
            list.push_back(row);
        }
    }
}

} // namespace

std::vector<MathObj> PrepVarList(bool constants, bool matrices) {
    if (_curTheory == nullptr) {
        xThrowError(NoNamesInNotebookError);
    }
    std::vector<MathObj> list;
    AddTheoryVars(_curTheory, constants, matrices, list);
    return list;
}

int32_t VarListPosition(const std::vector<MathObj>& list, MathObj var) {
    if (var == nullptr || ObjType(var) != OBJ_VAR) {
        return -1;
    }
    MathObj decl = getvardef(var);
    // The match is on the declaration object, not the name, so same-named variables with different
    // declarations stay apart; a null declaration gives -1 for a list from PrepVarList, which
    // stores no null row.
    const auto it = std::find(list.begin(), list.end(), decl);
    return it == list.end() ? -1 : static_cast<int32_t>(it - list.begin());
}

} // namespace qv
