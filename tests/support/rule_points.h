#pragma once

// What the checks of the integral table's rules by value share: a point that gives each
// pattern letter a value, how a rule's constant of integration is written, which rules give
// a series, and a uniform draw. They sit apart from real_values.h, whose objects are the
// engine's answers rather than a rule's pattern trees.

#include <array>
#include <cstddef>
#include <cstdint>
#include <random>

#include "math/numbers.h"
#include "math/store.h"
#include "math/type_chars.h"

namespace qv::test::rules {

using RuleReal = long double;

constexpr RuleReal RULE_PI = 3.141592653589793238462643383279502884L;

// The values of the pattern letters a..z at one point.
struct RulePoint {
    std::array<RuleReal, 26> letter{};
    RuleReal& operator[](char c) { return letter[static_cast<size_t>(c - 'a')]; }
    [[nodiscard]] RuleReal at(char c) const { return letter[static_cast<size_t>(c - 'a')]; }
};

// The tail E of a chained product that a rule's result ends with.
inline bool IsChainEnd(MathObj obj) {
    return ObjType(obj) == OBJ_PRODUCT && ObjType(GetSubObj(obj, 0)) == OBJ_PATTERN &&
           ObjText(GetSubObj(obj, 0)) == "E";
}

// The integral kept in a result is only the constant of integration (0, or 0 times E).
inline bool IsConstantOfIntegration(MathObj integral) {
    MathObj inner = GetSubObj(integral, 0);
    if (ObjType(inner) == OBJ_INT) {
        return true;
    }
    MathObj first = GetSubObj(inner, 0);
    return ObjType(first) == OBJ_INT && IntObjValue(first) == 0 && IsChainEnd(GetSubObj(inner, 1));
}

// The rules whose result is a series, summed to a few terms by the checks.
inline bool IsSeriesRule(int32_t n) {
    return n == 2 || n == 3 || n == 21 || n == 22 || (n >= 29 && n <= 32) || n == 118;
}

inline RuleReal Draw(std::mt19937_64& random, RuleReal low, RuleReal high) {
    return std::uniform_real_distribution<RuleReal>(low, high)(random);
}

} // namespace qv::test::rules
