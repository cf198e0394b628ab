/*
 * Checks rewrite rules kept as rows of a theory, from the rule pass on a bare expression up to the
 * commands that transform a selection or make rules from it. A rule has a left side, a right side
 * and a kind; a pass starts from the current theory, so tests that call the engine directly set
 * that theory first. The transform tests queue the answers to the question before running the
 * command, then read the outcome from the row below the source statement. Later tests change a
 * rule and recompute, replay a recorded step with a bad index, and undo.
 */
#include "math/rule_rows.h"

#include <string>

#include <gtest/gtest.h>

#include "base/error_codes.h"
#include "commands/manip_commands.h"
#include "dialogs/transform_dialog.h"
#include "math/collect.h"
#include "math/declarations.h"
#include "math/expand.h"
#include "math/knowledge.h"
#include "math/manip_fixture.h"
#include "math/match.h"
#include "math/rule_row_count.h"
#include "math/simplify.h"
#include "math/steps.h"
#include "math/store.h"
#include "notebook/undo.h"
#include "support/scripted_answers.h"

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
        // Pattern and result become sub-objects 0 and 1 of the row; the recompute test replaces
        // the result through index 1.
        MathObj row = NewRuleObj(test::ReadExpr(pattern), test::ReadExpr(result));
        SetRuleKind(row, kind);
        AppendRow(row, theory);
        // The theory holds the row from here on, so a caller that wants it gone must detach it
        // before disposing of it.
        return row;
    }
    // What the rule pass makes of text with the theory current; "-" when no rule applies.
    std::string Applied(const char* text, int32_t key, MathObj theory) const {
        // Rules may have been added or removed since the last call, so knowledge is rebuilt before
        // the theory is set.
        RebuildKnowledge(root());
        ClearCurrentTheory();
        // Clearing first keeps the theory of an earlier call from lingering when one test asks
        // from several theories in turn.
        SetTheoryImmature(theory);
        MathObj obj = test::ReadExpr(text);
        MathObj result = ApplyRules(obj, key);
        // A null result leaves the expression with the caller, while a match hands back the object
        // to release instead, so one of the two is owned here.
        const ObjPtr owned(result != nullptr ? result : obj);
        return result != nullptr ? WriteExpr(result) : "-";
    }
};

// Rules are looked for only once a rule row was ever made, so every way of making one must
// count it: a copy comes from a counted original.
TEST_F(RuleRows, EveryRuleRowMadeIsCounted) {
    // Differences from this value are compared, so rule rows made earlier in the run do not
    // matter.
    const uint64_t before = RuleRowsMade();
    const ObjPtr rule(NewRuleObj(test::ReadExpr("f(?o)"), test::ReadExpr("g(?o)")));
    EXPECT_EQ(RuleRowsMade(), before + 1);
    const ObjPtr copy(DupObj(rule.get()));
    EXPECT_EQ(RuleRowsMade(), before + 1);
    const ObjPtr sum(test::ReadExpr("x+y"));
    EXPECT_EQ(RuleRowsMade(), before + 1);
    // The second constructor must count as well: one for the first rule, none for the copy or the
    // sum, one for this, hence before + 2.
    const ObjPtr second(NewTransformRuleObj(test::ReadExpr("?o"), test::ReadExpr("?o")));
    EXPECT_EQ(RuleRowsMade(), before + 2);
}

// The rule stands in the root and the statement in a sub-theory, so the search has to climb. With
// ?o bound to 2, f(2) becomes g(2), and the rule must be listed among what the conclusion depends
// on.
TEST_F(RuleRows, ASimplifyRuleOfAnEnclosingTheoryRewritesAndIsAContingency) {
    MathObj rule = AddRule("f(?o)", "g(?o)", RULE_KEY_SIMPLIFY, root());
    MathObj sub = AddSubTheory();
    MathObj y = AddStatement("y=f(2)", sub);
    RebuildKnowledge(root());
    SelectOnly(GetSubObj(StatementExpr(y), 1));
    ManipSimplify();
    // A derived conclusion is inserted directly below its source row, inside the same sub-theory.
    MathObj c = GetSubObj(sub, IndexInParent(y) + 1);
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(ObjType(c), OBJ_CONCLUSION);
    EXPECT_EQ(Text(c), "y=g(2)");
    const ObjHandle* list = ContingListOf(c);
    bool dependsOnRule = false;
    for (int32_t i = 0; i < ContingCount(list); ++i) {
        dependsOnRule = dependsOnRule || ContingItem(list, i) == rule;
    }
    EXPECT_TRUE(dependsOnRule);
}

// The size of the key picks the kind of rule and its sign the direction: 1 is simplify, 2 expand,
// -2 expand read from right to left. A result of "-" means that no rule applied.
struct PassCase {
    const char* name = "";
    int32_t kind = 0; // of the rule row
    int32_t key = 0;  // of the pass
    const char* expr = "";
    const char* result = "";
};

