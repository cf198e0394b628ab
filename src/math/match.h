#pragma once

// Pattern matching and instantiation. A pattern is an expression whose pattern letters
// (objects of the backquote type, one lower-case letter each) stand for subexpressions:
// MatchPattern decides whether an expression is an instance of a pattern and records what
// each letter stands for; InstantiatePattern fills the letters into a replacement. Sums
// and products match without regard to the order of their terms, and at the outermost
// level the terms a pattern does not need become the rests before and after.

#include <array>
#include <cstdint>

#include "math/forward.h"

namespace qv {

// Slots 0..25: the letters a..z; then the rests before and after the matched terms.
constexpr int32_t MATCH_REST_BEFORE = 26;
constexpr int32_t MATCH_REST_AFTER = 27;
constexpr int32_t MATCH_SLOTS = 28;
// Sums and products with more terms than this are only matched term by term in order.
constexpr int32_t MAX_MATCH_TERMS = 16;

// What each letter and rest stands for since the last MatchPattern; owned, null when unset.
extern std::array<MathObj, MATCH_SLOTS> _matchBindings;
// The operator (+ or *) each rest came from; 0 when cleared.
extern std::array<char, 2> _restOp;
// No slot has been set since the slots were last cleared.
extern bool _bindingsClear;
// Matching is greedy: a binding made during an attempt that fails stays. With this switch
// on, a failed order-free attempt puts the bindings back as they were before it.
extern bool _matchRestoresBindings;

// Whether expr is an instance of pattern; on success the bindings say what each letter and
// rest stands for. Never throws for a mismatch.
[[nodiscard]] bool MatchPattern(MathObj expr, MathObj pattern);
// Fills the bound letters into replacement (consumed) and adds the rests; the caller owns
// the result. Unbound letters stay as they are.
[[nodiscard]] MathObj InstantiatePattern(MathObj replacement);
// The comparison core's rule for a pattern letter in matching mode.
[[nodiscard]] bool BindPatternVar(MathObj expr, MathObj letter);
// Whether the letter's class accepts expr (a..h constants, i..n integers, o..r anything,
// s..z constants or class-2 values).
[[nodiscard]] bool LetterAccepts(MathObj expr, MathObj letter);
// A sum or product against one of the pattern in matching mode: term by term in order when
// the counts agree, else (or when that fails) order-free.
[[nodiscard]] bool MatchTermList(MathObj expr, MathObj pattern);
// The order-free match of two sums or two products.
[[nodiscard]] bool MatchTerms(MathObj expr, MathObj pattern);
// Disposes every binding and clears the rest operators.
void ClearMatchBindings();

} // namespace qv
