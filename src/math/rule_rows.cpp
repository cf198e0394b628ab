#include "math/rule_rows.h"

#include <cstdlib>
#include <new>

#include "gen/rids.h"
#include "math/conclusions.h"
#include "math/declarations.h"
#include "math/knowledge.h"
#include "math/match.h"
#include "math/store.h"
#include "math/theory.h"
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

MathObj NewTransformRuleObj(MathObj pattern, MathObj result) {
    MathObj row = NewRuleObj(pattern, result);
    SetRuleKind(row, RULE_KEY_TRANSFORM);
    return row;
}

bool TryRule(MathObj obj, MathObj rule, RuleSearch& search) {
    MathObj matched = Child(rule, search.backwards ? 1 : 0);
    MathObj produced = Child(rule, search.backwards ? 0 : 1);
    // A rule with an empty side (a placeholder not yet filled in) rewrites nothing.
    if (matched == nullptr || produced == nullptr || !MatchPattern(obj, matched)) {
        return false;
    }
    search.matches.push_back(RuleMatch{rule, OwnedObj(InstantiatePattern(DupObj(produced)))});
    CheckStackDepth(rule);
    return true;
}

void FindRules(MathObj obj, int32_t key, MathObj theory, RuleSearch& search) {
    // Rows of a kind read from a file without a name for it are kept but never applied.
    if (key < RULE_KEY_SIMPLIFY || key > RULE_KEY_TRANSFORM) {
        return;
    }
    for (MathObj t = theory; t != nullptr; t = ParentTheory(t)) {
        for (int32_t i = FirstProp(t); i < SubObjCount(t); ++i) {
            MathObj row = GetSubObj(t, i);
            if (row == nullptr || ObjType(row) != OBJ_RULE || RuleKind(row) != key) {
                continue;
            }
            if (TryRule(obj, row, search) && search.stopAtFirst) {
                return;
            }
        }
    }
}

MathObj ApplyRules(MathObj obj, int32_t key) {
    RuleSearch search;
    search.backwards = key < 0;
    search.stopAtFirst = true;
    if (_curTheory == nullptr || obj == nullptr) {
        return nullptr;
    }
    FindRules(obj, std::abs(key), _curTheory, search);
    if (search.matches.empty()) {
        return nullptr;
    }
    RuleMatch& first = search.matches.front();
    // The conclusion being derived depends on the rule: changing the rule derives it again.
    (void)ContingIndex(nullptr, first.rule);
    DisposeObj(obj);
    return first.result.release();
}

} // namespace qv
