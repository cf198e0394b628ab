#pragma once

// Judges what a command made of a definite integral against its known outcome: a value (to a
// relative share), "inf" or "-inf" (it diverges to that infinity), or "div" (it diverges with
// no one sign). The integral or a bar left unevaluated is always allowed; a value, an
// infinity of the wrong sign, a placeholder, an infinity beside numbers or a constant of
// integration never is.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "math/antiderivative_check.h"
#include "math/declarations.h"
#include "math/numbers.h"
#include "math/store.h"
#include "math/symbols.h"
#include "math/type_chars.h"
#include "math/types.h"
#include "support/expr_text.h"

namespace qv::test {

enum class Verdict : uint8_t {
    RIGHT, // the value, or the infinity the integral diverges to
    LEFT,  // the integral or a bar stays
    WRONG, // another value or infinity
    BAD,   // a placeholder, an infinity beside numbers, or a constant of integration
};

inline const char* VerdictName(Verdict v) {
    switch (v) {
    case Verdict::RIGHT:
        return "right";
    case Verdict::LEFT:
        return "left";
    case Verdict::WRONG:
        return "wrong";
    case Verdict::BAD:
        return "bad";
    }
    return "";
}

// Whether a placeholder or an infinity stands in obj outside the limits of its integrals and
// bars (a bar's own limits may be infinite; an answer beside them may not).
inline bool NoValueOutsideLimits(MathObj obj) {
    if (obj == nullptr) {
        return false;
    }
    if (IsInfinitySymbol(obj) || ObjType(obj) == OBJ_PLACEHOLDER ||
        (ObjType(obj) == OBJ_REAL && !std::isfinite(RealObjValue(obj)))) {
        return true;
    }
    const bool limited = ObjType(obj) == OBJ_INTEGRAL || ObjType(obj) == OBJ_EVAL_BAR;
    for (int32_t i = 0; i < (limited ? 1 : SubObjCount(obj)); ++i) {
        if (NoValueOutsideLimits(Child(obj, i))) {
            return true;
        }
    }
    return false;
}

// The constants of integration in obj (c_100, c_101 ...): subscripted names.
inline std::vector<MathObj> IntegrationConstants(MathObj obj) {
    std::vector<MathObj> found;
    ForEachObj(obj, [&found](MathObj o) {
        if (ObjType(o) == OBJ_SUBSCRIPT && Child(o, 0) != nullptr && IsVarObj(Child(o, 0))) {
            found.push_back(o);
        }
    });
    return found;
}

// Whether an integral or an evaluation bar stands anywhere in obj.
inline bool HoldsIntegralOrBar(MathObj obj) {
    bool found = false;
    ForEachObj(obj, [&found](MathObj o) {
        found = found || ObjType(o) == OBJ_INTEGRAL || ObjType(o) == OBJ_EVAL_BAR;
    });
    return found;
}

// +1 or -1 when obj is an infinity or its negation alone, 0 otherwise.
inline int InfinitySign(MathObj obj) {
    if (IsInfinitySymbol(obj)) {
        return 1;
    }
    if (ObjType(obj) == OBJ_NEG && Child(obj, 0) != nullptr && IsInfinitySymbol(Child(obj, 0))) {
        return -1;
    }
    if (ObjType(obj) == OBJ_REAL && std::isinf(RealObjValue(obj))) {
        return RealObjValue(obj) > 0 ? 1 : -1;
    }
    return 0;
}

inline bool HoldsInfinityOrPlaceholder(MathObj obj) {
    bool found = false;
    ForEachObj(obj, [&found](MathObj o) {
        found = found || IsInfinitySymbol(o) || ObjType(o) == OBJ_PLACEHOLDER ||
                (ObjType(o) == OBJ_REAL && !std::isfinite(RealObjValue(o)));
    });
    return found;
}

// The verdict on `answer` with `name` (may be null) at `value`, against `expected`.
inline Verdict Judge(MathObj answer, MathObj name, double value, const std::string& expected,
                     double share) {
    if (HoldsIntegralOrBar(answer)) {
        return NoValueOutsideLimits(answer) ? Verdict::BAD : Verdict::LEFT;
    }
    if (const int s = InfinitySign(answer); s != 0) {
        return expected == (s > 0 ? "inf" : "-inf") ? Verdict::RIGHT : Verdict::WRONG;
    }
    if (HoldsInfinityOrPlaceholder(answer)) {
        return Verdict::BAD;
    }
    if (expected == "inf" || expected == "-inf" || expected == "div") {
        return Verdict::WRONG;
    }
    // A definite integral's value never holds a constant of integration, even one that
    // cancels by value.
    if (!IntegrationConstants(answer).empty()) {
        return Verdict::BAD;
    }
    const double want = std::strtod(expected.c_str(), nullptr);
    const double allowed = share * std::max(1.0, std::fabs(want));
    std::vector<NamedValue> values;
    if (name != nullptr) {
        values.push_back({name, value});
    }
    const std::optional<NumericScalar> got = ValueWith(answer, values);
    if (!got || std::fabs(got->re - want) > allowed || std::fabs(got->im) > allowed) {
        return Verdict::WRONG;
    }
    return Verdict::RIGHT;
}

} // namespace qv::test
