#include "math/equiv.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>

#include "base/assert_log.h"
#include "math/declarations.h"
#include "math/graph_settings.h"
#include "math/integration.h"
#include "math/match.h"
#include "math/numbers.h"
#include "math/store.h"
#include "math/type_table.h"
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

// Graph rows and plot elements compare as rows and by the settings they keep.
bool EquivGraphRow(MathObj a, MathObj b) {
    return EquivRow(a, b) && seam<GraphSettings>().same(a, b);
}

constexpr TypeTable<EquivEntry> EQUIV_TABLE =
    TypeTable<EquivEntry>(&UnEquiv)
        // Lists and negation compare child by child too; the types set below compare their own
        // way, and the reserved operator has no comparison: it keeps the default entry.
        .set(STRUCTURED_EXPR_TYPES | TypeSet{OBJ_LIST, OBJ_NEG}, &EquivChildren)
        .set({OBJ_RESERVED}, &UnEquiv)
        .set({OBJ_PRODUCT, OBJ_SUM}, &EquivTermList)
        .set({OBJ_INTEGRAL}, &EquivIntegral)
        .set({OBJ_MATRIX}, &EquivMatrix)
        .set({OBJ_PLACEHOLDER}, &EquivPlaceholder)
        .set({OBJ_NAME, OBJ_PATTERN}, &EquivText)
        .set({OBJ_INT}, &EquivInt)
        .set({OBJ_REAL}, &EquivReal)
        .set({OBJ_VAR}, &EquivVariable)
        // Every row compares as a row, but for graph rows and plot elements, which compare
        // their settings too, and declarations, which compare their own way.
        .set(ROW_TYPES, &EquivRow)
        .set(GRAPH_ITEM_TYPES | GRAPH_ROW_TYPES, &EquivGraphRow)
        .set({OBJ_DECLARATION}, &EquivDeclaration);

MathObj SkipParens(MathObj obj) {
    while (obj != nullptr && ObjType(obj) == OBJ_PAREN && SubObjCount(obj) == 1 &&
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
    if (ObjType(a) == OBJ_INT && ObjType(b) == OBJ_REAL) {
        return IntEqualsReal(a, b);
    }
    if (ObjType(a) == OBJ_REAL && ObjType(b) == OBJ_INT) {
        return IntEqualsReal(b, a);
    }
    return false;
}

// Keys are mixed from these tags and the parts SameObj compares for equality.
constexpr uint64_t KEY_NULL = 0x6e756c6cULL;
constexpr uint64_t KEY_NAME = 0x6e616d65ULL;
constexpr uint64_t KEY_UNBOUND = 0x756e626eULL;
constexpr uint64_t KEY_DECL = 0x6465636cULL;
constexpr uint64_t KEY_INT = 0x696e7467ULL;
constexpr uint64_t KEY_TYPE = 0x74797065ULL;
// Deeper than this an object has no key (and is compared with every other).
constexpr int32_t SAME_KEY_DEPTH = 32;

uint64_t MixKey(uint64_t key, uint64_t part) {
    constexpr uint64_t GOLDEN = 0x9e3779b97f4a7c15ULL;
    constexpr int SHIFT_UP = 6;
    constexpr int SHIFT_DOWN = 2;
    return key ^ (part + GOLDEN + (key << SHIFT_UP) + (key >> SHIFT_DOWN));
}

// Why equal objects share the key, case by case, for SameObj (neither lenient nor matching;
// a and b are walked in step, so both are at one depth):
// - Parentheses around one child are skipped by both.
// - Objects of different types are never equal, except that a name may be bound (to a
//   declaration found by its very text, whose name is that text) and a number text converted
//   before the types are compared: names and variables key by text, every number by its
//   converted value (an integer) or as "a real" (reals compare within a tolerance).
// - Names and pattern letters compare by text. Variables are equal when their declarations
//   are one (the same walk gives the same key), or when two declarations have equal first
//   children: the key is that child's. A declaration without one equals only itself.
// - The types compared child by child need equal counts and equal children from the first.
// - Every other type compares only with its own type: the type is the key.
std::optional<uint64_t> KeyAt(MathObj obj, int32_t depth) {
    if (depth > SAME_KEY_DEPTH) {
        return std::nullopt;
    }
    obj = SkipParens(obj);
    if (obj == nullptr) {
        return KEY_NULL;
    }
    if (ObjType(obj) == OBJ_NUM_TEXT) {
        (void)ConvertNumText(obj);
    }
    const char type = ObjType(obj);
    switch (type) {
    case OBJ_NAME:
    case OBJ_PATTERN:
        return MixKey(KEY_NAME, std::hash<std::string_view>{}(ObjText(obj)));
    case OBJ_VAR: {
        MathObj decl = DeclOf(obj);
        if (decl == nullptr) {
            return KEY_UNBOUND;
        }
        if (ObjType(decl) != OBJ_DECLARATION) {
            return std::nullopt;
        }
        if (SubObjCount(decl) < 1) {
            return MixKey(KEY_DECL, reinterpret_cast<uintptr_t>(decl));
        }
        // Only a name (or a variable) keeps its key when bound: a declaration named by
        // anything else has no key.
        MathObj name = SkipParens(GetSubObj(decl, 0));
        if (name == nullptr || (ObjType(name) != OBJ_NAME && ObjType(name) != OBJ_VAR)) {
            return std::nullopt;
        }
        return KeyAt(name, depth + 1);
    }
    case OBJ_INT:
        return MixKey(KEY_INT, static_cast<uint64_t>(static_cast<int64_t>(IntObjValue(obj))));
    default:
        break;
    }
    if (!IsTypeInRange(type)) {
        return std::nullopt;
    }
    uint64_t key = MixKey(KEY_TYPE, static_cast<uint64_t>(static_cast<unsigned char>(type)));
    const EquivEntry entry = EQUIV_TABLE[type];
    if (entry == &EquivChildren || entry == &EquivTermList || entry == &EquivIntegral ||
        entry == &EquivMatrix) {
        key = MixKey(key, static_cast<uint64_t>(SubObjCount(obj)));
        for (int32_t i = 0; i < SubObjCount(obj); ++i) {
            const std::optional<uint64_t> child = KeyAt(GetSubObj(obj, i), depth + 1);
            if (!child) {
                return std::nullopt;
            }
            key = MixKey(key, *child);
        }
    }
    return key;
}

} // namespace

