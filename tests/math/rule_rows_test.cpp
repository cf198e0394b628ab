/*
 * Checks which rule rows a pass may use and what it makes of an expression, through direct calls
 * to the engine and once through the simplify command. Tests add rules to the root or to
 * sub-theories, make one theory current and compare the rewritten text. The choice depends on the
 * rule's kind, the direction of the pass and where the rule stands relative to the current theory.
 * A collecting search is tested apart, as it gathers matches without rewriting the expression it
 * is given.
 */
#include "math/rule_rows.h"

#include <string>

#include <gtest/gtest.h>

#include "math/collect.h"
#include "math/declarations.h"
#include "math/expand.h"
#include "math/knowledge.h"
#include "math/manip_commands.h"
#include "math/manip_fixture.h"
#include "math/match.h"
#include "math/simplify.h"

namespace qv {
namespace {

using test::ObjPtr;
using test::ReadOwned;
using test::WriteExpr;

class RuleRows : public test::ManipFixture {
protected:
    RuleRows() {
        for (const char* name : {"f", "g", "h", "k"}) {
            DeclareVar(name, CLASS_FUNCTION, root());
        }
        for (const char* name : {"x", "y"}) {
            DeclareVar(name, CLASS_VARIABLE, root());
        }
    }
    // A rule row of `kind` appended to the theory.
    static MathObj AddRule(const char* pattern, const char* result, int32_t kind, MathObj theory) {
        // The new row takes over both freshly read expressions, so neither is released here.
        MathObj row = NewRuleObj(test::ReadExpr(pattern), test::ReadExpr(result));
        SetRuleKind(row, kind);
        AppendRow(row, theory);
        return row;
    }
    // What the rule pass makes of text with the theory current; "-" when no rule applies.
    std::string Applied(const char* text, int32_t key, MathObj theory) const {
        RebuildKnowledge(root());
        // The previous current theory is dropped before the new one is set, so that repeated calls
        // in one test stay independent.
        ClearCurrentTheory();
        SetTheoryImmature(theory);
        MathObj obj = test::ReadExpr(text);
        MathObj result = ApplyRules(obj, key);
        // Exactly one object is released: the result after a rewrite, or the untouched input when
        // no rule applied.
        const ObjPtr owned(result != nullptr ? result : obj);
        return result != nullptr ? WriteExpr(result) : "-";
    }
};

// The command works on f(2), the right side, yet the conclusion repeats the whole equation as
// y=g(2).
TEST_F(RuleRows, ASimplifyRuleOfAnEnclosingTheoryRewritesAndIsAContingency) {
    MathObj rule = AddRule("f(?o)", "g(?o)", RULE_KEY_SIMPLIFY, root());
    MathObj sub = AddSubTheory();
    MathObj y = AddStatement("y=f(2)", sub);
    RebuildKnowledge(root());
    SelectOnly(GetSubObj(StatementExpr(y), 1));
    ManipSimplify();
    MathObj c = GetSubObj(sub, IndexInParent(y) + 1);
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(ObjType(c), OBJ_CONCLUSION);
    EXPECT_EQ(Text(c), "y=g(2)");
    const ObjHandle* list = ContingListOf(c);
    bool dependsOnRule = false;
    for (int32_t i = 0; i < ContingCount(list); ++i) {
        // The position of the rule in the list is not assumed, so every entry is compared with it.
        dependsOnRule = dependsOnRule || ContingItem(list, i) == rule;
    }
    EXPECT_TRUE(dependsOnRule);
}

// Kind belongs to the rule and key to the pass; a negative key matches the right side and produces
// the left.
struct PassCase {
    const char* name = "";
    int32_t kind = 0; // of the rule row
    int32_t key = 0;  // of the pass
    const char* expr = "";
    const char* result = "";
};

TEST_F(RuleRows, EachPassAppliesOnlyRulesOfItsKindInItsDirection) {
    const PassCase cases[] = {
        {"simplify forwards", RULE_KEY_SIMPLIFY, 1, "f(3)", "g(3)"},
        {"expand rules do not simplify", RULE_KEY_EXPAND, 1, "f(3)", "-"},
        {"expand forwards", RULE_KEY_EXPAND, 2, "f(3)", "g(3)"},
        {"collect is expand backwards", RULE_KEY_EXPAND, -2, "g(3)", "f(3)"},
        {"backwards never matches the left side", RULE_KEY_EXPAND, -2, "f(3)", "-"},
        {"transform rules stay out of simplify", RULE_KEY_TRANSFORM, 1, "f(3)", "-"},
        {"an unknown kind never applies", RULE_KEY_UNKNOWN, 4, "f(3)", "-"},
        {"no match", RULE_KEY_SIMPLIFY, 1, "h(3)", "-"},
    };
    for (const PassCase& c : cases) {
        SCOPED_TRACE(c.name);
        MathObj rule = AddRule("f(?o)", "g(?o)", c.kind, root());
        EXPECT_EQ(Applied(c.expr, c.key, root()), c.result);
        // Each case needs the root free of earlier rules, or a leftover one could answer in place
        // of the rule under test.
        DisposeObj(DetachFromParent(rule));
    }
}

// A matching simplify rule exists in the root, so the null answer is due to the missing current
// theory alone.
TEST_F(RuleRows, WithoutACurrentTheoryNoRuleApplies) {
    (void)AddRule("f(?o)", "g(?o)", RULE_KEY_SIMPLIFY, root());
    ClearCurrentTheory();
    const ObjPtr obj = ReadOwned("f(3)");
    EXPECT_EQ(ApplyRules(obj.get(), RULE_KEY_SIMPLIFY), nullptr);
}

// The search runs from the current theory outwards: sub answers with h(3) before the root's g(3)
// is reached. It does not go down or sideways, so neither the root sees sub's rule nor sub the one
// in its sibling.
TEST_F(RuleRows, TheNearestTheoryIsSearchedFirstAndARuleBelowIsNotSeen) {
    (void)AddRule("f(?o)", "g(?o)", RULE_KEY_SIMPLIFY, root());
    MathObj sub = AddSubTheory();
    (void)AddRule("f(?o)", "h(?o)", RULE_KEY_SIMPLIFY, sub);
    MathObj other = AddSubTheory();
    (void)AddRule("k(?o)", "h(?o)", RULE_KEY_SIMPLIFY, other);
    EXPECT_EQ(Applied("f(3)", 1, sub), "h(3)");
    EXPECT_EQ(Applied("f(3)", 1, root()), "g(3)");
    EXPECT_EQ(Applied("k(3)", 1, sub), "-");
}

// One row serves both directions: 2*(x+y) opens to 2*x+2*y, and collecting matches that sum
// against the right side to return to the product.
TEST_F(RuleRows, AnExpandRuleIsUsedByExpandAndCollectUsesItBackwards) {
    (void)AddRule("?a*(?o+?p)", "?a*?o+?a*?p", RULE_KEY_EXPAND, root());
    RebuildKnowledge(root());
    SetTheoryImmature(root());
    EXPECT_EQ(WriteExpr(ObjPtr(ExpandOne(test::ReadExpr("2*(x+y)"))).get()), "2*x+2*y");
    EXPECT_EQ(WriteExpr(ObjPtr(CollectObj(test::ReadExpr("2*x+2*y"))).get()), "2*(x+y)");
}

// The match list grows: every one of many matching rules is kept, none lost at a fixed size.
TEST_F(RuleRows, ACollectingSearchKeepsEveryMatch) {
    constexpr int32_t RULES = 30;
    for (int32_t i = 0; i < RULES; ++i) {
        (void)AddRule("f(?o)", ("g(?o)+" + std::to_string(i)).c_str(), RULE_KEY_TRANSFORM, root());
    }
    const ObjPtr obj = ReadOwned("f(3)");
    RuleSearch search;
    search.stopAtFirst = false;
    // The theory is passed as an argument, so this search needs no current theory, unlike the
    // passes above.
    FindRules(obj.get(), RULE_KEY_TRANSFORM, root(), search);
    ASSERT_EQ(static_cast<int32_t>(search.matches.size()), RULES);
    EXPECT_EQ(WriteExpr(search.matches.back().result.get()), "g(3)+29");
}

} // namespace
} // namespace qv
