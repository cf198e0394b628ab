#pragma once

// Writes a rule tree back in the notation its row was read in, so that the rows can be
// checked against their own text.

#include <string>

#include "inttable/rule_reader.h"
#include "math/forward.h"

namespace qv::test {

// A pattern cell: A the whole "∫(… dx)", B and C the integrand's chain factors.
[[nodiscard]] std::string PrintRulePattern(MathObj pattern, RuleNotation notation);
[[nodiscard]] std::string PrintRuleExpr(MathObj expr, RuleNotation notation);
// A's series written out: every "Σ(k = p..q: T)" (or "Σ(k = p, p2..q: T)") replaced by
// its members T(p) + ... + T(q).
[[nodiscard]] std::string ExpandSeriesText(const std::string& text);

} // namespace qv::test