bool SameObj(MathObj a, MathObj b) {
    _equivMatching = false;
    _equivLenient = false;
    _equivDepth = -1;
    return EquivCore(a, b);
}

std::optional<uint64_t> SameObjKey(MathObj obj) {
    return KeyAt(obj, 0);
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
    if (!IsTypeInRange(type)) {
        QV_CHECK(false, "(*obj)->type >= ' ' && (*obj)->type <= OBJ_LASTTYPE");
        return false;
    }
    ++_equivDepth;
    const bool equal = EQUIV_TABLE[type](a, b);
    --_equivDepth;
    return equal;
}

MathObj ReplaceAllObj(MathObj expr, MathObj old, MathObj replacement) {
    if (expr == nullptr) {
        return nullptr;
    }
    OwnedObj owner(expr);
    if (SameObj(old, expr)) {
        owner.reset();
        return DupObj(replacement);
    }
    for (int32_t i = FirstSubObjIndex(expr); i < SubObjCount(expr); ++i) {
        MathObj child = DetachSubObj(expr, i);
        if (child != nullptr) {
            MathObj replaced = ReplaceAllObj(child, old, replacement);
            SetSubObj(expr, i, replaced);
        }
    }
    return owner.release();
}

namespace {

bool IsNegationOfOther(MathObj negation, MathObj other) {
    return SubObjCount(negation) == 1 && GetSubObj(negation, 0) != nullptr &&
           SameObj(GetSubObj(negation, 0), other);
}

} // namespace

bool SumsAreNegatives(MathObj a, MathObj b) {
    if (ObjType(a) != OBJ_SUM || ObjType(b) != OBJ_SUM || SubObjCount(a) != SubObjCount(b)) {
        return false;
    }
    for (int32_t i = 0; i < SubObjCount(a); ++i) {
        MathObj termA = GetSubObj(a, i);
        MathObj termB = GetSubObj(b, i);
        if (termA == nullptr || termB == nullptr) {
            return false;
        }
        const bool negA = ObjType(termA) == OBJ_NEG;
        const bool negB = ObjType(termB) == OBJ_NEG;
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
