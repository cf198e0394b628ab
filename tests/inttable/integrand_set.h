#pragma once

// A seeded set of integrands made from the integral table's own families: a rule's pattern
// with its parameters drawn. Shared by the tests and the benchmark, so it uses only the
// engine's constructors. The table must be built and its searched copy made.

#include <array>
#include <cstdint>
#include <functional>
#include <random>
#include <vector>

#include "inttable/int_table.h"
#include "inttable/int_table_search.h"
#include "math/declarations.h"
#include "math/numbers.h"
#include "math/store.h"
#include "math/type_chars.h"
#include "math/types.h"

namespace qv::test {

// Rules whose answers hold only in ranges the rows state in words; a drawn instance may
// fall outside them.
inline bool HasStatedRange(int32_t n) {
    static constexpr std::array<int32_t, 48> RANGES{
        352,  354,  356,  357,  359,  434,  437,  438,  440,  442,  443,  444,
        446,  456,  458,  826,  827,  832,  833,  834,  836,  839,  841,  843,
        850,  906,  908,  971,  1096, 1099, 1101, 1102, 1103, 1105, 1154, 1261,
        1262, 1263, 1273, 1274, 1275, 1276, 2,    3,    21,   22,   29,   30};
    for (int32_t r : RANGES) {
        if (r == n) {
            return true;
        }
    }
    return (n >= 31 && n <= 32) || n == 118;
}

constexpr int32_t INTEGRAND_SET_SIZE = 500;
constexpr uint64_t INTEGRAND_SET_SEED = 20261212;

// Families whose domain is what real evaluation implies: every rule but those with ranges
// stated in words.
inline std::vector<int32_t> IntegrandFamilies() {
    std::vector<int32_t> families;
    for (int32_t n = 1; n <= INT_TABLE_LAST_RULE; ++n) {
        MathObj rule = _intTableSubst[static_cast<size_t>(n)];
        if (rule != nullptr && ObjType(rule) == OBJ_RULE && !HasStatedRange(n)) {
            families.push_back(n);
        }
    }
    return families;
}

// A parameter value: nonzero, of either sign, whole or a half.
inline MathObj DrawParameter(std::mt19937_64& random) {
    static constexpr std::array<int32_t, 5> WHOLE{1, 2, 3, 5, 0};
    const uint64_t pick = random() % 10;
    const int32_t w = WHOLE[pick % 5];
    MathObj value = w != 0 ? NewIntObj(w) : NewQuotientObj(NewOneObj(), NewTwoObj());
    return pick < 5 ? value : NewNegObj(value);
}

// `count` integrals, each of a family drawn at random with its constant parameters a, b, c,
// d, p and q drawn by DrawParameter, its integer parameters m and n from 2 to 5, and the
// letter x the notebook's x.
inline std::vector<OwnedObj> DrawIntegrandSet(int32_t count = INTEGRAND_SET_SIZE,
                                              uint64_t seed = INTEGRAND_SET_SEED) {
    std::mt19937_64 random(seed);
    const std::vector<int32_t> families = IntegrandFamilies();
    std::vector<OwnedObj> set;
    for (int32_t k = 0; k < count && !families.empty(); ++k) {
        const int32_t n = families[random() % families.size()];
        OwnedObj integral(DupObj(GetSubObj(_intTableSubst[static_cast<size_t>(n)], 0)));
        std::function<void(MathObj)> fill = [&](MathObj obj) {
            for (int32_t i = 0; i < SubObjCount(obj); ++i) {
                MathObj child = GetSubObj(obj, i);
                if (child == nullptr) {
                    continue;
                }
                if (ObjType(child) != OBJ_PATTERN) {
                    fill(child);
                    continue;
                }
                const char letter = ObjText(child)[0];
                MathObj value = nullptr;
                if (letter == 'm' || letter == 'n') {
                    value = NewIntObj(static_cast<int32_t>(2 + random() % 4));
                } else if (letter == 'x') {
                    value = NewNameObj("x");
                    BindNumberOrName(value);
                } else {
                    value = DrawParameter(random);
                }
                SetSubObj(obj, i, value);
            }
        };
        fill(integral.get());
        set.push_back(std::move(integral));
    }
    return set;
}

} // namespace qv::test
