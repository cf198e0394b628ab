#include "math/match.h"

#include <string>

#include <gtest/gtest.h>

#include "math/declarations.h"
#include "math/knowledge.h"
#include "math/store.h"
#include "support/expr_text.h"
#include "support/notebook_fixture.h"

namespace qv {
namespace {

using test::ObjPtr;
using test::ReadOwned;
using test::WriteExpr;

// Scalars x, y and z, and every built-in symbol under its default name.
class Matching : public test::SymbolsFixture {
public:
    ~Matching() override {
        ClearMatchBindings();
        _matchRestoresBindings = false;
    }
    Matching(const Matching&) = delete;
    Matching& operator=(const Matching&) = delete;
    Matching(Matching&&) = delete;
    Matching& operator=(Matching&&) = delete;

protected:
    Matching() {
        for (const char* name : {"x", "y", "z"}) {
            DeclareVar(name, CLASS_VARIABLE, root());
        }
        RebuildKnowledge(root());
    }

    static bool Match(std::string_view expr, std::string_view pattern) {
        const ObjPtr e = ReadOwned(expr);
        const ObjPtr p = ReadOwned(pattern);
        return MatchPattern(e.get(), p.get());
    }
    // What a slot holds, written, or "-" when it is empty.
    static std::string Bound(int32_t slot) {
        MathObj obj = _matchBindings[static_cast<size_t>(slot)];
        return obj == nullptr ? "-" : WriteExpr(obj);
    }
    static std::string Letter(char c) { return Bound(c - 'a'); }
    static std::string Instantiated(std::string_view replacement) {
        const ObjPtr result(InstantiatePattern(test::ReadExpr(replacement)));
        return WriteExpr(result.get());
    }
    static std::string Normal(std::string_view text) { return WriteExpr(ReadOwned(text).get()); }
};

TEST_F(Matching, InOrderBindsWithoutRests) {
    ASSERT_TRUE(Match("2*5", "2*?a"));
    EXPECT_EQ(Letter('a'), "5");
    EXPECT_EQ(Bound(MATCH_REST_BEFORE), "-");
    EXPECT_EQ(Bound(MATCH_REST_AFTER), "-");
}

TEST_F(Matching, ProductsMatchInAnyOrderWithNeutralRests) {
    ASSERT_TRUE(Match("5*2", "2*?a"));
    EXPECT_EQ(Letter('a'), "5");
    EXPECT_EQ(Bound(MATCH_REST_BEFORE), "1");
    EXPECT_EQ(Bound(MATCH_REST_AFTER), "1");
}

TEST_F(Matching, LetterClasses) {
    EXPECT_TRUE(Match("2", "?i"));
    EXPECT_FALSE(Match("-2", "?i"));
    EXPECT_FALSE(Match("2.5", "?i"));
    EXPECT_TRUE(Match("3", "?a"));
    EXPECT_FALSE(Match("x", "?a"));
    EXPECT_TRUE(Match("x", "?s"));
    EXPECT_TRUE(Match("x+1", "?o"));
}

TEST_F(Matching, ARepeatedLetterMeetsEqualParts) {
    EXPECT_TRUE(Match("x+x", "?o+?o"));
    EXPECT_FALSE(Match("x+y", "?o+?o"));
}

TEST_F(Matching, OuterTermsNoPatternNeedsBecomeRests) {
    ASSERT_TRUE(Match("3+y+4", "?i+?j"));
    EXPECT_EQ(Letter('i'), "3");
    EXPECT_EQ(Letter('j'), "4");
    EXPECT_EQ(Bound(MATCH_REST_BEFORE), "0");
    EXPECT_EQ(Bound(MATCH_REST_AFTER), "y");
    EXPECT_EQ(Instantiated("?i*?j"), Normal("0+3*4+y"));
}

TEST_F(Matching, ALetterGathersTheTermsOnlyItMatches) {
    ASSERT_TRUE(Match("x+y+z+2", "?o+2"));
    EXPECT_EQ(Letter('o'), "x+y+z");
}

TEST_F(Matching, InnerSumsMustBeCoveredWhole) {
    EXPECT_FALSE(Match("sin(x+y+1)", "sin(x+?i)"));
    ASSERT_TRUE(Match("x+y+1", "x+?i"));
    EXPECT_EQ(Bound(MATCH_REST_AFTER), "y");
    EXPECT_TRUE(Match("sin(1+x)", "sin(x+?i)"));
    EXPECT_EQ(Letter('i'), "1");
}

TEST_F(Matching, SeventeenTermsMatchOnlyInOrder) {
    const std::string terms = "1+2+3+4+5+6+7+8+9+10+11+12+13+14+15+16";
    EXPECT_TRUE(Match(terms + "+x", terms + "+?s"));
    EXPECT_FALSE(Match("x+" + terms, terms + "+?s"));
}

TEST_F(Matching, AFailedMatchLeavesNothingForTheNext) {
    EXPECT_FALSE(Match("x+y", "?o+?o"));
    ASSERT_TRUE(Match("5", "?b"));
    EXPECT_EQ(Letter('b'), "5");
    EXPECT_EQ(Letter('o'), "-");
}

TEST_F(Matching, UnboundLettersStayWhenInstantiated) {
    ASSERT_TRUE(Match("7", "?a"));
    EXPECT_EQ(Instantiated("?a+?b"), Normal("7+?b"));
}

// Greedy bindings made by a failed attempt stay and make a later one fail; with the
// switch on they are put back.
TEST_F(Matching, RestoringSwitchMendsAGreedyFalseNegative) {
    EXPECT_FALSE(Match("2+x", "?o+2"));
    EXPECT_FALSE(Match("sin(1+x)", "sin(?s+1)"));
    _matchRestoresBindings = true;
    EXPECT_TRUE(Match("sin(1+x)", "sin(?s+1)"));
    EXPECT_EQ(Letter('s'), "x");
    EXPECT_TRUE(Match("2+x", "?o+2"));
    EXPECT_EQ(Letter('o'), "x");
}

} // namespace
} // namespace qv