// In the collect case g(3) meets the right side g(?o), ?o becomes 3 and the left side gives f(3).
// With the same key f(3) stays, since the left side is not what is matched.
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
        // Without this the simplify rule of the first case would still be there in the second and
        // turn its expected "-" into g(3).
        DisposeObj(DetachFromParent(rule));
    }
}

// Knowledge is not rebuilt between the two calls, so the change of kind alone has to take effect.
TEST_F(RuleRows, TurningATransformRuleIntoASimplifyRuleMakesSimplifyUseIt) {
    MathObj rule = AddRule("f(?o)", "g(?o)", RULE_KEY_TRANSFORM, root());
    RebuildKnowledge(root());
    SetTheoryImmature(root());
    EXPECT_EQ(WriteExpr(ObjPtr(Simplify(test::ReadExpr("f(3)"))).get()), "f(3)");
    SetRuleKind(rule, RULE_KEY_SIMPLIFY);
    EXPECT_EQ(WriteExpr(ObjPtr(Simplify(test::ReadExpr("f(3)"))).get()), "g(3)");
}

TEST_F(RuleRows, WithoutACurrentTheoryNoRuleApplies) {
    (void)AddRule("f(?o)", "g(?o)", RULE_KEY_SIMPLIFY, root());
    ClearCurrentTheory();
    const ObjPtr obj = ReadOwned("f(3)");
    // The expression can stay owned by the smart pointer because a pass that applies nothing
    // leaves it alone.
    EXPECT_EQ(ApplyRules(obj.get(), RULE_KEY_SIMPLIFY), nullptr);
}

// From sub, its own f rule wins over the one in the root, giving h(3). From the root the rule in
// sub is out of sight, giving g(3). The k rule lies in a sibling theory, so k(3) asked from sub
// finds nothing.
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

// Expanding binds ?a to 2, ?o to x and ?p to y. Read backwards, ?a occurs twice in the pattern and
// has to stand for the same 2 in both terms.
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
    // All thirty rules match f(3), so a search that stopped at the first would return a single
    // entry.
    search.stopAtFirst = false;
    FindRules(obj.get(), RULE_KEY_TRANSFORM, root(), search);
    ASSERT_EQ(static_cast<int32_t>(search.matches.size()), RULES);
    // The last entry comes from the last rule added, which shows that matches keep row order as
    // well as their number.
    EXPECT_EQ(WriteExpr(search.matches.back().result.get()), "g(3)+29");
}

class Transform : public RuleRows {
protected:
    // y = f(3) in the notebook, its right side selected and transformed; answers the new
    // conclusion, or null when none was made.
    MathObj TransformRightSide(MathObj* source = nullptr) {
        MathObj y = AddStatement("y=f(3)");
        RebuildKnowledge(root());
        SelectOnly(GetSubObj(StatementExpr(y), 1));
        ManipTransform();
        if (source != nullptr) {
            *source = y;
        }
        // The statement is the last row before the command runs, so a missing next row means that
        // nothing was derived.
        MathObj next = GetSubObj(root(), IndexInParent(y) + 1);
        return next != nullptr && ObjType(next) == OBJ_CONCLUSION ? next : nullptr;
    }
    static bool DependsOn(MathObj conclusion, MathObj row) {
        const ObjHandle* list = ContingListOf(conclusion);
        for (int32_t i = 0; i < ContingCount(list); ++i) {
            if (ContingItem(list, i) == row) {
                return true;
            }
        }
        return false;
    }
    // Records the results offered and the page shown at each run of the question.
    struct Offer {
        std::vector<std::string> results;
        int32_t scroll = 0;
    };
    // The callback keeps a reference to offers, so the vector must outlive every run of the
    // question. It casts the data unchecked and therefore fits the transform question alone.
    static test::ScriptedAnswers::Fill Record(std::vector<Offer>& offers) {
        return [&offers](void* data) {
            const auto* record = static_cast<const TransformAmbiguityRecord*>(data);
            Offer offer;
            offer.scroll = record->scroll;
            for (MathObj r : record->results) {
                // Results are kept as text, so later checks do not depend on how long the offered
                // objects live.
                offer.results.push_back(WriteExpr(r));
            }
            offers.push_back(offer);
        };
    }
};

