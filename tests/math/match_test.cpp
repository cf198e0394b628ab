/*
 * Exercises the matcher that compares an expression with a pattern whose ?letters stand for parts
 * of it. A match leaves its results in global slots, one for each letter and two for the terms
 * left over before and after, and helpers read these back as text. Instantiation fills a
 * replacement from the same slots, so it has to follow its match before another one runs. A table
 * covers the kinds of letters and the rests; separate tests cover inner sums, long sums and
 * leftovers of a failed match.
 */
#include "math/match.h"

#include <string>
#include <vector>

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
    // The slots and the restore switch are global and outlive the fixture. Left as they are, a
    // case that turned restoring on would change the outcome of later tests that expect greedy
    // failures.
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
        // Runs after the declarations so that x, y and z are known as variables. The letter cases
        // depend on it: ?s accepts x, while ?a refuses it.
        RebuildKnowledge(root());
    }

    // Both trees are released on return, so what the tests look at afterwards is the global slots
    // alone.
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
    // Slots of letters are counted from 'a': ?a is slot 0 and ?i is slot 8.
    static std::string Letter(char c) { return Bound(c - 'a'); }
    static std::string Instantiated(std::string_view replacement) {
        const ObjPtr result(InstantiatePattern(test::ReadExpr(replacement)));
        return WriteExpr(result.get());
    }
    // Reads a text and writes it again, so that expected and actual results are compared in the
    // writer's spelling.
    static std::string Normal(std::string_view text) { return WriteExpr(ReadOwned(text).get()); }
};

struct MatchCase {
    const char* name = "";
    const char* expr = "";
    const char* pattern = "";
    bool restores = false; // the save/restore switch
    bool matches = false;
    // Expected slots, "letter=text" with "<" and ">" for the rests before and after; "-"
    // for an empty slot.
    std::vector<const char*> bindings;
    const char* replacement = ""; // instantiated after the match, or ""
    const char* instantiated = "";
};

// The local static is built on the first call, so the cases exist when the suite is registered,
// whatever the order in which globals are set up.
const std::vector<MatchCase>& MatchCases() {
    // The rests tell two ways of matching apart: 2*5 fits 2*?a in order and leaves both empty,
    // while 5*2 needs reordering and leaves the neutral 1 of a product. For 3+y+4 and ?i+?j the
    // rests are the neutral 0 and y, and instantiating ?i*?j puts them around the new product,
    // giving 0+3*4+y.
    static const std::vector<MatchCase> cases = {
        {"InOrderBindsWithoutRests", "2*5", "2*?a", false, true, {"a=5", "<=-", ">=-"}},
        {"ProductsMatchInAnyOrderWithNeutralRests",
         "5*2",
         "2*?a",
         false,
         true,
         {"a=5", "<=1", ">=1"}},
        {"IntegerLetter", "2", "?i", false, true, {"i=2"}},
        {"IntegerLetterRefusesANegative", "-2", "?i", false, false, {}},
        {"IntegerLetterRefusesAReal", "2.5", "?i", false, false, {}},
        {"ConstantLetter", "3", "?a", false, true, {"a=3"}},
        {"ConstantLetterRefusesAVariable", "x", "?a", false, false, {}},
        {"VariableLetter", "x", "?s", false, true, {"s=x"}},
        {"AnythingLetter", "x+1", "?o", false, true, {"o=x+1"}},
        {"RepeatedLetterMeetsEqualParts", "x+x", "?o+?o", false, true, {"o=x"}},
        {"RepeatedLetterRefusesDifferentParts", "x+y", "?o+?o", false, false, {}},
        {"OuterTermsNoPatternNeedsBecomeRests",
         "3+y+4",
         "?i+?j",
         false,
         true,
         {"i=3", "j=4", "<=0", ">=y"},
         "?i*?j",
         "0+3*4+y"},
        {"LetterGathersTheTermsOnlyItMatches", "x+y+z+2", "?o+2", false, true, {"o=x+y+z"}},
        {"UnboundLettersStayWhenInstantiated",
         "7",
         "?a",
         false,
         true,
         {"a=7", "b=-"},
         "?a+?b",
         "7+?b"},
        // Greedy bindings made by a failed attempt stay and make a later one fail; with the
        // switch on they are put back.
        {"GreedyFalseNegative", "2+x", "?o+2", false, false, {}},
        {"GreedyFalseNegativeInside", "sin(1+x)", "sin(?s+1)", false, false, {}},
        {"RestoringMendsAGreedyFalseNegative", "2+x", "?o+2", true, true, {"o=x"}},
        {"RestoringMendsItInside", "sin(1+x)", "sin(?s+1)", true, true, {"s=x"}},
    };
    return cases;
}

class MatchTable : public Matching, public ::testing::WithParamInterface<MatchCase> {};

TEST_P(MatchTable, BindsAndInstantiates) {
    const MatchCase& c = GetParam();
    // Has to be set before the match, since it decides whether a failed attempt's bindings are put
    // back.
    _matchRestoresBindings = c.restores;
    ASSERT_EQ(Match(c.expr, c.pattern), c.matches);
    // Cases that expect no match list no bindings, so this loop does nothing for them.
    for (const std::string binding : c.bindings) {
        SCOPED_TRACE(binding);
        const char key = binding[0];
        // The key and its "=" take two characters: "<=-" means that the rest before is expected to
        // be empty.
        const std::string expected = binding.substr(2);
        const std::string actual = key == '<'   ? Bound(MATCH_REST_BEFORE)
                                   : key == '>' ? Bound(MATCH_REST_AFTER)
                                                : Letter(key);
        // The "-" of an empty slot is no expression, so it is compared as it stands and not read.
        EXPECT_EQ(actual, expected == "-" ? "-" : Normal(expected));
    }
    if (*c.replacement != 0) {
        EXPECT_EQ(Instantiated(c.replacement), Normal(c.instantiated));
    }
}

// The case's name becomes part of the test's name, so it must be unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Patterns, MatchTable, ::testing::ValuesIn(MatchCases()),
                         [](const auto& param) { return std::string(param.param.name); });

// Inside sin there is no rest to take a surplus term, so the y of x+y+1 makes the match fail; at
// the top level the same sum matches and y goes to the rest after. Reordering still works inside,
// as 1+x shows.
TEST_F(Matching, InnerSumsMustBeCoveredWhole) {
    EXPECT_FALSE(Match("sin(x+y+1)", "sin(x+?i)"));
    ASSERT_TRUE(Match("x+y+1", "x+?i"));
    EXPECT_EQ(Bound(MATCH_REST_AFTER), "y");
    EXPECT_TRUE(Match("sin(1+x)", "sin(x+?i)"));
    EXPECT_EQ(Letter('i'), "1");
}

// Sixteen numbers and one more term make seventeen. With x last they pair off with the pattern one
// by one; with x first a reordering would be needed, and at this length none is found.
TEST_F(Matching, SeventeenTermsMatchOnlyInOrder) {
    const std::string terms = "1+2+3+4+5+6+7+8+9+10+11+12+13+14+15+16";
    EXPECT_TRUE(Match(terms + "+x", terms + "+?s"));
    EXPECT_FALSE(Match("x+" + terms, terms + "+?s"));
}

TEST_F(Matching, AFailedMatchLeavesNothingForTheNext) {
    EXPECT_FALSE(Match("x+y", "?o+?o"));
    ASSERT_TRUE(Match("5", "?b"));
    EXPECT_EQ(Letter('b'), "5");
    // ?o could take the first x before y refused it, yet its slot is empty once the next match has
    // run.
    EXPECT_EQ(Letter('o'), "-");
}

} // namespace
} // namespace qv
