/*
 * Tests single steps of solving a relation for the part at child a, one test for each kind of
 * operation. Each checks the number of cases from UnwrapCount, the relation that UnwrapApply
 * builds for a case, or both. What is known about x and y decides how many cases there are, so a
 * test that adds a statement rebuilds the knowledge before counting again.
 */
#include "math/unwrap.h"

#include <string>

#include <gtest/gtest.h>

#include "math/declarations.h"
#include "math/knowledge.h"
#include "math/store.h"
#include "math/types.h"
#include "support/expr_text.h"
#include "support/notebook_fixture.h"

namespace qv {
namespace {

using test::ObjPtr;
using test::ReadOwned;
using test::WriteExpr;

class Unwrapping : public test::SymbolsFixture {
protected:
    // No sign is stated for x or y here; tests that need one add it themselves.
    Unwrapping() {
        for (const char* name : {"x", "y"}) {
            DeclareVar(name, CLASS_VARIABLE, root());
        }
        RebuildKnowledge(root());
    }

    static std::string Normal(std::string_view text) { return WriteExpr(ReadOwned(text).get()); }

    // The relation after case k: "frontier R other", or the conjunction.
    static std::string Peeled(std::string_view frontier, char relation, std::string_view other,
                              int32_t a, int32_t k) {
        const ObjPtr f = ReadOwned(frontier);
        const ObjPtr q = ReadOwned(other);
        const UnwrapResult r = UnwrapApply(f.get(), q.get(), a, relation, k);
        if (r.conjunction != nullptr) {
            return WriteExpr(r.conjunction.get());
        }
        // reverse is a request to the caller: the relation passed in is unchanged until it is
        // flipped here.
        const char shown = r.reverse ? FlipRelationChar(relation) : relation;
        // Copies, since the new relation frees its children while r still owns the originals.
        const ObjPtr relationObj(
            NewBinaryObj(shown, DupObj(r.frontier.get()), DupObj(r.other.get())));
        return WriteExpr(relationObj.get());
    }
    static int32_t Count(std::string_view frontier, char relation, std::string_view other,
                         int32_t a) {
        const ObjPtr f = ReadOwned(frontier);
        const ObjPtr q = ReadOwned(other);
        return UnwrapCount(f.get(), q.get(), a, relation);
    }
};

TEST_F(Unwrapping, SumsMoveTheRestOver) {
    EXPECT_EQ(Count("x+3", '=', "7", 0), 1);
    // The term moves over negated and is not added up: the result is 7+(-3), not 4.
    EXPECT_EQ(Peeled("x+3", '=', "7", 0, 0), Normal("x=7+(-3)"));
}

TEST_F(Unwrapping, ProductWithANegativeCofactorReversesAnInequality) {
    EXPECT_EQ(Count("x*(-2)", '<', "4", 0), 1);
    EXPECT_EQ(Peeled("x*(-2)", '<', "4", 0, 0), Normal("x>4*(1/(-2))"));
    EXPECT_EQ(Count("2*x", '=', "8", 1), 1);
    // The inverse goes on the side where the cofactor stood: on the left for 2*x, giving (1/2)*8,
    // and on the right for x*(-2), giving 4*(1/(-2)).
    EXPECT_EQ(Peeled("2*x", '=', "8", 1, 0), Normal("x=(1/2)*8"));
    // A cofactor of unknown sign splits an inequality in two.
    EXPECT_EQ(Count("y*x", '<', "4", 1), 2);
}

TEST_F(Unwrapping, ACubeGivesThreeRoots) {
    // Case 0 is the real root 2, and the others multiply it by the two complex cube roots of
    // unity.
    ASSERT_EQ(Count("x^3", '=', "8", 0), 3);
    EXPECT_EQ(Peeled("x^3", '=', "8", 0, 0), Normal("x=8^(1/3)"));
    EXPECT_EQ(Peeled("x^3", '=', "8", 0, 1), Normal("x=(-(1/2)+i*(sqrt(3)/2))*8^(1/3)"));
    EXPECT_EQ(Peeled("x^3", '=', "8", 0, 2), Normal("x=(-(1/2)+-(i*(sqrt(3)/2)))*8^(1/3)"));
}

TEST_F(Unwrapping, SquaresByTheSignOfTheBase) {
    ASSERT_EQ(Count("x^2", '=', "4", 0), 2);
    EXPECT_EQ(Peeled("x^2", '=', "4", 0, 1), Normal("x=-(4^(1/2))"));
    // A positive base rules out the negative root, so the count falls from 2 to 1 once the
    // knowledge is rebuilt.
    AddWorking("x>0");
    RebuildKnowledge(root());
    EXPECT_EQ(Count("x^2", '=', "4", 0), 1);
}

TEST_F(Unwrapping, AnEvenPowerBelowABoundIsAConjunction) {
    ASSERT_EQ(Count("x^2", '<', "4", 0), 1);
    // x^2<4 needs both bounds at once, so it stays one case. For x^2>4 either bound is enough,
    // which gives two cases, the second with the relation reversed.
    EXPECT_EQ(Peeled("x^2", '<', "4", 0, 0), Normal("(-2<x)*(x<2)"));
    ASSERT_EQ(Count("x^2", '>', "4", 0), 2);
    EXPECT_EQ(Peeled("x^2", '>', "4", 0, 0), Normal("x>4^(1/2)"));
    EXPECT_EQ(Peeled("x^2", '>', "4", 0, 1), Normal("x<-2"));
}

TEST_F(Unwrapping, ExponentsTakeTheLogarithm) {
    // The base chooses the function: 10 gives log, e gives ln, and another base such as 2 is
    // written as a subscript.
    EXPECT_EQ(Peeled("2^x", '=', "8", 1, 0), Normal("x=log_2(8)"));
    EXPECT_EQ(Peeled("10^x", '=', "y", 1, 0), Normal("x=log(y)"));
    EXPECT_EQ(Peeled("e^x", '=', "y", 1, 0), Normal("x=ln(y)"));
}

TEST_F(Unwrapping, FunctionsByTheirInverse) {
    // The sine takes each value on two branches, arcsin(y) and its mirror image, while the
    // exponential has the single inverse ln. The factorial has no inverse, so its count is 0.
    EXPECT_EQ(Count("sin(x)", '=', "y", 1), 2);
    EXPECT_EQ(Count("exp(x)", '=', "y", 1), 1);
    EXPECT_EQ(Peeled("exp(x)", '=', "y", 1, 0), Normal("x=ln(y)"));
    EXPECT_EQ(Count("x!", '=', "y", 0), 0);
}

TEST_F(Unwrapping, SignSets) {
    const ObjPtr minusTwo = ReadOwned("-2");
    const ObjPtr zero = ReadOwned("0");
    const ObjPtr i = ReadOwned("i");
    const ObjPtr x = ReadOwned("x");
    EXPECT_EQ(SignSet(minusTwo.get()), SIGN_NEGATIVE);
    EXPECT_EQ(SignSet(zero.get()), SIGN_ZERO);
    EXPECT_EQ(SignSet(i.get()), SIGN_NON_REAL);
    EXPECT_EQ(SignSet(x.get()), SIGN_UNKNOWN);
}

} // namespace
} // namespace qv
