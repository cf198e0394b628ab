#include "math/equiv.h"

#include <array>
#include <cmath>

#include "app/assert_log.h"
#include "math/declarations.h"
#include "math/integration.h"
#include "math/match.h"
#include "math/numbers.h"
#include "math/store.h"
#include "math/types.h"

namespace qv {

bool _equivMatching = false;
bool _equivLenient = false;
bool _equivTrial = false;
int32_t _equivDepth = -1;

namespace {

using EquivEntry = bool (*)(MathObj, MathObj);

bool UnEquiv(MathObj /*a*/, MathObj /*b*/) {
    QV_CHECK(false, "UnEquiv");
    return false;
}

bool ChildrenEquivFrom(MathObj a, MathObj b, int32_t first) {
    if (SubObjCount(a) != SubObjCount(b)) {
        return false;
    }
    for (int32_t i = first; i < SubObjCount(a); ++i) {
        if (!EquivCore(GetSubObj(a, i), GetSubObj(b, i))) {
            return false;
        }
    }
    return true;
}

bool EquivChildren(MathObj a, MathObj b) {
    return ChildrenEquivFrom(a, b, 0);
}

// When matching, sums and products that are not equal term by term in order go to the
// order-free term matcher.
bool EquivTermList(MathObj a, MathObj b) {
    if (_equivMatching) {
        return MatchTermList(a, b);
    }
    if (SubObjCount(a) < SubObjCount(b)) {
        return false;
    }
    return EquivChildren(a, b);
}

// With arbitrary constants on, an indefinite integral of 0 is an unknown constant: two of
// them are not the same.
bool EquivIntegral(MathObj a, MathObj b) {
    if (!EquivChildren(a, b)) {
        return false;
    }
    if (!_equivLenient && _arbitraryConstants && SubObjCount(a) == 1) {
        MathObj integrand = GetSubObj(a, 0);
        if (integrand != nullptr && IsZeroObj(integrand)) {
            return false;
        }
    }
    return true;
}

bool EquivMatrix(MathObj a, MathObj b) {
    const MatrixDims da = GetMatrixDims(a);
    const MatrixDims db = GetMatrixDims(b);
    return da.rows == db.rows && da.columns == db.columns && EquivChildren(a, b);
}

bool EquivPlaceholder(MathObj /*a*/, MathObj /*b*/) {
    return _equivLenient;
}

bool EquivText(MathObj a, MathObj b) {
    return ObjText(a) == ObjText(b);
}

bool EquivInt(MathObj a, MathObj b) {
    return IntObjValue(a) == IntObjValue(b);
}

bool EquivReal(MathObj a, MathObj b) {
    const double x = RealObjValue(a);
    const double y = RealObjValue(b);
    if (x == 0 && y == 0) {
        return true;
    }
    return std::fabs((x - y) / (x + y)) < RealTolerance;
}

MathObj DeclOf(MathObj variable) {
    return *ObjPayload<MathObj>(variable);
}

bool EquivVariable(MathObj a, MathObj b) {
    MathObj declA = DeclOf(a);
    MathObj declB = DeclOf(b);
    if (declA == declB) {
        return true;
    }
    if (declA == nullptr || declB == nullptr || ParentOf(declA) == ParentOf(declB)) {
        return false;
    }
    return EquivCore(declA, declB);
}

// The declared names and the choices of the class and behaviour fields.
bool EquivDeclaration(MathObj a, MathObj b) {
    if (SubObjCount(a) < 1 || SubObjCount(b) < 1) {
        return false;
    }
    if (DeclFields(a).kindField != DeclFields(b).kindField ||
        DeclFields(a).symbolField != DeclFields(b).symbolField) {
        return false;
    }
    return EquivCore(GetSubObj(a, 0), GetSubObj(b, 0));
}

bool EquivRow(MathObj a, MathObj b) {
    return ChildrenEquivFrom(a, b, FirstSubObjIndex(a));
}

// TODO(math): graph rows and plot elements also compare their stored settings once graphs
// keep them.
bool EquivGraphRow(MathObj a, MathObj b) {
    return EquivRow(a, b);
}

constexpr size_t TableIndex(char type) {
    return static_cast<size_t>(static_cast<unsigned char>(type) - OBJ_FIRSTTYPE);
}

void SetEntries(std::array<EquivEntry, OBJ_TYPE_COUNT>& table, const char* types,
                EquivEntry entry) {
    for (const char* t = types; *t != '\0'; ++t) {
        table[TableIndex(*t)] = entry;
    }
}

std::array<EquivEntry, OBJ_TYPE_COUNT> MakeEquivTable() {
    std::array<EquivEntry, OBJ_TYPE_COUNT> table{};
    table.fill(&UnEquiv);
    SetEntries(table, "!$%(),-/:;<=>[\\]^_acdlpsx{|", &EquivChildren);
    SetEntries(table, "*+", &EquivTermList);
    SetEntries(table, "j", &EquivIntegral);
    SetEntries(table, "m", &EquivMatrix);
    SetEntries(table, "?", &EquivPlaceholder);
    SetEntries(table, "'`", &EquivText);
    SetEntries(table, "i", &EquivInt);
    SetEntries(table, "r", &EquivReal);
    SetEntries(table, "v", &EquivVariable);
    SetEntries(table, "V", &EquivDeclaration);
    SetEntries(table, "ABCHIMNPQT", &EquivRow);
    SetEntries(table, "DFGLORSXYZ", &EquivGraphRow);
    return table;
}

const std::array<EquivEntry, OBJ_TYPE_COUNT>& EquivTable() {
    static const std::array<EquivEntry, OBJ_TYPE_COUNT> table = MakeEquivTable();
    return table;
}

MathObj SkipParens(MathObj obj) {
    while (obj != nullptr && ObjType(obj) == '(' && SubObjCount(obj) == 1 &&
           GetSubObj(obj, 0) != nullptr) {
        obj = GetSubObj(obj, 0);
    }
    return obj;
}

bool IntEqualsReal(MathObj integer, MathObj real) {
    return static_cast<double>(IntObjValue(integer)) == RealObjValue(real);
}

bool EquivDifferentTypes(MathObj a, MathObj b) {
    if (!_equivLenient) {
        return false;
    }
    if (ObjType(a) == 'i' && ObjType(b) == 'r') {
        return IntEqualsReal(a, b);
    }
    if (ObjType(a) == 'r' && ObjType(b) == 'i') {
        return IntEqualsReal(b, a);
    }
    return false;
}

} // namespace

bool SameObj(MathObj a, MathObj b) {
    _equivMatching = false;
    _equivLenient = false;
    _equivDepth = -1;
    return EquivCore(a, b);
}

bool EquivObj(MathObj a, MathObj b) {
    _equivMatching = false;
    _equivLenient = true;
    _equivDepth = -1;
    return EquivCore(a, b);
}

bool EquivCore(MathObj a, MathObj b) {
    a = SkipParens(a);
    b = SkipParens(b);
    if (a == nullptr || b == nullptr) {
        return a == b;
    }
    BindNumberOrName(a);
    BindNumberOrName(b);
    // In matching mode a pattern letter binds, or is compared with its binding.
    if (_equivMatching && ObjType(b) == OBJ_PATTERN) {
        return BindPatternVar(a, b);
    }
    const char type = ObjType(a);
    if (type != ObjType(b)) {
        return EquivDifferentTypes(a, b);
    }
    if (type < OBJ_FIRSTTYPE || type > OBJ_LASTTYPE) {
        QV_CHECK(false, "(*obj)->type >= ' ' && (*obj)->type <= OBJ_LASTTYPE");
        return false;
    }
    ++_equivDepth;
    const bool equal = EquivTable()[TableIndex(type)](a, b);
    --_equivDepth;
    return equal;
}

MathObj ReplaceAllObj(MathObj expr, MathObj old, MathObj replacement) {
    if (expr == nullptr) {
        return nullptr;
    }
    if (SameObj(old, expr)) {
        DisposeObj(expr);
        return DupObj(replacement);
    }
    for (int32_t i = FirstSubObjIndex(expr); i < SubObjCount(expr); ++i) {
        MathObj child = DetachSubObj(expr, i);
        if (child != nullptr) {
            MathObj replaced = ReplaceAllObj(child, old, replacement);
            SetSubObj(expr, i, replaced);
        }
    }
    return expr;
}

namespace {

bool IsNegationOfOther(MathObj negation, MathObj other) {
    return SubObjCount(negation) == 1 && GetSubObj(negation, 0) != nullptr &&
           SameObj(GetSubObj(negation, 0), other);
}

} // namespace

bool SumsAreNegatives(MathObj a, MathObj b) {
    if (ObjType(a) != '+' || ObjType(b) != '+' || SubObjCount(a) != SubObjCount(b)) {
        return false;
    }
    for (int32_t i = 0; i < SubObjCount(a); ++i) {
        MathObj termA = GetSubObj(a, i);
        MathObj termB = GetSubObj(b, i);
        if (termA == nullptr || termB == nullptr) {
            return false;
        }
        const bool negA = ObjType(termA) == '-';
        const bool negB = ObjType(termB) == '-';
        if (negA == negB) {
            return false;
        }
        if (!(negA ? IsNegationOfOther(termA, termB) : IsNegationOfOther(termB, termA))) {
            return false;
        }
    }
    return true;
}

} // namespace qv
