#pragma once

// Polynomials in one main variable: finding the variable, the coefficient-list form with its
// arithmetic (sum, product, negation, derivative, long division, zero test), the way back to
// an ordinary sum, and partial fractions.
//
// A coefficient list is a sum whose entry k is the product of coefficient k and the main
// variable to the power k (a power object even for k = 0 and 1). Entries have no gaps and
// may have the coefficient 0. Operations that take a list or an expression consume it, also
// when they throw.

#include <cstdint>

#include "math/forward.h"
#include "math/store.h"

namespace qv {

// More factors than this in a denominator are refused.
constexpr int32_t MAX_PARTIAL_FRACTION_FACTORS = 50;
// Only integer powers below this exponent count as powers of the main variable.
constexpr int32_t MAX_POLY_EXPONENT = 1000;

// NOLINTBEGIN(readability-identifier-naming,bugprone-reserved-identifier): established names
// The current main variable, owned here; null when there is none.
extern MathObj _polyVar;
// Set by IsPolyTerm whenever a term contains the main variable.
extern bool _polyVarSeen;
// The remembered answer to the partial-fraction size question.
extern uint8_t _partFracAnswer;
// NOLINTEND(readability-identifier-naming,bugprone-reserved-identifier)

// Hands the current main variable to the caller and clears it.
[[nodiscard]] MathObj SaveMainVar();
// Makes saved current again; the main variable it replaces is disposed.
void RestoreMainVar(MathObj saved);
void ClearMainVar();

// Saves the main variable for a scope and puts it back, whatever happens.
class MainVarSaver {
public:
    MainVarSaver()
        : saved(SaveMainVar()) {}
    ~MainVarSaver() { RestoreMainVar(saved); }
    MainVarSaver(const MainVarSaver&) = delete;
    MainVarSaver& operator=(const MainVarSaver&) = delete;
    MainVarSaver(MainVarSaver&&) = delete;
    MainVarSaver& operator=(MainVarSaver&&) = delete;

private:
    MathObj saved = nullptr;
};

// Disposes the current main variable and looks for a new one in expr (not consumed).
bool FindMainVar(MathObj expr);
// The coefficient list of expr in the main variable.
[[nodiscard]] MathObj ToPolynomial(MathObj expr);
// The ordinary sum, highest power first.
[[nodiscard]] MathObj FromPolynomial(MathObj poly);
// Adds coef (consumed) to coefficient k of poly.
void AddToCoeff(MathObj poly, MathObj coef, int32_t k);
[[nodiscard]] MathObj PolyAdd(MathObj a, MathObj b);
[[nodiscard]] MathObj PolyMul(MathObj a, MathObj b);
void PolyNegate(MathObj poly);
void PolyDerivative(MathObj poly);
struct PolyDivision {
    OwnedObj quotient;
    OwnedObj remainder;
};
// Long division of num by den (both ordinary expressions, consumed); both results are lists.
[[nodiscard]] PolyDivision PolyDivide(MathObj num, MathObj den);
// Every coefficient is zero (poly is not consumed).
[[nodiscard]] bool IsZeroPoly(MathObj poly);
// The degree of a list: its entries less one.
[[nodiscard]] int32_t PolyDegree(MathObj poly);
// Coefficient k of a list (borrowed); null beyond the list.
[[nodiscard]] MathObj PolyCoeff(MathObj poly, int32_t k);
// A list holding coefficients c[0..] (each consumed) in the main variable.
[[nodiscard]] MathObj NewPolyList(int32_t entries);
[[nodiscard]] bool IsPolyTerm(MathObj term);
[[nodiscard]] bool IsPolynomial(MathObj expr);
// num / den as a sum of partial fractions over den's factors, or null when that cannot be
// (num and den are not consumed). Throws 66244 over 50 factors and 66245 when the
// coefficients cannot be brought to a matrix.
[[nodiscard]] MathObj PartialFracs(MathObj num, MathObj den);

} // namespace qv
