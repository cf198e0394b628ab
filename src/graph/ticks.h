#pragma once

// Tick values of axes and grid-line families: round steps (1, 2 or 5 times a power of ten)
// on linear axes, and whole decades, mantissa tables or fine linear steps on logarithmic
// ones; which grid lines are major; and the text of a tick number with its digit groups.

#include <cstdint>
#include <string>

#include "math/forward.h"

namespace qv {

constexpr int32_t TICK_LINEAR = -2;
constexpr int32_t TICK_DECADES = -1;
constexpr int32_t TICK_FINE_LOG = -3;
// Modes 0, 1 and 2 read the mantissa tables of that index.
constexpr int32_t TICK_MANTISSA_COARSE = 0;
constexpr int32_t TICK_MANTISSA_FINE = 2;
// The index TickValue takes for the halfway position.
constexpr int32_t TICK_HALFWAY = -999;

struct TickIter {
    // Bound to each tick value; may be null (not owned).
    MathObj variable = nullptr;
    int32_t index = 0;
    // The last tick index; -1 when there is no tick.
    int32_t count = -1;
    // The first tick and the step (exponents of ten in decade mode; in mantissa modes the
    // range ends as exponents and the requested step).
    double start = 0;
    double end = 0;
    double step = 0;
    double value = 0;
    int32_t mode = TICK_LINEAR;
    int32_t firstMantissa = 0;
    int32_t mantissaCount = 0;
    double decade = 0;
};

// The ticks of c : d (exponents of ten when logarithmic) with step x, or a round step
// chosen for about three intervals when x is 0. Ends that are not finite, or a step that
// leaves the doubles, give no tick.
void TickSetupValues(TickIter& it, MathObj variable, double c, double d, bool logarithmic,
                     double x);
// The same from a range equation v = a : b or log(v) = a : b; 66170 for anything else.
void TickSetup(MathObj equation, TickIter& it, double x);
// The value of tick i (TICK_HALFWAY: half a step on), stored and bound to the variable.
double TickValue(TickIter& it, int32_t i);
[[nodiscard]] bool TickInRange(const TickIter& it, int32_t i);

// Whether the line of the iterator's current value is a major one: every tenth step on
// linear and decade ticks, whole powers of ten on the other logarithmic ones.
[[nodiscard]] bool IsMajorGridLine(const TickIter& it);

// The value a tick is labelled with on an axis of the given width (0 on logarithmic axes):
// values within a hundred-thousandth of the width of zero are 0.
[[nodiscard]] double TickLabelValue(double v, double width);

// A tick number as drawn: the digits with a blank between groups of three on both sides
// of the decimal point, and the exponent (empty when there is none) raised after "x10".
struct TickNumberText {
    std::string digits;
    std::string exponent;
};
[[nodiscard]] TickNumberText FormatTickNumber(double v, int32_t digits);

} // namespace qv
