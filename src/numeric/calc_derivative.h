#pragma once

// Numeric values that come from differentials: the value of a variable's differential d x
// and the central difference quotient of a derivative operator inside a product.

#include <cstdint>

#include "math/forward.h"

namespace qv {

// While set, a variable without a differential statement gets an estimate from its bounds.
extern bool _estimateFromBounds;

// The numeric differential of a derivative step and of integration when nothing better is
// known, and the fraction of the bound interval used otherwise.
constexpr double DEFAULT_DIFFERENTIAL = 0.0001;

// Pushes the value of d var: its differential statement's right side; else, while
// estimating, 1/10000 of the distance between its bounds, or DEFAULT_DIFFERENTIAL; else
// throws 66241 with var.
void CalcVarValue(MathObj var);
// Pushes (f(x0 + h/2) - f(x0 - h/2)) / h for the factors after position `index` of the
// product, x the variable of the operator at `index` and h the value of d x. Throws 66205
// with the variable when it is not a variable of class 2.
void CalcDerivativeValue(MathObj product, int32_t index, MathObj op);

} // namespace qv
