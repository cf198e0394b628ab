/*
 * Tests structural comparison of expressions: the strict SameObj, the looser EquivObj, and the key
 * from SameObjKey that must agree with SameObj. ReplaceAllObj and SumsAreNegatives are tested with
 * tables of their own. The PAIRS table feeds both the comparison test and the key test. Comparing
 * can change its operands, since a number held as text is converted in place, so trees are read
 * anew for each pair. The globals _equivDepth and _arbitraryConstants outlive a test and must be
 * back at their resting values when it ends.
 */
#include "math/equiv.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "math/integration.h"
#include "math/numbers.h"
#include "math/store.h"
#include "math/types.h"
#include "support/assertion_expectations.h"
#include "support/expr_text.h"
#include "support/math_dump.h"

namespace qv {
namespace {

using test::DumpObj;
using test::ObjPtr;
using test::ReadOwned;

// Holds the expected answers of SameObj and EquivObj for two texts. In NEGATIVES, same is the
// expected answer of SumsAreNegatives.
struct PairCase {
    const char* a;
    const char* b;
    bool same;
    bool equiv;
};

// An integer and a real of equal value are equivalent but not the same. Reals match within a small
// relative tolerance: 1.0 and 1.000000000000001 are the same, yet 0.0 and 1e-300 are not. A bare
// placeholder is not the same as another, only equivalent, and this carries up to a list that
// holds one.
constexpr PairCase PAIRS[] = {
    {"?", "?", false, true},
    {"?", "x", false, false},
    {"2", "2.0", false, true},
    {"2.0", "2", false, true},
    {"2", "2.0000000001", false, false},
    {"1.0", "1.000000000000001", true, true},
    {"1.0", "1.0001", false, false},
    {"0.0", "0.0", true, true},
    {"0", "1e-300", false, false},
    {"0.0", "1e-300", false, false},
    {"x+y", "y+x", false, false},
    {"x+y", "x+y", true, true},
    {"a*b", "a*b*c", false, false},
    {"a*b*c", "a*b", false, false},
    {"X", "x", false, false},
    {"f(x)", "f(x)", true, true},
    {"f(x)", "f(y)", false, false},
    {"x_1", "x_2", false, false},
    {"x=1", "x=1", true, true},
    {"x<1", "x>1", false, false},
    {"-x", "-x", true, true},
    {"x^2", "x^2.0", false, true},
    {"(1,2;3,4)", "(1,2;3,4)", true, true},
    // Same elements in the same order, other dimensions.
    {"(1,2;3,4)", "(1,2,3,4)", false, false},
    {"Integral(x)", "Integral(x)", true, true},
    {"Integral(x):(0):(1)", "Integral(x)", false, false},
    {"?a", "?a", true, true},
    {"?a", "?b", false, false},
    {"LimitP(x):(0):(1/x)", "LimitP(x):(0):(1/x)", true, true},
    {"1,2", "1,2", true, true},
    {"1,?", "1,?", false, true},
};

TEST(Equiv, SameAndEquivPairs) {
    for (const PairCase& c : PAIRS) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        ObjPtr a = ReadOwned(c.a);
        ObjPtr b = ReadOwned(c.b);
        EXPECT_EQ(SameObj(a.get(), b.get()), c.same);
        EXPECT_EQ(EquivObj(a.get(), b.get()), c.equiv);
        // The depth must return to -1 after unequal pairs too, where the comparison can stop
        // early; otherwise it would carry over into the next one.
        EXPECT_EQ(_equivDepth, -1);
    }
}

// Objects SameObj calls equal share their key, whichever way round they are compared; the
// key tells apart the sides a notebook states most (names, subscripts, applications, sums
// with other numbers).
TEST(Equiv, SameObjectsShareTheirKey) {
    std::vector<const char*> texts;
    for (const PairCase& c : PAIRS) {
        texts.push_back(c.a);
        texts.push_back(c.b);
    }
    for (const char* text : {"x+1", "x+2", "x+1.0", "x_1", "f(y)", "(x)", "((x+1))", "x+(1)"}) {
        texts.push_back(text);
    }
    for (const char* a : texts) {
        for (const char* b : texts) {
            SCOPED_TRACE(std::string(a) + " vs " + b);
            ObjPtr x = ReadOwned(a);
            ObjPtr y = ReadOwned(b);
            // Both keys are taken before SameObj runs, so they cannot profit from a conversion
            // made by the comparison.
            const std::optional<uint64_t> keyX = SameObjKey(x.get());
            const std::optional<uint64_t> keyY = SameObjKey(y.get());
            // Stops the test here because the keys are dereferenced below, which an empty optional
            // does not allow.
            ASSERT_TRUE(keyX && keyY);
            // Only this direction is required: equal objects share a key, but a shared key does
            // not prove that objects are equal.
            if (SameObj(x.get(), y.get())) {
                EXPECT_EQ(*keyX, *keyY);
            }
        }
    }
    struct Apart {
        const char* a;
        const char* b;
    };
    // A key that was the same for everything would pass the loop above, so these pairs must
    // differ.
    for (const Apart& c : {Apart{"x+1", "x+2"}, Apart{"x_1", "x_2"}, Apart{"f(x)", "f(y)"},
                           Apart{"x", "y"}, Apart{"x+y", "y+x"}, Apart{"2", "3"}}) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        EXPECT_NE(SameObjKey(ReadOwned(c.a).get()), SameObjKey(ReadOwned(c.b).get()));
    }
}

