#include "math/value_range.h"

#include <algorithm>
#include <cmath>

#include "base/error_codes.h"
#include "base/error_stack.h"
#include "math/declarations.h"
#include "math/knowledge.h"
#include "math/numbers.h"
#include "math/numeric_values.h"
#include "math/real_functions.h"
#include "math/store.h"
#include "math/symbol_codes.h"
#include "math/symbols.h"
#include "math/type_chars.h"
#include "math/types.h"
#include "math/value_class.h"

namespace qv {
namespace {

constexpr double UNBOUNDED = std::numeric_limits<double>::infinity();

bool IsScalarVariable(MathObj obj) {
    return ObjType(obj) == OBJ_VAR && SymbolCodeOf(obj) == 0 && GetClass(obj) <= CLASS_VARIABLE;
}

// The real value of a constant; null for a non-constant, an unknown or a non-real value.
std::optional<double> RealConstant(MathObj obj) {
    if (!IsConstantWrt(obj, nullptr) || GetClass(obj) != CLASS_CONSTANT) {
        return std::nullopt;
    }
    const std::optional<NumericScalar> v = TryNumericScalar(obj);
    if (!v || v->complex || v->im != 0 || std::isnan(v->re)) {
        return std::nullopt;
    }
    return v->re;
}

bool AllChildren(MathObj obj, bool (*test)(MathObj)) {
    for (int32_t i = 0; i < SubObjCount(obj); ++i) {
        MathObj c = GetSubObj(obj, i);
        if (c == nullptr || !test(c)) {
            return false;
        }
    }
    return SubObjCount(obj) > 0;
}

bool IsIntegerConstant(MathObj obj) {
    if (ObjType(obj) == OBJ_INT) {
        return true;
    }
    return IsNegation(obj) && ObjType(GetSubObj(obj, 0)) == OBJ_INT;
}

bool IsEvenInteger(MathObj obj) {
    MathObj n = IsNegation(obj) ? GetSubObj(obj, 0) : obj;
    return ObjType(n) == OBJ_INT && IntObjValue(n) % 2 == 0;
}

// The bounds of a variable, read as numbers; an end that cannot be read stays open.
ValueInterval VariableInterval(MathObj var) {
    ValueInterval range;
    try {
        const ErrorFrame frame;
        const VarBounds bounds = GetVarBounds(var);
        if (bounds.lower != nullptr) {
            if (const std::optional<double> lo = RealConstant(bounds.lower)) {
                range.lo = *lo;
                range.loOpen = (bounds.strictness & LOWER_BOUND_NON_STRICT) == 0;
            }
        }
        if (bounds.upper != nullptr) {
            if (const std::optional<double> hi = RealConstant(bounds.upper)) {
                range.hi = *hi;
                range.hiOpen = (bounds.strictness & UPPER_BOUND_NON_STRICT) == 0;
            }
        }
    } catch (const QvError& e) {
        // Bounds that cannot be read say nothing; an interruption goes on.
        if (e.code == oUserInterruptError) {
            throw;
        }
        xClearFatalErrorFlag();
    }
    return range;
}

ValueInterval Negated(const ValueInterval& r) {
    return {-r.hi, -r.lo, r.hiOpen, r.loOpen};
}

ValueInterval Scaled(const ValueInterval& r, double c) {
    if (c >= 0) {
        return {r.lo * c, r.hi * c, r.loOpen, r.hiOpen};
    }
    return Negated({r.lo * -c, r.hi * -c, r.loOpen, r.hiOpen});
}

} // namespace

bool IsRealFunction(int32_t code) {
    switch (code) {
    case SIN_CODE:
    case COS_CODE:
    case TAN_CODE:
    case CSC_CODE:
    case SEC_CODE:
    case COT_CODE:
    case ARCTAN_CODE:
    case ARCCOT_CODE:
    case SINH_CODE:
    case COSH_CODE:
    case TANH_CODE:
    case EXP_CODE:
    case CSCH_CODE:
    case SECH_CODE:
    case COTH_CODE:
    case ARSINH_CODE:
    case FLOOR_CODE:
    case CEILING_CODE:
    case ROUND_CODE:
    case REAL_PART_CODE:
    case IMAG_PART_CODE:
    case CONJUGATE_CODE:
    case GAMMA_CODE:
    case AIRY_AI_CODE:
    case AIRY_BI_CODE:
        return true;
    default:
        return false;
    }
}

bool IsKnownReal(MathObj obj) {
    if (obj == nullptr) {
        return false;
    }
    switch (ObjType(obj)) {
    case OBJ_INT:
    case OBJ_REAL:
    case OBJ_NUM_TEXT:
    case OBJ_ABS:
        return true;
    case OBJ_VAR: {
        const int32_t code = SymbolCodeOf(obj);
        if (code == PI_CODE || code == E_CODE || code == DEGREE_CODE) {
            return true;
        }
        return code == 0 && GetClass(obj) <= CLASS_VARIABLE;
    }
    case OBJ_PAREN:
    case OBJ_NEG:
    case OBJ_SUM:
    case OBJ_QUOTIENT:
        return AllChildren(obj, IsKnownReal);
    case OBJ_PRODUCT:
        return AllChildren(obj, IsKnownReal) && GetClass(obj) <= CLASS_VARIABLE;
    case OBJ_POWER: {
        MathObj base = Child(obj, 0);
        MathObj exponent = Child(obj, 1);
        if (base == nullptr || exponent == nullptr) {
            return false;
        }
        if (IsIntegerConstant(exponent)) {
            return IsKnownReal(base);
        }
        return IsKnownNonNegative(base) && IsKnownReal(exponent);
    }
    case OBJ_SQRT:
        return Child(obj, 0) != nullptr && IsKnownNonNegative(Child(obj, 0));
    case OBJ_APPLY: {
        MathObj f = Child(obj, 0);
        MathObj u = Child(obj, 1);
        return f != nullptr && u != nullptr && IsRealFunction(SymbolCodeOf(f)) && IsKnownReal(u);
    }
    default:
        return RealConstant(obj).has_value();
    }
}

std::optional<ValueInterval> KnownInterval(MathObj obj) {
    if (obj == nullptr) {
        return std::nullopt;
    }
    if (const std::optional<double> v = RealConstant(obj)) {
        return ValueInterval{*v, *v, false, false};
    }
    switch (ObjType(obj)) {
    case OBJ_VAR:
        if (IsScalarVariable(obj)) {
            return VariableInterval(obj);
        }
        break;
    case OBJ_PAREN:
        return KnownInterval(Child(obj, 0));
    case OBJ_NEG:
        if (const std::optional<ValueInterval> r = KnownInterval(Child(obj, 0))) {
            return Negated(*r);
        }
        return std::nullopt;
    case OBJ_SUM: {
        ValueInterval total{0, 0, false, false};
        for (int32_t i = 0; i < SubObjCount(obj); ++i) {
            const std::optional<ValueInterval> r = KnownInterval(GetSubObj(obj, i));
            if (!r) {
                return std::nullopt;
            }
            total = {total.lo + r->lo, total.hi + r->hi, total.loOpen || r->loOpen,
                     total.hiOpen || r->hiOpen};
        }
        return total;
    }
    case OBJ_PRODUCT: {
        // One factor of known range, scaled by real constants.
        double scale = 1;
        std::optional<ValueInterval> range;
        for (int32_t i = 0; i < SubObjCount(obj); ++i) {
            MathObj c = GetSubObj(obj, i);
            if (const std::optional<double> v = RealConstant(c)) {
                scale *= *v;
            } else if (!range) {
                range = KnownInterval(c);
                if (!range) {
                    return std::nullopt;
                }
            } else {
                return IsKnownReal(obj) ? std::optional<ValueInterval>(ValueInterval{})
                                        : std::nullopt;
            }
        }
        if (!range) {
            return std::nullopt;
        }
        return Scaled(*range, scale);
    }
    default:
        break;
    }
    if (IsKnownNonNegative(obj)) {
        return ValueInterval{0, UNBOUNDED, false, true};
    }
    if (IsKnownReal(obj)) {
        return ValueInterval{};
    }
    return std::nullopt;
}

bool IsKnownNonNegative(MathObj obj) {
    if (obj == nullptr) {
        return false;
    }
    if (const std::optional<double> v = RealConstant(obj)) {
        return *v >= 0;
    }
    switch (ObjType(obj)) {
    case OBJ_ABS:
        return true;
    case OBJ_VAR:
        return IsScalarVariable(obj) && VariableInterval(obj).lo >= 0;
    case OBJ_PAREN:
    case OBJ_SUM:
    case OBJ_QUOTIENT:
        return AllChildren(obj, IsKnownNonNegative);
    case OBJ_PRODUCT:
        return AllChildren(obj, IsKnownNonNegative) && GetClass(obj) <= CLASS_VARIABLE;
    case OBJ_NEG:
        if (const std::optional<ValueInterval> r = KnownInterval(obj)) {
            return r->lo >= 0;
        }
        return false;
    case OBJ_SQRT:
        return IsKnownNonNegative(Child(obj, 0));
    case OBJ_POWER: {
        MathObj base = Child(obj, 0);
        MathObj exponent = Child(obj, 1);
        if (base == nullptr || exponent == nullptr) {
            return false;
        }
        if (IsEvenInteger(exponent)) {
            return IsKnownReal(base);
        }
        return IsKnownNonNegative(base) && IsKnownReal(exponent);
    }
    case OBJ_APPLY: {
        MathObj f = Child(obj, 0);
        MathObj u = Child(obj, 1);
        if (f == nullptr || u == nullptr) {
            return false;
        }
        const int32_t code = SymbolCodeOf(f);
        return (code == EXP_CODE || code == COSH_CODE) && IsKnownReal(u);
    }
    default:
        return false;
    }
}

bool IsKnownWithin(MathObj obj, const ValueInterval& range) {
    const std::optional<ValueInterval> r = KnownInterval(obj);
    if (!r) {
        return false;
    }
    const bool lowOk = r->lo > range.lo || (r->lo == range.lo && (!range.loOpen || r->loOpen));
    const bool highOk = r->hi < range.hi || (r->hi == range.hi && (!range.hiOpen || r->hiOpen));
    return lowOk && highOk;
}

} // namespace qv
