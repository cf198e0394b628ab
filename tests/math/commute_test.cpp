/*
 * Checks the reordering of sums and products, first of a whole list and then of one block of
 * neighbouring terms. CommuteObj reverses the list or ends in an error code where the order
 * matters. For a block, CanMoveBlock decides first, and MoveBlock is called only after it has
 * allowed the move.
 */
#include "math/commute.h"

#include <string>

#include <gtest/gtest.h>

#include "math/algebra_fixture.h"
#include "math/store.h"
#include "math/type_chars.h"

namespace qv {
namespace {

using test::Applied;
using test::Normal;

class Commuter : public test::AlgebraFixture {
protected:
    Commuter() {
        // Both tables use P as an operator, so it is declared before their texts are read.
        DeclareVar("P", CLASS_OPERATOR, root());
        RebuildKnowledge(root());
    }
};

struct CommuteCase {
    const char* name = "";
    const char* input = "";
    const char* expected = "";
};

// An expected text of E and digits is an error code. In x*A*y*B only A and B fail to commute, yet
// the whole reversal is refused.
constexpr CommuteCase COMMUTE_CASES[] = {
    {"SumReversed", "a+b+c", "c+b+a"},
    {"ScalarProductReversed", "x*y*z", "z*y*x"},
    {"ScalarPassesMatrix", "x*A", "A*x"},
    {"MatricesDoNotCommute", "A*B", "E66247"},
    {"OneNonCommutingPairRefusesAll", "x*A*y*B", "E66247"},
    {"OperatorStaysLast", "x*y*P", "E66247"},
    {"EquationIsNoTermList", "x=y", "E66246"},
    {"NameIsNoTermList", "x", "E66246"},
};

TEST_F(Commuter, CommutesEachKindOfObject) {
    for (const CommuteCase& c : COMMUTE_CASES) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Applied(CommuteObj, c.input), Normal(c.expected)) << c.input;
    }
}

struct MoveCase {
    const char* name = "";
    const char* input = "";
    int32_t start = 0;
    int32_t end = 0;
    int32_t target = 0;
    // Empty when the move is refused.
    const char* expected = "";
};

// The block runs from start up to but not including end, and target is a gap in the list before
// the move: in a+b+c+d, block 0 to 2 with target 3 lands between c and d, giving c+a+b+d. A target
// at either edge of the block would change nothing and is refused.
constexpr MoveCase MOVE_CASES[] = {
    {"TermToTheEnd", "a+b+c", 1, 2, 3, "a+c+b"},
    {"RunToTheFront", "a+b+c+d", 2, 4, 0, "c+d+a+b"},
    {"RunRightwardsInside", "a+b+c+d", 0, 2, 3, "c+a+b+d"},
    {"OwnPositionRefused", "a+b+c", 1, 2, 1, ""},
    {"OwnEndRefused", "a+b+c", 1, 2, 2, ""},
    {"MatrixPassesScalar", "x*A*B", 1, 2, 0, "A*x*B"},
    {"MatricesCannotPass", "x*A*B", 2, 3, 1, ""},
    {"ScalarPassesBothMatrices", "x*A*B", 0, 1, 3, "A*B*x"},
    {"OperatorCannotLeaveTheEnd", "x*y*P", 2, 3, 1, ""},
    {"ScalarsPassEachOtherBeforeAnOperator", "x*y*P", 0, 1, 2, "y*x*P"},
};

TEST_F(Commuter, MovesABlockOnlyWhereTheValueStays) {
    for (const MoveCase& c : MOVE_CASES) {
        SCOPED_TRACE(c.name);
        const OwnedObj list(test::ReadBound(c.input));
        const bool allowed = CanMoveBlock(list.get(), c.start, c.end, c.target);
        EXPECT_EQ(allowed, *c.expected != '\0');
        if (allowed) {
            MoveBlock(list.get(), c.start, c.end, c.target);
            EXPECT_EQ(test::WriteExpr(list.get()), Normal(c.expected));
        }
    }
}

TEST_F(Commuter, TargetsOutsideTheListAreRefused) {
    const OwnedObj list(test::ReadBound("a+b+c"));
    // Three terms have the gaps 0 to 3, so 4 and -1 lie outside. The last two calls have a valid
    // target, but their block runs past the end or is empty.
    EXPECT_FALSE(CanMoveBlock(list.get(), 0, 1, 4));
    EXPECT_FALSE(CanMoveBlock(list.get(), 0, 1, -1));
    EXPECT_FALSE(CanMoveBlock(list.get(), 2, 4, 0));
    EXPECT_FALSE(CanMoveBlock(list.get(), 2, 2, 0));
}

} // namespace
} // namespace qv