// A number typed as text keys as the number it turns into when compared.
TEST(Equiv, TypedNumbersKeyAsTheirValue) {
    ObjPtr typed(NewNumTextObj("2"));
    ObjPtr two = ReadOwned("2");
    EXPECT_EQ(SameObjKey(typed.get()), SameObjKey(two.get()));
    ObjPtr typedReal(NewNumTextObj("2.5"));
    // The two values differ by 1e-14, so the key has to be coarse enough to absorb that.
    ObjPtr real = ReadOwned("2.50000000000001");
    EXPECT_EQ(SameObjKey(typedReal.get()), SameObjKey(real.get()));
    ObjPtr wrapped(NewUnaryObj('(', NewNameObj("x")));
    EXPECT_EQ(SameObjKey(wrapped.get()), SameObjKey(ReadOwned("x").get()));
}

// Both orders are tried, so the parentheses are looked through on the left and on the right, also
// when nested or deep inside a sum.
TEST(Equiv, ParenthesesAreTransparent) {
    ObjPtr x = ReadOwned("x");
    ObjPtr wrapped(NewUnaryObj('(', NewNameObj("x")));
    EXPECT_TRUE(SameObj(wrapped.get(), x.get()));
    EXPECT_TRUE(SameObj(x.get(), wrapped.get()));
    // ((x))+y against x+y
    ObjPtr sum(NewSumObj(NewUnaryObj('(', NewUnaryObj('(', NewNameObj("x"))), NewNameObj("y")));
    ObjPtr plain = ReadOwned("x+y");
    EXPECT_TRUE(SameObj(sum.get(), plain.get()));
    EXPECT_TRUE(EquivObj(plain.get(), sum.get()));
}

// The comparison rewrites the typed operand itself, as the dumps show: "2" becomes an integer and
// "2.5" a real. The second pair puts the typed number on the right, so either side may change.
TEST(Equiv, ComparingConvertsTypedNumbers) {
    ObjPtr typed(NewNumTextObj("2"));
    ObjPtr two = ReadOwned("2");
    EXPECT_TRUE(SameObj(typed.get(), two.get()));
    EXPECT_EQ(DumpObj(typed.get()), "(i 2)");
    ObjPtr typedReal(NewNumTextObj("2.5"));
    ObjPtr real = ReadOwned("2.5");
    EXPECT_TRUE(SameObj(real.get(), typedReal.get()));
    EXPECT_EQ(DumpObj(typedReal.get()), "(r 2.5)");
}

TEST(Equiv, TypedTextThatIsNoNumberMeetsTheDefaultEntry) {
    // Has to be announced before the comparison that raises it.
    test::expectAssertion("UnEquiv");
    ObjPtr a(NewNumTextObj("?"));
    ObjPtr b(NewNumTextObj("?"));
    EXPECT_FALSE(SameObj(a.get(), b.get()));
    EXPECT_EQ(_equivDepth, -1);
}

