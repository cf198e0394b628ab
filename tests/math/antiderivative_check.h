#pragma once

// Checks an antiderivative by value: its central difference in x, at three positive points
// (variables are taken as positive), must give back the integrand. Named constants are given
// values first. Values go through the numeric evaluator, so logarithms of negative numbers
// (constant imaginary parts) drop out of the difference.

#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "math/equiv.h"
#include "math/numbers.h"
#include "math/store.h"
#include "math/types.h"
#include "numeric/evaluate.h"
#include "support/expr_text.h"

namespace qv::test {

// Whether an integral is left anywhere in obj: an integrand that stays unsolved.
inline bool HoldsIntegral(MathObj obj) {
    if (obj == nullptr) {
        return false;
    }
    if (ObjType(obj) == OBJ_INTEGRAL) {
        return true;
    }
    for (int32_t i = 0; i < SubObjCount(obj); ++i) {
        if (HoldsIntegral(GetSubObj(obj, i))) {
            return true;
        }
    }
    return false;
}

struct NamedValue {
    MathObj name = nullptr; // borrowed: a variable as the expressions hold it
    double value = 0;
};

inline std::optional<NumericScalar> ValueWith(MathObj obj, const std::vector<NamedValue>& values) {
    OwnedObj at(DupObj(obj));
    for (const NamedValue& v : values) {
        const OwnedObj number(NewRealObj(v.value));
        at.reset(ReplaceAllObj(at.release(), v.name, number.get()));
    }
    return TryNumericScalar(at.get());
}

// An empty text when `answer` differentiates to `integrand` in x at x = 0.7, 1.3 and 2.2;
// else what went wrong. `constants` are the other names with their values.
inline std::string AntiderivativeFailure(MathObj integrand, MathObj answer, MathObj x,
                                         const std::vector<NamedValue>& constants = {}) {
    for (const double at : {0.7, 1.3, 2.2}) {
        const double h = 1e-5;
        const auto value = [&](double where) {
            std::vector<NamedValue> values = constants;
            values.push_back({x, where});
            return ValueWith(answer, values);
        };
        std::vector<NamedValue> here = constants;
        here.push_back({x, at});
        const std::optional<NumericScalar> f = ValueWith(integrand, here);
        const std::optional<NumericScalar> up = value(at + h);
        const std::optional<NumericScalar> down = value(at - h);
        if (!f || !up || !down) {
            return "no value at x = " + std::to_string(at) + " of " + WriteExpr(answer);
        }
        const double re = (up->re - down->re) / (2 * h);
        const double im = (up->im - down->im) / (2 * h);
        const double scale = std::max(1.0, std::hypot(f->re, f->im));
        if (std::hypot(re - f->re, im - f->im) > 1e-6 * scale) {
            return "at x = " + std::to_string(at) + " the derivative is " + std::to_string(re) +
                   " against " + std::to_string(f->re) + ": " + WriteExpr(answer);
        }
    }
    return "";
}

} // namespace qv::test
