#pragma once

// The numeric interpreter: evaluates a math object to a number, vector or matrix on the
// calculation stack through one evaluator per object type, reading variables from their
// bindings and definitions; the entry points the rest of the program calls; the binding of
// variables to numbers; and the floating-point helpers of graphs and ranges.

#include <array>
#include <cstdint>

#include "math/forward.h"
#include "numeric/calc_stack.h"
#include "numeric/evaluate.h"

namespace qv {

// The relative tolerance of numeric evaluation.
// NOLINTNEXTLINE(readability-identifier-naming,bugprone-reserved-identifier): an established name
constexpr double _calcEpsilon = 1e-13;
// The smallest normal double, the first step away from 0.
constexpr double SMALLEST_NORMAL = 2.2250738585072014e-308;
// One frame per pattern letter 'a' to 'z': a definition may name its parameters with any of
// them (g(?x) = ...), not only with the first letters.
constexpr int32_t CALC_ARG_FRAMES = 26;
// A user function takes at most this many parameters.
constexpr int32_t CALC_MAX_PARAMETERS = 16;

// Variables may be evaluated through their definitions (set by BeginCalc).
extern bool _calcUseDefinitions;
extern double _posInfinity;
extern double _negInfinity;
// The undefined value: a quiet NaN with the sign bit set.
extern double _notANumber;
// The stack entry holding each parameter's value during a user-function call, or null.
extern std::array<const uint8_t*, CALC_ARG_FRAMES> _calcArgFrames;

void InitInfinities();
void InitFloatingPoint();

// --- Entry points --------------------------------------------------------------------------

// Starts an evaluation. Entry points nest: an evaluation started inside another works above
// the outer one's entries, which it leaves as they were.
void BeginCalc(bool useDefinitions);
// Pushes the value of obj.
void Calc(MathObj obj);
// Ends the evaluation BeginCalc started; logs "EndCalc" when entries are left over.
void EndCalc();
[[nodiscard]] ComplexValue CalcComplex(MathObj obj);
[[nodiscard]] Vec2 CalcVector2(MathObj obj);
[[nodiscard]] Vec3 CalcVector3(MathObj obj);
// The Calculate command on every selection.
void ManipulateCalculate();
// Multiplies the factors of a product from factor k on (right to left).
void CalcProduct(MathObj product, int32_t k);
// Pushes the value of a variable; false when it has none.
[[nodiscard]] bool CalcVariable(MathObj var);

// While one lives, evaluation takes no value for the variable (borrowed), neither from its
// definition nor from a bound number, so that CalcToObj keeps it as an unknown.
class HeldUnknown {
public:
    explicit HeldUnknown(MathObj var);
    ~HeldUnknown();
    HeldUnknown(const HeldUnknown&) = delete;
    HeldUnknown& operator=(const HeldUnknown&) = delete;
    HeldUnknown(HeldUnknown&&) = delete;
    HeldUnknown& operator=(HeldUnknown&&) = delete;

private:
    MathObj saved_ = nullptr;
};

// --- Binding -------------------------------------------------------------------------------

void BindVarReal(MathObj var, double x);
void BindVarInt(MathObj var, int32_t n);
void BindVarComplex(MathObj var, double re, double im);
// Pops the top scalar into the variable's binding.
void BindVarFromStack(MathObj var);
void UnbindVar(MathObj var);
// Calc(expr), unbinding var afterwards, also on an error.
void CalcUnbinding(MathObj var, MathObj expr);
void CalcWithBinding(MathObj var, MathObj valueExpr, MathObj expr);
[[nodiscard]] double CalcAtReal(MathObj var, MathObj expr, double x);

// --- Floating point ------------------------------------------------------------------------

// Whether left and right stand in the order relation `type` (<, >, <= and otherwise >=).
[[nodiscard]] bool RelationHolds(char type, double left, double right) noexcept;
[[nodiscard]] bool IsNaN(double x) noexcept;
[[nodiscard]] bool IsInfinite(double x) noexcept;
[[nodiscard]] bool IsNotFinite(double x) noexcept;
// The next value above (below) x by a relative step of _calcEpsilon; 0 and values that are
// not finite move to the smallest positive (negative) normal double.
[[nodiscard]] double NudgeUp(double x) noexcept;
[[nodiscard]] double NudgeDown(double x) noexcept;
// a = 0: b = 0; else |(a - b) / (|a| + |b|)| < 1e-15.
[[nodiscard]] bool RelEqual(double a, double b) noexcept;

} // namespace qv