// Both orders are tried with the empty slot, since either operand may be the one that holds null.
TEST(Equiv, EmptySlotsEqualOnlyEmptySlots) {
    ObjPtr a(NewSumObj(NewNameObj("x"), nullptr));
    ObjPtr b(NewSumObj(NewNameObj("x"), nullptr));
    ObjPtr c = ReadOwned("x+y");
    EXPECT_TRUE(SameObj(a.get(), b.get()));
    EXPECT_FALSE(SameObj(a.get(), c.get()));
    EXPECT_FALSE(SameObj(c.get(), a.get()));
}

// With arbitrary constants, an indefinite integral of 0 stands for an unknown constant.
TEST(Equiv, IntegralsOfZeroWithArbitraryConstants) {
    ObjPtr a = ReadOwned("Integral(0)");
    ObjPtr b = ReadOwned("Integral(0)");
    ObjPtr c = ReadOwned("Integral(x)");
    ObjPtr d = ReadOwned("Integral(x)");
    // Two unknown constants need not be equal, so the integrals of 0 stop being the same but
    // remain equivalent. Integrals of x are unaffected.
    _arbitraryConstants = true;
    EXPECT_FALSE(SameObj(a.get(), b.get()));
    EXPECT_TRUE(EquivObj(a.get(), b.get()));
    EXPECT_TRUE(SameObj(c.get(), d.get()));
    // Switched back for the last check and for later tests, which share this global.
    _arbitraryConstants = false;
    EXPECT_TRUE(SameObj(a.get(), b.get()));
}

struct ReplaceCase {
    const char* expr;
    const char* old;
    const char* replacement;
    const char* expected;
};

constexpr ReplaceCase REPLACEMENTS[] = {
    {"x^2+x", "x", "y", "y^2+y"},
    {"f(x+1)*(x+1)", "x+1", "t", "f(t)*t"},
    // A replaced match is not searched again.
    {"x", "x", "x+x", "x+x"},
    {"a+b", "c", "d", "a+b"},
    {"(x,x;2,x)", "x", "1", "(1,1;2,1)"},
};

TEST(Equiv, ReplaceAllObj) {
    for (const ReplaceCase& c : REPLACEMENTS) {
        SCOPED_TRACE(c.expr);
        // Kept as a bare pointer because ReplaceAllObj takes the tree over; the result is what
        // gets owned.
        MathObj expr = test::ReadExpr(c.expr);
        ObjPtr old = ReadOwned(c.old);
        ObjPtr replacement = ReadOwned(c.replacement);
        ObjPtr result(ReplaceAllObj(expr, old.get(), replacement.get()));
        EXPECT_EQ(test::WriteExpr(result.get()), c.expected);
        // The replacement must go in as a copy. When the whole expression matches, as in the row
        // that turns x into x+x, inserting the original would leave two owners of one tree.
        EXPECT_NE(result.get(), replacement.get());
        EXPECT_EQ(ParentOf(replacement.get()), nullptr);
    }
}

// Terms are compared in order, and each must be the negative of its partner: a with -a, then -b
// with b. A differing number of terms fails, and so do products, even when their values are
// opposite.
constexpr PairCase NEGATIVES[] = {
    {"a-b", "-a+b", true, true},   {"a+b", "-a-b", true, true},  {"a+b", "-a-b-c", false, false},
    {"a+b", "a-b", false, false},  {"a-b", "a-b", false, false}, {"a-b", "-a+c", false, false},
    {"a*b", "-a*b", false, false},
};

TEST(Equiv, SumsAreNegatives) {
    for (const PairCase& c : NEGATIVES) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        ObjPtr a = ReadOwned(c.a);
        ObjPtr b = ReadOwned(c.b);
        EXPECT_EQ(SumsAreNegatives(a.get(), b.get()), c.same);
    }
    // With no terms there is no pair to disagree, so two empty sums count as negatives of each
    // other.
    ObjPtr empty(NewNaryObj('+', 0));
    ObjPtr otherEmpty(NewNaryObj('+', 0));
    EXPECT_TRUE(SumsAreNegatives(empty.get(), otherEmpty.get()));
}

} // namespace
} // namespace qv
