#pragma once

// Calculation-stack values as text, for the tables of the numeric tests: an integer "5", a
// real "r2.5" (also "rnan", "rinf", "r-inf"), a complex "c(1,-2)", a matrix of such
// elements "[1,2;3,4]". Reals print with 12 significant digits; parts below 1e-12 print
// as 0, so rounding noise of complex results does not show.

#include <string>
#include <string_view>

namespace qv::test {

// Pushes the value; a matrix is built from its elements (of the largest element type).
void PushStackValue(std::string_view text);
// Pops the top value and writes it.
[[nodiscard]] std::string PopStackValue();

} // namespace qv::test
