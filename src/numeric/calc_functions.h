#pragma once

// Numeric values of the built-in functions: the elementary functions of a real or complex
// argument, the functions that need the whole call (coordinate conversions, element counts,
// mod, min, max, Beta, random numbers), Gamma and the factorial, and the size of a value
// found without computing it in full.

#include <cstdint>

#include "math/forward.h"
#include "math/symbol_codes.h"
#include "numeric/calc_stack.h"

namespace qv {

// Codes the evaluators accept although no built-in symbol carries them.
constexpr int32_t STEP_CODE = 40;
constexpr int32_t DELTA_CODE = 41;
constexpr int32_t BETA_CODE = 168;

// The first value of the random sequence in a fresh run.
constexpr double RANDOM_SEED = 0.45990349068959124;
// Factorials of integers beyond this are +infinity without multiplying.
constexpr int32_t MAX_FACTORIAL_PRODUCT = 1754;

// Throws 66175 for a code without a rule.
[[nodiscard]] double RealFunc(int32_t code, double x);
[[nodiscard]] ComplexValue ComplexFunc(int32_t code, ComplexValue z);
// Pushes the value of a call of code 128 .. 191 (other than 171).
void CalcSpecialFunc(MathObj call, int32_t code);
void FactorialTop();
void IntFactorialTop();
[[nodiscard]] double Gamma(double x);
[[nodiscard]] ComplexValue ComplexGamma(ComplexValue z);
[[nodiscard]] double MinMaxOfList(MathObj obj, int32_t code, double start);
[[nodiscard]] double NextRandom(double a, double b);
// Sets the random state (a fresh run starts at RANDOM_SEED).
void SetRandomState(double state);
struct CalcDims {
    int32_t rows = -1;
    int32_t columns = -1;
};
// The size of obj's value; -1 x -1 when it cannot be determined.
[[nodiscard]] CalcDims GetCalcDims(MathObj obj);

} // namespace qv
