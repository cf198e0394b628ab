#pragma once

// Rule rows: the user's rewrite rules, tried on expressions by simplify, expand, collect and
// Transform.

#include <cstdint>

#include "math/forward.h"

namespace qv {

// Rule keys: 1 simplify, 2 expand, 3 transform; -2 the expand rules backwards.
constexpr int32_t RULE_KEY_SIMPLIFY = 1;

// The rule pass: the first rule row of `key` visible from obj's theory that matches obj
// rewrites it (obj is then disposed) and the result is answered; null when none applies.
[[nodiscard]] MathObj ApplyRules(MathObj obj, int32_t key);

} // namespace qv
