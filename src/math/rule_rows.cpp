#include "math/rule_rows.h"

namespace qv {

// TODO(calculus): match the rule rows of the theory and its ancestors; until rule rows are
// read no rule applies.
MathObj ApplyRules(MathObj obj, int32_t key) {
    (void)obj;
    (void)key;
    return nullptr;
}

} // namespace qv
