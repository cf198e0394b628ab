// Caret and selection moves: through fraction slots, out of strings, into structures, in
// words with Shift, and in matrices by columns and rows.

#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "editor_fixture.h"
#include "x11/key_codes.h"

namespace qv::test {
namespace {

using Move = void (eExpr::*)(const eSelection&);

class Moves : public ::testing::Test {
protected:
    void TearDown() override { _shiftKeyDown = 0; }

    // The records after running `move` on every record of the table.
    static std::vector<eSelection> step(EditScope& scope, Move move) {
        scope.run(0, [move](eExpr& owner) { (owner.*move)(*_curSelection); });
        return scope.context.records();
    }
};

// "a", then a fraction x/y, then "b", in a top-level string under a header.
struct FractionLine {
    FractionLine() {
        auto line =
            plain(word("a"), oMake<eFraction>(plain(word("x")), plain(word("y"))), word("b"));
        root = oMake<eHeader>(std::move(line), nullptr);
        top = static_cast<eString*>(root->getSlot(0));
        fraction = top->getSlot(1);
        numerator = fraction->getSlot(0);
        denominator = fraction->getSlot(1);
    }
    Owned<eHeader> root;
    eString* top;
    eExpr* fraction;
    eExpr* numerator;
    eExpr* denominator;
};

TEST_F(Moves, RightThroughTheSlotsOfAFraction) {
    FractionLine f;
    EditScope scope(f.root.get());
    (void)eAddSelection(f.numerator, 1, 1, 0, 0);
    EXPECT_EQ(step(scope, &eExpr::moveRight),
              (std::vector<eSelection>{{f.denominator, 0, 0, 0, 0}}));
    scope.context.init(f.root.get());
    (void)eAddSelection(f.denominator, 1, 1, 0, 0);
    EXPECT_EQ(step(scope, &eExpr::moveRight), (std::vector<eSelection>{{f.top, 2, 2, 0, 0}}));
    // Stepping right into the fraction lands at the start of its numerator; left from the
    // numerator's start goes back before it.
    scope.context.init(f.root.get());
    (void)eAddSelection(f.top, 1, 1, 0, 0);
    EXPECT_EQ(step(scope, &eExpr::moveRight), (std::vector<eSelection>{{f.numerator, 0, 0, 0, 0}}));
    EXPECT_EQ(step(scope, &eExpr::moveLeft), (std::vector<eSelection>{{f.top, 1, 1, 0, 0}}));
}

TEST_F(Moves, EscapeLeavesTheItem) {
    FractionLine f;
    EditScope scope(f.root.get());
    (void)eAddSelection(f.numerator, 0, 1, 0, 0);
    EXPECT_EQ(step(scope, &eExpr::exitToParent), (std::vector<eSelection>{{f.top, 2, 2, 0, 0}}));
    // At the top level the caret goes to the end of the string.
    EXPECT_EQ(step(scope, &eExpr::exitToParent), (std::vector<eSelection>{{f.top, 3, 3, 0, 0}}));
}

TEST_F(Moves, HomeSelectsTheItemThenItsFirstSlot) {
    FractionLine f;
    EditScope scope(f.root.get());
    (void)eAddSelection(f.top, 1, 1, 0, 0);
    EXPECT_EQ(step(scope, &eExpr::selectFirstChild),
              (std::vector<eSelection>{{f.top, 1, 2, 0, 0}}));
    EXPECT_EQ(step(scope, &eExpr::selectFirstChild),
              (std::vector<eSelection>{{f.numerator, 0, 1, 0, 0}}));
    // And back out: the numerator's parent is the fraction, whole.
    EXPECT_EQ(step(scope, &eExpr::selectParent), (std::vector<eSelection>{{f.top, 1, 2, 0, 0}}));
}

TEST_F(Moves, TwoCaretsInDifferentTemplatesBothMove) {
    auto line = plain(oMake<eFraction>(plain(word("x")), plain(word("y"))), word("and"),
                      oMake<eFraction>(plain(word("u")), plain(word("v"))));
    eExpr* first = line->getSlot(0)->getSlot(0);
    eExpr* second = line->getSlot(2)->getSlot(0);
    EditScope scope(line.get());
    (void)eAddSelection(first, 0, 0, 0, 0);
    (void)eAddSelection(second, 0, 0, 0, 0);
    EXPECT_EQ(step(scope, &eExpr::moveRight),
              (std::vector<eSelection>{{first->getSlot(0), 1, 1, 0, 0},
                                       {second->getSlot(0), 1, 1, 0, 0}}));
}

TEST_F(Moves, ShiftExtendsInsideAWordThenInItsString) {
    auto line = plain(word("abc"), eNewSpace(), word("d"));
    eExpr* abc = line->getSlot(0);
    EditScope scope(line.get());
    (void)eAddSelection(abc, 1, 1, 0, 0);
    _shiftKeyDown = 1;
    EXPECT_EQ(step(scope, &eExpr::moveRight), (std::vector<eSelection>{{abc, 1, 2, 0, 0}}));
    EXPECT_EQ(step(scope, &eExpr::moveRight), (std::vector<eSelection>{{abc, 1, 3, 0, 0}}));
    // At the word's end the move goes on in the string from the caret after the word: over
    // the space, extending that caret.
    EXPECT_EQ(step(scope, &eExpr::moveRight), (std::vector<eSelection>{{line.get(), 1, 2, 0, 0}}));
    // Without Shift a range collapses to its end.
    _shiftKeyDown = 0;
    EXPECT_EQ(step(scope, &eExpr::moveRight), (std::vector<eSelection>{{line.get(), 2, 2, 0, 0}}));
}

TEST_F(Moves, MatrixColumnAndRowCarets) {
    auto m = oMake<eSimpMatrix>(2, 2);
    for (int32_t i = 0; i < 4; ++i) {
        m->setSlot(i, plain(word("c")));
    }
    auto line = plain(std::move(m));
    eExpr* matrix = line->getSlot(0);
    EditScope scope(line.get());
    (void)eAddSelection(matrix, 1, 1, 0, 2);
    EXPECT_EQ(step(scope, &eExpr::moveRight), (std::vector<eSelection>{{matrix, 2, 2, 0, 2}}));
    // At the last column the caret leaves the matrix.
    EXPECT_EQ(step(scope, &eExpr::moveRight), (std::vector<eSelection>{{line.get(), 1, 1, 0, 0}}));
    scope.context.init(line.get());
    (void)eAddSelection(matrix, 0, 2, 2, 2);
    // Down at the last row keeps the record.
    EXPECT_EQ(step(scope, &eExpr::moveDown), (std::vector<eSelection>{{matrix, 0, 2, 2, 2}}));
    EXPECT_EQ(step(scope, &eExpr::moveUp), (std::vector<eSelection>{{matrix, 0, 2, 1, 1}}));
}

} // namespace
} // namespace qv::test
