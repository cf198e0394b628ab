#pragma once

// Rule rows: the user's rewrite rules, tried on expressions by simplify, expand, collect and
// Transform.

#include <cstdint>
#include <vector>

#include "math/forward.h"
#include "math/store.h"

namespace qv {

struct RowPopupField;

// Rule keys: 1 simplify, 2 expand, 3 transform; -2 the expand rules backwards.
constexpr int32_t RULE_KEY_SIMPLIFY = 1;
constexpr int32_t RULE_KEY_EXPAND = 2;
constexpr int32_t RULE_KEY_TRANSFORM = 3;
// The kind of a rule row read with a letter the format does not name; it never applies.
constexpr int32_t RULE_KEY_UNKNOWN = 4;

// A new rule row "H" owning pattern (child 0) and result (child 1), of kind simplify.
[[nodiscard]] MathObj NewRuleObj(MathObj pattern, MathObj result);
// The kind of a rule row: 1 simplify, 2 expand, 3 transform, 4 unknown.
[[nodiscard]] int32_t RuleKind(MathObj row);
// Sets the kind (1..4; others give simplify) and its popup item.
void SetRuleKind(MathObj row, int32_t kind);
// The rule's kind as its row shows and chooses it.
[[nodiscard]] RowPopupField& RuleKindField(MathObj row);

// A new rule row of kind transform.
[[nodiscard]] MathObj NewTransformRuleObj(MathObj pattern, MathObj result);

// One rule that matched: the row and its instantiated other side (owned).
struct RuleMatch {
    MathObj rule = nullptr;
    OwnedObj result;
};

// The state of one search. The list grows as rules match, so Transform can offer every
// rule that applies, however many there are.
struct RuleSearch {
    // Backwards: the rule's right side is matched and its left side produced.
    bool backwards = false;
    bool stopAtFirst = true;
    std::vector<RuleMatch> matches;
};

// Tries the rule rows of `key` of the theory and then of each enclosing theory, in row order.
void FindRules(MathObj obj, int32_t key, MathObj theory, RuleSearch& search);
// Whether rule matches obj in the search's direction; a match is added to the search.
bool TryRule(MathObj obj, MathObj rule, RuleSearch& search);

// The Transform operation on one selected part: the one transformation rule that matches, or
// the user's choice among several, rewrites obj; the step records the rule used. Without a
// rule (or when the choice is cancelled) only the order of terms is tidied.
[[nodiscard]] MathObj LookupTrans(MathObj obj);
// The replay of a Transform step: the rule the step recorded, as it reads now, rewrites obj.
// Throws 66264 when the recorded contingency is no longer a rule row.
[[nodiscard]] MathObj ReTransform(MathObj obj);
// The Transform command on every selection.
void ManipTransform();

// Rule rows of kind transform from the selected equations, each after the row holding it;
// an entry that is no equation of a statement gives a rule of two placeholders, as does an
// empty selection. The left sides are selected; Undo takes the rows out again.
void MakeTransformRules();

// The rule pass: the first rule row of `key` visible from obj's theory that matches obj
// rewrites it (obj is then disposed) and the result is answered; null when none applies.
[[nodiscard]] MathObj ApplyRules(MathObj obj, int32_t key);

} // namespace qv
