#include "numeric/shown_steps.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "math/store.h"
#include "math/symbol_codes.h"
#include "math/types.h"
#include "numeric/ball_zero.h"
#include "numeric/integrand_frequency.h"
#include "numeric/shown_crossings.h"

namespace qv {

namespace {

// A finite range is split at no more than this many jumps; past them the steps are not counted,
// and only the balls' own bisection may still give the integral a value.
constexpr size_t MOST_JUMPS = 10'000;

struct Step {
    MathObj call = nullptr;
    int32_t code = 0;
};

bool IsStepCode(int32_t code) {
    return code == FLOOR_CODE || code == CEILING_CODE || code == ROUND_CODE || code == MOD_CODE;
}

// The steps of the expression; an integral inside has a variable of its own.
void CollectSteps(MathObj obj, std::vector<Step>& steps) {
    if (obj == nullptr || ObjType(obj) == OBJ_INTEGRAL) {
        return;
    }
    const int32_t code = AppliedCode(obj);
    if (IsStepCode(code)) {
        steps.push_back({obj, code});
    }
    for (int32_t i = 0; i < SubObjCount(obj); ++i) {
        CollectSteps(GetSubObj(obj, i), steps);
    }
}

// The quantity whose crossings of the values make the step jump: the argument of floor,
// ceiling and round; a / b for mod(a, b).
ArgumentFunction JumpArgument(const Step& step, MathObj variable) {
    MathObj argument = GetSubObj(step.call, 1);
    if (step.code == MOD_CODE) {
        return [argument, variable](double x) -> std::optional<double> {
            const std::optional<std::pair<double, double>> ab = PairValueAt(argument, variable, x);
            if (!ab || ab->second == 0) {
                return std::nullopt;
            }
            return ab->first / ab->second;
        };
    }
    return [argument, variable](double x) {
        return RealValueAt(argument, variable, x);
    };
}

CrossedValues JumpValues(const Step& step) {
    return step.code == ROUND_CODE ? CrossedValues{0.5, 1} : CrossedValues{0, 1};
}

// The integrand's factors: a product's, a quotient's numerator's, a negation's.
void StepFactors(MathObj obj, std::vector<MathObj>& factors) {
    if (obj == nullptr) {
        return;
    }
    const char type = ObjType(obj);
    if (type == OBJ_PRODUCT) {
        for (int32_t i = 0; i < SubObjCount(obj); ++i) {
            StepFactors(GetSubObj(obj, i), factors);
        }
    } else if ((type == OBJ_QUOTIENT || type == OBJ_NEG || type == OBJ_PAREN) &&
               SubObjCount(obj) > 0) {
        StepFactors(GetSubObj(obj, 0), factors);
    } else {
        factors.push_back(obj);
    }
}

// A factor that is a step whose value balls prove 0 all through the finite range.
bool ZeroStepFactor(MathObj integrand, MathObj variable, double lo, double hi) {
    if (!std::isfinite(lo) || !std::isfinite(hi)) {
        return false;
    }
    std::vector<MathObj> factors;
    StepFactors(integrand, factors);
    return std::any_of(factors.begin(), factors.end(), [&](MathObj factor) {
        return IsStepCode(AppliedCode(factor)) && BallsProveZero(factor, variable, lo, hi);
    });
}

} // namespace

void ReadSteps(MathObj integrand, MathObj variable, double lo, double hi, ShownPoints& shown) {
    std::vector<Step> steps;
    CollectSteps(integrand, steps);
    if (steps.empty()) {
        return;
    }
    shown.zeroByStep = shown.zeroByStep || ZeroStepFactor(integrand, variable, lo, hi);
    const std::optional<std::pair<double, double>> part =
        NegligibleOutside(integrand, variable, lo, hi);
    if (!part) {
        shown.unbounded = true;
        return;
    }
    size_t count = 0;
    for (const Step& step : steps) {
        const double k =
            FastestFrequency(GetSubObj(step.call, 1), variable, part->first, part->second);
        const std::optional<std::vector<double>> jumps =
            Crossings(JumpArgument(step, variable), part->first, part->second, k, JumpValues(step),
                      MOST_JUMPS - count);
        if (!jumps) {
            shown.unbounded = true;
            return;
        }
        for (const double x : *jumps) {
            shown.points.push_back({x, ShownKind::JUMP, 0});
        }
        count += jumps->size();
    }
}

} // namespace qv