// The simplify rule matches f(3) too but is no candidate for a transform. That leaves one match,
// and the command must not ask.
TEST_F(Transform, OneMatchingRuleIsAppliedWithoutAQuestionAndRecorded) {
    test::ScriptedAnswers answers;
    MathObj rule = AddRule("f(?o)", "g(?o)", RULE_KEY_TRANSFORM, root());
    (void)AddRule("f(?o)", "h(?o)", RULE_KEY_SIMPLIFY, root());
    MathObj c = TransformRightSide();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(Text(c), "y=g(3)");
    EXPECT_TRUE(answers.calls().empty());
    EXPECT_TRUE(DependsOn(c, rule));
    ASSERT_NE(FirstStep(c), nullptr);
    // Steps form a linked list from the first, and the transform is expected at its end.
    const StepNode* last = FirstStep(c);
    while (last->next != nullptr) {
        last = last->next.get();
    }
    EXPECT_EQ(last->kind, STEP_TRANSFORM);
}

// Answers count from 1 and results are offered in row order, so 2 picks h(3).
TEST_F(Transform, TwoMatchingRulesAreOfferedAndTheSecondIsChosen) {
    test::ScriptedAnswers answers;
    std::vector<Offer> offers;
    (void)AddRule("f(?o)", "g(?o)", RULE_KEY_TRANSFORM, root());
    MathObj second = AddRule("f(?o)", "h(?o)", RULE_KEY_TRANSFORM, root());
    answers.expect("RunTransformAmbiguityDialog", 2, Record(offers));
    MathObj c = TransformRightSide();
    ASSERT_EQ(offers.size(), 1U);
    EXPECT_EQ(offers[0].results, (std::vector<std::string>{"g(3)", "h(3)"}));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(Text(c), "y=h(3)");
    EXPECT_TRUE(DependsOn(c, second));
}

TEST_F(Transform, CancellingLeavesTheExpressionAndAddsNoRow) {
    test::ScriptedAnswers answers;
    (void)AddRule("f(?o)", "g(?o)", RULE_KEY_TRANSFORM, root());
    (void)AddRule("f(?o)", "h(?o)", RULE_KEY_TRANSFORM, root());
    answers.expect("RunTransformAmbiguityDialog", TRANSFORM_CANCEL);
    MathObj y = nullptr;
    EXPECT_EQ(TransformRightSide(&y), nullptr);
    EXPECT_EQ(Text(y), "y=f(3)");
    // One recorded call proves that the question was asked and cancelled, not that no rule
    // matched.
    EXPECT_EQ(answers.calls().size(), 1U);
}

