/*
 * Tests a tidying step that strips needless wrappers from an expression and then simplifies what
 * is left, also inside a square root. The function consumes its argument and returns the object to
 * own, so the tests pass released pointers and hold the result in an ObjPtr.
 */
#include "math/unwrap_simplify.h"

#include <string>

#include <gtest/gtest.h>

#include "math/declarations.h"
#include "math/knowledge.h"
#include "math/store.h"
#include "math/type_chars.h"
#include "math/types.h"
#include "support/expr_text.h"
#include "support/notebook_fixture.h"

namespace qv {
namespace {

using test::ObjPtr;
using test::ReadOwned;
using test::WriteExpr;

class UnwrapAndSimplifyTest : public test::SymbolsFixture {
protected:
    UnwrapAndSimplifyTest() {
        for (const char* name : {"x", "y"}) {
            DeclareVar(name, CLASS_VARIABLE, root());
        }
        RebuildKnowledge(root());
    }

    // Takes ownership of obj, which is why callers pass release() and must not use the pointer
    // again.
    static std::string After(MathObj obj) {
        const ObjPtr result(UnwrapAndSimplify(obj));
        return WriteExpr(result.get());
    }
    static std::string Normal(std::string_view text) { return WriteExpr(ReadOwned(text).get()); }
};

TEST_F(UnwrapAndSimplifyTest, ASumOfSeveralTermsIsSimplified) {
    EXPECT_EQ(After(ReadOwned("x+x").release()), Normal("2*x"));
    // Wrapped first: the parentheses go, then the sum is simplified.
    EXPECT_EQ(After(NewUnaryObj(OBJ_PAREN, ReadOwned("x+x").release())), Normal("2*x"));
}

TEST_F(UnwrapAndSimplifyTest, ASquareRootKeepsItsSignAroundTheUnwrappedArgument) {
    // Two nested pairs of parentheses, so removing just one layer would fail.
    MathObj inner = NewUnaryObj(OBJ_PAREN, NewUnaryObj(OBJ_PAREN, ReadOwned("y").release()));
    EXPECT_EQ(After(NewUnaryObj(OBJ_SQRT, inner)), Normal("sqrt(y)"));
    // Its argument is tidied the same way.
    EXPECT_EQ(After(NewUnaryObj(OBJ_SQRT, NewUnaryObj(OBJ_PAREN, ReadOwned("y+y").release()))),
              Normal("sqrt(2*y)"));
}

TEST_F(UnwrapAndSimplifyTest, EmptyAndSingleWrappersGoAsUnwrapTrivialDoes) {
    // An empty sum or product becomes its neutral element, 0 or 1, and a sum of one term becomes
    // that term.
    EXPECT_EQ(After(NewNaryObj(OBJ_SUM, 0)), "0");
    EXPECT_EQ(After(NewNaryObj(OBJ_PRODUCT, 0)), "1");
    MathObj single = NewNaryObj(OBJ_SUM, 1);
    SetSubObj(single, 0, ReadOwned("x").release());
    EXPECT_EQ(After(single), "x");
    // Null passes straight through.
    EXPECT_EQ(UnwrapAndSimplify(nullptr), nullptr);
}

} // namespace
} // namespace qv
