#include "math/rule_rows.h"

#include <new>

#include "gen/rids.h"
#include "math/declarations.h"
#include "math/store.h"
#include "math/type_chars.h"

namespace qv {

namespace {

constexpr int32_t RULE_CHILDREN = 2;

// The payload of a rule row, after its two children.
struct RulePayload {
    RowPopupField kindField;
};

int32_t RuleItem(int32_t kind) {
    switch (kind) {
    case RULE_KEY_EXPAND:
        return rid_RuleExpand;
    case RULE_KEY_TRANSFORM:
        return rid_RuleTransform;
    default:
        return rid_RuleSimplify;
    }
}

} // namespace

MathObj NewRuleObj(MathObj pattern, MathObj result) {
    OwnedObj ownedPattern(pattern);
    OwnedObj ownedResult(result);
    MathObj row = NewObj(OBJ_RULE, RULE_CHILDREN * sizeof(MathObj) + sizeof(RulePayload));
    Blk(row).count = RULE_CHILDREN;
    SubObjSlots(row)[0] = nullptr;
    SubObjSlots(row)[1] = nullptr;
    new (ObjPayload<RulePayload>(row)) RulePayload{};
    SetRuleKind(row, RULE_KEY_SIMPLIFY);
    SetSubObj(row, 0, ownedPattern.release());
    SetSubObj(row, 1, ownedResult.release());
    return row;
}

int32_t RuleKind(MathObj row) {
    return ObjPayload<RulePayload>(row)->kindField.value;
}

void SetRuleKind(MathObj row, int32_t kind) {
    // A kind the menu does not list (an unknown letter in a file) is kept, so that saving
    // does not turn the rule into one that applies.
    const int32_t value =
        kind >= RULE_KEY_SIMPLIFY && kind <= RULE_KEY_UNKNOWN ? kind : RULE_KEY_SIMPLIFY;
    const int32_t item = value == RULE_KEY_UNKNOWN ? 0 : RuleItem(value);
    ObjPayload<RulePayload>(row)->kindField = RowPopupField{rid_RuleMenu, item, value};
}

// TODO(calculus): match the rule rows of the theory and its ancestors; until rule rows are
// read no rule applies.
MathObj ApplyRules(MathObj obj, int32_t key) {
    (void)obj;
    (void)key;
    return nullptr;
}

} // namespace qv