// Six results: the question pages on by four, back, and on again; an item past the last
// result of a page chooses nothing.
TEST_F(Transform, TheQuestionPagesFourResultsAtATime) {
    for (int32_t i = 0; i < 6; ++i) {
        (void)AddRule("f(?o)", ("g(?o)+" + std::to_string(i)).c_str(), RULE_KEY_TRANSFORM, root());
    }
    // The chosen result is the page start plus the item minus 1: item 2 on the page starting at 4
    // is result 5, g(3)+5. Item 3 there would be result 6, past the last, which is 5. Result 0 is
    // written g(3), without its +0.
    struct Case {
        const char* name;
        std::vector<int32_t> script;
        std::vector<int32_t> scrolls; // the page at each run
        const char* result;           // null: no conclusion
    };
    const Case cases[] = {
        {"first page", {3}, {0}, "y=g(3)+2"},
        {"second page", {TRANSFORM_FORWARD, 2}, {0, 4}, "y=g(3)+5"},
        {"on and back", {TRANSFORM_FORWARD, TRANSFORM_BACKWARD, 1}, {0, 4, 0}, "y=g(3)"},
        {"no further than the last page",
         {TRANSFORM_FORWARD, TRANSFORM_FORWARD, 1},
         {0, 4, 4},
         "y=g(3)+4"},
        {"an empty item", {TRANSFORM_FORWARD, 3}, {0, 4}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::ScriptedAnswers answers;
        std::vector<Offer> offers;
        for (const int32_t a : c.script) {
            answers.expect("RunTransformAmbiguityDialog", a, Record(offers));
        }
        MathObj y = nullptr;
        MathObj made = TransformRightSide(&y);
        std::vector<int32_t> scrolls;
        for (const Offer& o : offers) {
            scrolls.push_back(o.scroll);
            // Every run receives all six results; paging moves the scroll value and does not cut
            // the list.
            EXPECT_EQ(o.results.size(), 6U);
        }
        EXPECT_EQ(scrolls, c.scrolls);
        if (c.result == nullptr) {
            EXPECT_EQ(made, nullptr);
        } else {
            ASSERT_NE(made, nullptr);
            EXPECT_EQ(Text(made), c.result);
            // The conclusion and then its source are removed, so the next case starts again from
            // the six rule rows.
            DisposeObj(DetachFromParent(made));
        }
        DisposeObj(DetachFromParent(y));
    }
}

TEST_F(Transform, RecomputingAppliesTheChangedRule) {
    SetReComputeOptions(true);
    MathObj rule = AddRule("f(?o)", "g(?o)", RULE_KEY_TRANSFORM, root());
    MathObj c = TransformRightSide();
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(Text(c), "y=g(3)");
    SetSubObj(rule, 1, test::ReadExpr("h(?o)+1"));
    RebuildKnowledge(root());
    // Replacing the result does not by itself rederive anything here: the change is noted, and
    // idle processing then updates the same conclusion in place.
    NoteObjChanged(GetSubObj(rule, 1));
    EXPECT_GE(IdleUntilQuiet(), 1);
    EXPECT_EQ(Text(c), "y=h(3)+1");
    EXPECT_EQ(StatementFields(c).error, 0);
}

// The replay refuses a recorded contingency that is no rule row, rather than leaving a stale
// result standing as if it had been derived again.
TEST_F(Transform, AReplayWhoseRecordedRowIsNoRuleIsRefused) {
    (void)AddRule("f(?o)", "g(?o)", RULE_KEY_TRANSFORM, root());
    MathObj y = nullptr;
    MathObj c = TransformRightSide(&y);
    ASSERT_NE(c, nullptr);
    const ObjHandle* list = ContingListOf(c);
    // The source statement is among the conclusion's contingencies but is no rule, which makes its
    // index a valid position with the wrong kind of row. The other index, 99, lies outside the
    // list.
    int32_t sourceIndex = -1;
    for (int32_t i = 0; i < ContingCount(list); ++i) {
        sourceIndex = ContingItem(list, i) == y ? i : sourceIndex;
    }
    ASSERT_GE(sourceIndex, 0);
    for (const int32_t index : {sourceIndex, 99}) {
        SCOPED_TRACE(index);
        SetCascadeTarget(c);
        // The replay reads the recorded index from this state and looks it up in the contingencies
        // of the cascade target, so both are set before the call.
        _replayStateWords.emplace(std::vector<int32_t>{index});
        int32_t code = 0;
        try {
            const ObjPtr result(ReTransform(test::ReadExpr("f(3)")));
        } catch (const QvError& e) {
            code = e.code;
        }
        // Both globals are cleared after the catch, so an error cannot leave them set for the next
        // round or a later test.
        _replayStateWords.reset();
        SetCascadeTarget(nullptr);
        EXPECT_EQ(code, CannotReplayError);
    }
}

// Selecting just the left side of an equation is enough for a rule with both its sides. The
// expression x+1 has no sides to take, so its rule gets placeholders.
TEST_F(Transform, RulesAreMadeFromSelectedEquationsAndUndoneTogether) {
    MathObj eq = AddStatement("f(x)=g(x)+1");
    MathObj other = AddStatement("x+1");
    RebuildKnowledge(root());
    UnselectAll();
    SelectObj(GetSubObj(StatementExpr(eq), 0), SEL_WHOLE);
    SelectObj(StatementExpr(other), SEL_WHOLE);
    MakeTransformRules();
    MathObj fromEquation = GetSubObj(root(), IndexInParent(eq) + 1);
    // The index of the second statement is read after the command, since the first new rule has
    // moved it down by one.
    MathObj fromOther = GetSubObj(root(), IndexInParent(other) + 1);
    ASSERT_EQ(ObjType(fromEquation), OBJ_RULE);
    ASSERT_EQ(ObjType(fromOther), OBJ_RULE);
    EXPECT_EQ(RuleKind(fromEquation), RULE_KEY_TRANSFORM);
    EXPECT_EQ(WriteExpr(GetSubObj(fromEquation, 0)), "f(x)");
    EXPECT_EQ(WriteExpr(GetSubObj(fromEquation, 1)), "g(x)+1");
    EXPECT_TRUE(IsPlaceholderObj(GetSubObj(fromOther, 0)));
    EXPECT_TRUE(IsPlaceholderObj(GetSubObj(fromOther, 1)));
    EXPECT_EQ(SelectionCount(), 2);
    // The equation itself is left as it was.
    EXPECT_EQ(Text(eq), "f(x)=g(x)+1");
    // A single undo must remove both rules, taking the theory from four rows back to two.
    DoUndo();
    EXPECT_EQ(RowCount(), 2);
}

TEST_F(Transform, WithoutASelectionOneEmptyRuleIsInserted) {
    (void)AddStatement("x+1");
    UnselectAll();
    MakeTransformRules();
    ASSERT_EQ(RowCount(), 2);
    MathObj rule = Row(1);
    ASSERT_EQ(ObjType(rule), OBJ_RULE);
    EXPECT_EQ(RuleKind(rule), RULE_KEY_TRANSFORM);
    EXPECT_TRUE(IsPlaceholderObj(GetSubObj(rule, 0)));
}

} // namespace
} // namespace qv
