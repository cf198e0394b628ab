#pragma once

// The reader of integral rule text. The table's rows are kept as text in three notations,
// which differ in how far a unary minus reaches, how "/" binds against a product, which way
// sums and products nest, and how integrals, absolute values and relations are spelled:
//   A  rules 1 to 200:    "∫(F1·F2 dx)", "|u|", "≠ ≥"; a leading minus takes the whole
//                         product after it; right nesting; sums may hold Σ(k = p..q: T).
//   B  rules 201 to 900:  "Int[g1·g2]", "Int0", "abs(u)", "!= <= >="; unary minus binds
//                         tighter than "·" and "/", "/" tighter than "·"; right nesting.
//   C  rules 901 to 1354: "∫[f · g]", "*" inside factors and " · " between chain factors,
//                         "root(u, k)", "inf"; minus over an atom or power; left nesting.
// Every row stands for exactly one tree, built with the engine's node constructors.

#include <string>
#include <string_view>

#include "math/forward.h"

namespace qv {

enum class RuleNotation : char { A = 'A', B = 'B', C = 'C' };

// What reading one text gave: the tree (owned by the caller) or, for text that breaks the
// notation, null and a message naming the place.
struct RuleReadResult {
    MathObj tree = nullptr;
    std::string error;
};

// The pattern cell of a row: in A the whole integral "∫(… dx)", in B and C the integrand's
// chain factors. Answers the integral node over the chain that ends in d·x.
[[nodiscard]] RuleReadResult ReadRulePattern(std::string_view text, RuleNotation notation);
// A result cell, or any expression of the notation.
[[nodiscard]] RuleReadResult ReadRuleExpr(std::string_view text, RuleNotation notation);
// A whole rule row "H" over the pattern and the result; null with a message on bad text.
[[nodiscard]] RuleReadResult ReadRule(std::string_view pattern, std::string_view result,
                                      RuleNotation notation);

// The letter object that stands for the built-in symbol or function of that name ("e",
// "pi", "sin", ...), or 0 when the name is none.
[[nodiscard]] char SymbolLetterOfName(std::string_view name, RuleNotation notation);
// The written name of a symbol letter ("B" -> "e"), or empty for a pattern letter.
[[nodiscard]] std::string_view NameOfSymbolLetter(char letter, RuleNotation notation);

} // namespace qv
