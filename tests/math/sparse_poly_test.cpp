#include "math/sparse_poly.h"

#include <string>

#include <gtest/gtest.h>

#include "math/algebra_fixture.h"
#include "math/store.h"
#include "math/type_chars.h"
#include "support/scripted_answers.h"

namespace qv {
namespace {

using test::ReadBound;

class SparsePolynomials : public test::AlgebraFixture {};

TEST_F(SparsePolynomials, OnlyIntegerPolynomialsInScalarsQualify) {
    const char* const refused[] = {"(x+1)*(A+1)", "(x+1)*(x/2+1)", "(x+1)*(sqrt(x)+1)",
                                   "(x+1)*(x^(-1)+1)", "(x+1)*(x^300+1)"};
    for (const char* text : refused) {
        SCOPED_TRACE(text);
        const OwnedObj product(ReadBound(text));
        EXPECT_EQ(MultiplyOutPolynomials(product.get()), nullptr);
    }
}

TEST_F(SparsePolynomials, CoefficientsPastDoublePrecisionAreRefused) {
    // The middle coefficient of (x+1)^60 is about 1.2e17, above 2^53.
    std::string text = "(x+1)";
    for (int32_t i = 1; i < 60; ++i) {
        text += "*(x+1)";
    }
    const OwnedObj product(ReadBound(text));
    EXPECT_EQ(MultiplyOutPolynomials(product.get()), nullptr);
}

TEST_F(SparsePolynomials, APowerOfAFourTermSumHasEveryMonomial) {
    // C(33, 3) monomials of degree up to 30 in three variables; the largest coefficients pass
    // 2^31 and become reals.
    test::ScriptedAnswers answers;
    answers.expect("RunBigExpandDialog", 1);
    const OwnedObj expanded(ExpandOne(ReadBound("(x+y+z+1)^30")));
    ASSERT_EQ(ObjType(expanded.get()), OBJ_SUM);
    EXPECT_EQ(SubObjCount(expanded.get()), 5456);
}

TEST_F(SparsePolynomials, TheResultIsTheOneTheFoldGives) {
    const char* const products[] = {"(x+2*y-3)^2*(x-y)", "(a-b)*(a+b)*(a^2+b^2)",
                                    "(x+1)^3*(y-1)^2*(z+x)"};
    for (const char* text : products) {
        SCOPED_TRACE(text);
        const OwnedObj fast(ExpandOne(ReadBound(text)));
        // Without automatic re-simplification the fold multiplies the trees out; simplified
        // afterwards it must give the same sum.
        _autoReSimplify = false;
        MathObj folded = ExpandOne(ReadBound(text));
        _autoReSimplify = true;
        const OwnedObj fold(SimplifyRepeated(folded));
        EXPECT_EQ(test::WriteExpr(fast.get()), test::WriteExpr(fold.get()));
    }
}

} // namespace
} // namespace qv
