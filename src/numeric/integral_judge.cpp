#include "numeric/integral_judge.h"

#include <algorithm>
#include <cmath>

namespace qv {

namespace {

// Within this part of the integral of |f|, a value and its error are rounding: 0.
constexpr double ZERO_SHARE = 1e-12;

double Modulus(ComplexValue z) {
    return std::hypot(z.re, z.im);
}

} // namespace

bool BothZero(const IntegralEstimate& first, const IntegralEstimate& check) {
    const double l1 = std::max(first.l1, check.l1);
    const double reach = ZERO_SHARE * l1;
    return first.settled && check.settled && l1 > 0 &&
           Modulus(first.value) + first.error <= reach &&
           Modulus(check.value) + check.error <= reach;
}

Verdict JudgeTwo(const IntegralEstimate& first, const IntegralEstimate& check, double tolerance,
                 FirstError firstError) {
    if (!first.settled) {
        return Verdict::NONE;
    }
    if (!check.settled) {
        return Verdict::UNDECIDED;
    }
    if (BothZero(first, check)) {
        return Verdict::ZERO;
    }
    const double allowed = tolerance * Modulus(first.value);
    const ComplexValue gap{first.value.re - check.value.re, first.value.im - check.value.im};
    if (!(check.error <= allowed)) {
        // The check's own error is too large to confirm or refute.
        return Verdict::UNDECIDED;
    }
    const bool firstWithin = firstError == FirstError::IGNORED || first.error <= allowed;
    return Modulus(gap) <= allowed && firstWithin ? Verdict::VALUE : Verdict::NONE;
}

} // namespace qv
