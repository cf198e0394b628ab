/*
 * Checks when NeedsParens asks for parentheses around a child expression, given its parent. Most
 * checks come from a table: a text is parsed, a path of indices picks the child, and the answer
 * for that child and its parent is compared. The other tests cover a null parent and build by hand
 * some nodes that the table does not reach.
 */
#include "display/needs_parens.h"

#include <initializer_list>

#include <gtest/gtest.h>

#include "math/numbers.h"
#include "math/store.h"
#include "math/types.h"
#include "support/expr_text.h"
#include "support/math_dump.h"

namespace qv {
namespace {

using test::ObjPtr;
using test::ReadExpr;
using test::ReadOwned;

// Each index steps one level down, counting children from 0; an empty path gives back the object
// it started from.
MathObj SubAt(MathObj obj, std::initializer_list<int32_t> path) {
    for (const int32_t index : path) {
        obj = GetSubObj(obj, index);
    }
    return obj;
}

struct ParensCase {
    const char* name;
    const char* text;
    std::initializer_list<int32_t> path; // from the root to the child asked about
    bool expected;
};

// Paths with two steps reach a grandchild: in ((a+b)*c)^2, {0} is the product and {0, 0} is a+b,
// which is then judged against the product, not the power.
const ParensCase CASES[] = {
    {"sum in sum", "a+(b+c)", {1}, true},
    {"product in product", "a*(b*c)", {1}, true},
    {"product in sum", "a+b*c", {1}, false},
    {"sum in product", "(a+b)*c", {0}, true},
    {"product as base", "((a+b)*c)^2", {0}, true},
    {"sum in product as base", "((a+b)*c)^2", {0, 0}, true},
    {"exponent", "x^(a+b)", {1}, false},
    {"subscript", "x_(a+b)", {1}, false},
    {"quotient parts", "(a+b)/(c+d)", {0}, false},
    {"function argument", "f(x)", {1}, true},
    {"function itself", "f(x)", {0}, false},
    {"square root", "sqrt(a+b)", {0}, false},
    {"absolute value", "abs(a+b)", {0}, false},
    {"negated sum", "-(a+b)", {0}, true},
    {"negated name", "-a", {0}, false},
    {"sum in relation", "a+b=c", {0}, false},
    {"relation in relation", "(a=b)=c", {0}, true},
    {"power in power base", "(a^b)^c", {0}, true},
    {"matrix in sum", "a+(1,2;3,4)", {1}, true},
    {"integrand sum", "Integral(a+b)", {0}, false},
    {"integral bound", "Integral(x):(a+b):(c)", {1}, false},
};

TEST(NeedsParens, Table) {
    for (const ParensCase& c : CASES) {
        SCOPED_TRACE(c.name);
        ObjPtr root = ReadOwned(c.text);
        // The child is a part of the tree held by root, so root has to outlive the check.
        const MathObj child = SubAt(root.get(), c.path);
        EXPECT_EQ(NeedsParens(ParentOf(child), child), c.expected) << c.text;
    }
}

TEST(NeedsParens, MatricesAreBracketedExceptInParensAndPiecewise) {
    ObjPtr matrix = ReadOwned("(1,2;3,4)");
    EXPECT_TRUE(NeedsParens(nullptr, matrix.get()));
    // release() hands the matrix to the new node and leaves the pointer null, so the child is
    // fetched through paren.
    ObjPtr paren(NewUnaryObj('(', matrix.release()));
    EXPECT_FALSE(NeedsParens(paren.get(), GetSubObj(paren.get(), 0)));
    ObjPtr piecewise(NewUnaryObj('{', ReadExpr("(1,2;3,4)")));
    EXPECT_FALSE(NeedsParens(piecewise.get(), GetSubObj(piecewise.get(), 0)));
}

TEST(NeedsParens, TopLevelAndExplicitParentheses) {
    ObjPtr sum = ReadOwned("a+b");
    EXPECT_FALSE(NeedsParens(nullptr, sum.get()));
    // An explicit "(" shows its parentheses even where precedence would not ask for them.
    ObjPtr quotient(NewBinaryObj('/', NewUnaryObj('(', ReadExpr("a")), ReadExpr("b")));
    // Child 0 is the '(' node itself, not the a inside it.
    EXPECT_TRUE(NeedsParens(quotient.get(), GetSubObj(quotient.get(), 0)));
}

TEST(NeedsParens, FractionFormDerivativesBracketCompoundVariables) {
    ObjPtr fraction = ReadOwned("DOverDx(a+b)");
    EXPECT_TRUE(NeedsParens(fraction.get(), GetSubObj(fraction.get(), 0)));
    ObjPtr single = ReadOwned("DOverDx(t)");
    EXPECT_FALSE(NeedsParens(single.get(), GetSubObj(single.get(), 0)));
    ObjPtr placeholder(NewDerivOpObj(NewPlaceholderObj(), DERIV_KIND_P_OVER_PX));
    // A placeholder is expected to be bracketed like a+b, though the single name t is not.
    EXPECT_TRUE(NeedsParens(placeholder.get(), GetSubObj(placeholder.get(), 0)));
    // The operator form sets its variable apart on its own.
    ObjPtr operatorForm = ReadOwned("Derivative(a+b)");
    EXPECT_FALSE(NeedsParens(operatorForm.get(), GetSubObj(operatorForm.get(), 0)));
}

} // namespace
} // namespace qv
