#pragma once

// Checks an antiderivative by value: its central difference in x, at three positive points
// (variables are taken as positive), must give back the integrand. Named constants are given
// values first. Values go through the numeric evaluator, so logarithms of negative numbers
// (constant imaginary parts) drop out of the difference.

#include <algorithm>
#include <cmath>
#include <optional>
#include <random>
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

// The slope test over the whole real line: `count` points drawn from [low, high] (seeded),
// kept where the integrand is real, finite and below 1e3 in size (not on a pole), and each
// compared with the answer's central difference (complex: an imaginary part constant on a
// side drops out) within 1e-6 of the integrand. Three step sizes are tried, so that neither
// rounding nor a steep integrand near a pole or an end of its domain fails a right answer; a
// wrong one misses at every step.
struct SlopeCheck {
    std::vector<double> points; // the points checked
    std::string failure;        // the first that failed, or empty
};

inline SlopeCheck CheckSlopeOnRealLine(MathObj integrand, MathObj answer, MathObj x, uint64_t seed,
                                       double low = -6, double high = 6, int32_t count = 60) {
    SlopeCheck check;
    std::mt19937_64 random(seed);
    std::uniform_real_distribution<double> draw(low, high);
    const auto at = [&](MathObj obj, double where) {
        return ValueWith(obj, {{x, where}});
    };
    for (int32_t k = 0; k < count; ++k) {
        const double t = draw(random);
        const std::optional<NumericScalar> f = at(integrand, t);
        if (!f || !std::isfinite(f->re) || std::fabs(f->im) > 1e-12 * (1 + std::fabs(f->re)) ||
            std::fabs(f->re) > 1e3) {
            continue;
        }
        check.points.push_back(t);
        double error = INFINITY;
        double slope = NAN;
        for (const double step : {1e-5, 1e-6, 1e-7}) {
            const double h = step * std::max(1.0, std::fabs(t));
            const std::optional<NumericScalar> up = at(answer, t + h);
            const std::optional<NumericScalar> down = at(answer, t - h);
            if (!up || !down) {
                continue;
            }
            const double re = (up->re - down->re) / (2 * h);
            const double im = (up->im - down->im) / (2 * h);
            if (std::hypot(re - f->re, im) < error) {
                error = std::hypot(re - f->re, im);
                slope = re;
            }
        }
        if (!(error <= 1e-6 * std::max(1.0, std::fabs(f->re)))) {
            check.failure = "at x = " + std::to_string(t) + " the slope is " +
                            std::to_string(slope) + " against " + std::to_string(f->re) + ": " +
                            WriteExpr(answer);
            return check;
        }
    }
    return check;
}

// Whether some point lies strictly between each pair of neighbouring breaks (sorted), and
// below the first and above the last: the check saw every side of every pole.
inline bool CoversEverySide(const std::vector<double>& points, std::vector<double> breaks) {
    std::sort(breaks.begin(), breaks.end());
    for (size_t i = 0; i <= breaks.size(); ++i) {
        const double from = i == 0 ? -INFINITY : breaks[i - 1];
        const double to = i == breaks.size() ? INFINITY : breaks[i];
        if (std::none_of(points.begin(), points.end(),
                         [&](double p) { return p > from && p < to; })) {
            return false;
        }
    }
    return true;
}

} // namespace qv::test
