#include "inttable/search_policies.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <optional>

#include "math/declarations.h"
#include "math/equiv.h"
#include "math/numbers.h"
#include "math/store.h"
#include "math/symbol_codes.h"
#include "math/type_chars.h"
#include "math/types.h"
#include "math/value_range.h"

namespace qv {

namespace {

using Real = long double;

// A constant expression's value: a number, or why there is none.
enum class ConstKind : uint8_t { NUMBER, SYMBOLIC, UNDEFINED, PLACEHOLDER };

struct ConstValue {
    ConstKind kind = ConstKind::SYMBOLIC;
    Real value = 0;
};

constexpr Real PI = 3.141592653589793238462643383279502884L;

ConstValue Number(Real v) {
    return std::isfinite(v) ? ConstValue{ConstKind::NUMBER, v}
                            : ConstValue{ConstKind::UNDEFINED, 0};
}

ConstValue Undefined() {
    return {ConstKind::UNDEFINED, 0};
}

// The stronger of two reasons for having no number: a placeholder, then an undefined value,
// then a symbol.
ConstKind Worse(ConstKind a, ConstKind b) {
    return static_cast<uint8_t>(a) > static_cast<uint8_t>(b) ? a : b;
}

int32_t VarSymbolCode(MathObj v) {
    if (!IsVarObj(v)) {
        return 0;
    }
    MathObj decl = getvardef(v);
    return decl != nullptr ? DeclSymbolCode(decl) : 0;
}

ConstValue ApplyFunction(int32_t code, Real u) {
    switch (code) {
    case SIN_CODE:
        return Number(std::sin(u));
    case COS_CODE:
        return Number(std::cos(u));
    case TAN_CODE:
        return Number(std::tan(u));
    case SINH_CODE:
        return Number(std::sinh(u));
    case COSH_CODE:
        return Number(std::cosh(u));
    case TANH_CODE:
        return Number(std::tanh(u));
    case ARCTAN_CODE:
        return Number(std::atan(u));
    // The logarithm of a negative number is no fault the search looks for.
    case LN_CODE:
        return u > 0 ? Number(std::log(u)) : ConstValue{};
    default:
        return {};
    }
}

ConstValue Evaluate(MathObj e);

// Sums and products may have any number of terms in an instantiated result.
ConstValue Combine(MathObj e, bool product) {
    Real acc = product ? 1 : 0;
    ConstKind missing = ConstKind::NUMBER;
    for (int32_t i = 0; i < SubObjCount(e); ++i) {
        const ConstValue term = Evaluate(GetSubObj(e, i));
        if (term.kind != ConstKind::NUMBER) {
            missing = Worse(missing, term.kind);
        } else {
            acc = product ? acc * term.value : acc + term.value;
        }
    }
    return missing == ConstKind::NUMBER ? Number(acc) : ConstValue{missing, 0};
}

ConstValue Evaluate(MathObj e) {
    if (e == nullptr) {
        return {};
    }
    if (IsNumberType(e)) {
        return Number(ObjToReal(e));
    }
    const char type = ObjType(e);
    if (type == OBJ_PLACEHOLDER) {
        return {ConstKind::PLACEHOLDER, 0};
    }
    if (type == OBJ_VAR) {
        const int32_t code = VarSymbolCode(e);
        return code == E_CODE    ? Number(std::exp(1.0L))
               : code == PI_CODE ? Number(PI)
                                 : ConstValue{};
    }
    if (type == OBJ_SUM || type == OBJ_PRODUCT) {
        return Combine(e, type == OBJ_PRODUCT);
    }
    if (type == OBJ_APPLY) {
        const ConstValue u = Evaluate(GetSubObj(e, 1));
        return u.kind == ConstKind::NUMBER ? ApplyFunction(VarSymbolCode(GetSubObj(e, 0)), u.value)
                                           : u;
    }
    const int32_t count = SubObjCount(e);
    const ConstValue a = count > 0 ? Evaluate(GetSubObj(e, 0)) : ConstValue{};
    if (a.kind != ConstKind::NUMBER && type != OBJ_QUOTIENT && type != OBJ_POWER &&
        type != OBJ_NTH_ROOT) {
        return a;
    }
    switch (type) {
    case OBJ_PAREN:
        return a;
    case OBJ_NEG:
        return Number(-a.value);
    case OBJ_ABS:
        return Number(std::fabs(a.value));
    case OBJ_SQRT:
        return a.value >= 0 ? Number(std::sqrt(a.value)) : Undefined();
    case OBJ_QUOTIENT:
    case OBJ_POWER:
    case OBJ_NTH_ROOT: {
        const ConstValue b = count > 1 ? Evaluate(GetSubObj(e, 1)) : ConstValue{};
        if (a.kind != ConstKind::NUMBER || b.kind != ConstKind::NUMBER) {
            return {Worse(a.kind, b.kind), 0};
        }
        if (type == OBJ_QUOTIENT) {
            return b.value != 0 ? Number(a.value / b.value) : Undefined();
        }
        if (type == OBJ_NTH_ROOT) {
            const bool odd = std::fmod(std::fabs(b.value), 2) == 1;
            if (b.value == 0 || (a.value < 0 && !odd)) {
                return Undefined();
            }
            return Number(a.value < 0 ? -std::pow(-a.value, 1 / b.value)
                                      : std::pow(a.value, 1 / b.value));
        }
        if (a.value == 0 && b.value < 0) {
            return Undefined();
        }
        if (a.value < 0 && b.value != std::round(b.value)) {
            // A half-integer exponent is an even root; other fractions are left undecided.
            const bool evenRoot = 2 * b.value == std::round(2 * b.value);
            return evenRoot ? Undefined() : ConstValue{};
        }
        return Number(std::pow(a.value, b.value));
    }
    default:
        return {};
    }
}

enum class Truth : uint8_t { TRUE, FALSE, UNDECIDED };

// Where the sides hold symbols, the sign of their difference as the knowledge bounds it (a
// result that holds for a > 0 only is taken where a > 0 is known, passed over where a < 0 is).
Truth DecideByKnowledge(MathObj relation) {
    const OwnedObj gap(NewDiffObj(DupObj(GetSubObj(relation, 0)), DupObj(GetSubObj(relation, 1))));
    const std::optional<ValueInterval> range = KnownInterval(gap.get());
    if (!range.has_value()) {
        return Truth::UNDECIDED;
    }
    const bool positive = range->lo > 0 || (range->lo == 0 && range->loOpen);
    const bool negative = range->hi < 0 || (range->hi == 0 && range->hiOpen);
    const bool nonNegative = range->lo >= 0;
    const bool nonPositive = range->hi <= 0;
    const bool zero = nonNegative && nonPositive && !positive && !negative;
    const auto verdict = [](bool holds, bool fails) {
        return holds ? Truth::TRUE : (fails ? Truth::FALSE : Truth::UNDECIDED);
    };
    switch (ObjType(relation)) {
    case OBJ_GREATER:
        return verdict(positive, nonPositive);
    case OBJ_LESS:
        return verdict(negative, nonNegative);
    case OBJ_GREATER_EQUAL:
        return verdict(nonNegative, negative);
    case OBJ_LESS_EQUAL:
        return verdict(nonPositive, positive);
    case OBJ_EQUAL:
        return verdict(zero, positive || negative);
    case OBJ_NOT_EQUAL:
        return verdict(positive || negative, zero);
    default:
        return Truth::UNDECIDED;
    }
}

// A condition over the bound values. A placeholder or an undefined side never holds.
Truth Decide(MathObj relation) {
    if (relation == nullptr || SubObjCount(relation) != 2) {
        return Truth::FALSE;
    }
    const ConstValue l = Evaluate(GetSubObj(relation, 0));
    const ConstValue r = Evaluate(GetSubObj(relation, 1));
    const ConstKind missing = Worse(l.kind, r.kind);
    if (missing == ConstKind::PLACEHOLDER || missing == ConstKind::UNDEFINED) {
        return Truth::FALSE;
    }
    if (missing == ConstKind::SYMBOLIC) {
        return DecideByKnowledge(relation);
    }
    // Values that come out of the same arithmetic on the same numbers compare exactly;
    // the tolerance only absorbs the last bits of long double rounding.
    const Real scale = std::fmax(1, std::fmax(std::fabs(l.value), std::fabs(r.value)));
    const bool equal = std::fabs(l.value - r.value) <= 1e-15L * scale;
    bool holds = false;
    switch (ObjType(relation)) {
    case OBJ_EQUAL:
        holds = equal;
        break;
    case OBJ_NOT_EQUAL:
        holds = !equal;
        break;
    case OBJ_LESS:
        holds = !equal && l.value < r.value;
        break;
    case OBJ_GREATER:
        holds = !equal && l.value > r.value;
        break;
    case OBJ_LESS_EQUAL:
        holds = equal || l.value < r.value;
        break;
    case OBJ_GREATER_EQUAL:
        holds = equal || l.value > r.value;
        break;
    default:
        break;
    }
    return holds ? Truth::TRUE : Truth::FALSE;
}

// A numeric part of the result that divides by zero or takes an even root of a negative
// number (parts that hold the variable are left alone).
bool HasUndefinedNumber(MathObj e) {
    if (e == nullptr) {
        return false;
    }
    const char type = ObjType(e);
    if (type == OBJ_QUOTIENT || type == OBJ_SQRT || type == OBJ_NTH_ROOT || type == OBJ_POWER) {
        if (Evaluate(e).kind == ConstKind::UNDEFINED) {
            return true;
        }
        if (type == OBJ_QUOTIENT) {
            const ConstValue d = Evaluate(GetSubObj(e, 1));
            if (d.kind == ConstKind::NUMBER && d.value == 0) {
                return true;
            }
        }
        if (type == OBJ_SQRT) {
            const ConstValue u = Evaluate(GetSubObj(e, 0));
            if (u.kind == ConstKind::NUMBER && u.value < 0) {
                return true;
            }
        }
    }
    for (int32_t i = 0; i < SubObjCount(e); ++i) {
        if (HasUndefinedNumber(GetSubObj(e, i))) {
            return true;
        }
    }
    return false;
}

enum class RowChoice : uint8_t { CHOSEN, NONE, UNDECIDED };

// Puts value in `slot` of parent, or makes it the whole result when parent is null.
void PutInPlace(OwnedObj& result, MathObj parent, int32_t slot, MathObj value) {
    if (parent != nullptr) {
        SetSubObj(parent, slot, value);
    } else {
        result.reset(value);
    }
}

// Replaces the piecewise in `slot` of parent (or the whole result when parent is null) by
// the value of its first row that holds; two rows of one value give it where either holds.
// Where that is not decided, the piecewise keeps only the rows that may still be taken: a
// row the knowledge rules out goes, and so does a second row of the same value as the first.
RowChoice ChooseRow(OwnedObj& result, MathObj parent, int32_t slot) {
    MathObj piecewise = parent != nullptr ? GetSubObj(parent, slot) : result.get();
    MathObj rows = GetSubObj(piecewise, 0);
    if (rows == nullptr || SubObjCount(rows) != 4) {
        return RowChoice::NONE;
    }
    const std::array<Truth, 2> truths{Decide(GetSubObj(rows, 1)), Decide(GetSubObj(rows, 3))};
    const bool sameValue = SameObj(GetSubObj(rows, 0), GetSubObj(rows, 2));
    for (int32_t r = 0; r < 2 && (truths[r] != Truth::UNDECIDED || sameValue); ++r) {
        if (truths[r] == Truth::TRUE) {
            PutInPlace(result, parent, slot, DetachSubObj(rows, 2 * r));
            return RowChoice::CHOSEN;
        }
    }
    if (truths[0] == Truth::FALSE && truths[1] == Truth::FALSE) {
        return RowChoice::NONE;
    }
    const int32_t dropped =
        truths[0] == Truth::FALSE ? 0 : (truths[1] == Truth::FALSE || sameValue ? 1 : -1);
    if (dropped >= 0) {
        const int32_t kept = 1 - dropped;
        MathObj one = NewMatrixObj(1, 2);
        SetSubObj(one, 0, DetachSubObj(rows, 2 * kept));
        SetSubObj(one, 1, DetachSubObj(rows, 2 * kept + 1));
        PutInPlace(result, parent, slot, NewUnaryObj(OBJ_PIECEWISE, one));
    }
    return RowChoice::UNDECIDED;
}

bool HasOpenRow(MathObj piecewise) {
    MathObj rows = GetSubObj(piecewise, 0);
    for (int32_t r = 0; rows != nullptr && 2 * r < SubObjCount(rows); ++r) {
        if (ObjType(GetSubObj(rows, 2 * r)) == OBJ_PLACEHOLDER) {
            return true;
        }
    }
    return false;
}

} // namespace

MathObj AcceptTableResult(MathObj made) {
    OwnedObj result(made);
    if (result == nullptr || ObjType(made) == OBJ_PLACEHOLDER) {
        return nullptr;
    }
    // A piecewise result stands alone or, in two rules, before the constant of integration.
    const bool alone = ObjType(made) == OBJ_PIECEWISE;
    const bool first = ObjType(made) == OBJ_SUM && SubObjCount(made) > 0 &&
                       ObjType(GetSubObj(made, 0)) == OBJ_PIECEWISE;
    if (alone || first) {
        const RowChoice choice = alone ? ChooseRow(result, nullptr, 0) : ChooseRow(result, made, 0);
        if (choice == RowChoice::NONE) {
            return nullptr;
        }
        if (choice == RowChoice::UNDECIDED) {
            // A row left open (a result known for one sign only) cannot stand in an answer:
            // with the sign unknown the rule is passed over.
            return HasOpenRow(alone ? result.get() : GetSubObj(result.get(), 0)) ? nullptr
                                                                                 : result.release();
        }
        MathObj value = alone ? result.get() : GetSubObj(result.get(), 0);
        if (ObjType(value) == OBJ_PLACEHOLDER) {
            return nullptr;
        }
    }
    return HasUndefinedNumber(result.get()) ? nullptr : result.release();
}

} // namespace qv
