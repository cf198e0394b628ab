#pragma once

// The small notebooks some lesson pages show: built in memory as the rows the lesson then
// types, never opened in a window. Each answers a new notebook root the caller owns.

#include "math/forward.h"

namespace qv {

// The name of the user function the G4 lesson defines.
constexpr char LESSON_FUNCTION_NAME = 'g';

// x^3 - x^2, to be collected.
[[nodiscard]] MathObj LessonExampleCollect();
// y = 4, y = 7 and y + 13.
[[nodiscard]] MathObj LessonExampleTwoValues();
// The rule sin(2x) -> 2 sin(x) cos(x) alone, and with the statements sin(2x) and sin(2z).
[[nodiscard]] MathObj LessonExampleRule();
[[nodiscard]] MathObj LessonExampleRuleUsed();
// The rule with the pattern letter ?x, and sin(2z).
[[nodiscard]] MathObj LessonExamplePatternRule();
// The definition g(x) -> x + sin(x), alone and with g(3).
[[nodiscard]] MathObj LessonExampleFunction();
[[nodiscard]] MathObj LessonExampleFunctionUsed();
// The definition with the pattern letter ?x, with g(3), and with y = g(x).
[[nodiscard]] MathObj LessonExamplePatternFunction();
[[nodiscard]] MathObj LessonExampleFunctionGraphed();
// y_1 = x^2 - 3 and y_2 = 2x + 1.
[[nodiscard]] MathObj LessonExampleTwoLines();

} // namespace qv
