// The infix reader and writer of test support: every engine test states its cases through
// them, so their shapes are pinned here against the dump.

#include "support/expr_text.h"

#include <random>
#include <string>

#include <gtest/gtest.h>

#include "base/error_stack.h"
#include "math/equiv.h"
#include "math/numbers.h"
#include "math/store.h"
#include "math/types.h"
#include "support/math_dump.h"

namespace qv {
namespace {

using test::DumpObj;
using test::ObjPtr;
using test::ReadOwned;
using test::WriteExpr;

// The dump is the tree in prefix form: a node's type character, then its operands. Thus a-b*c is a
// sum whose second operand is a negation, since subtraction has no node of its own.
struct TextCase {
    const char* text;
    const char* dump;
};

// Each text is also what the writer gives back.
constexpr TextCase ROUND_TRIPS[] = {
    {"(2+3)*x^-1", "(* (+ (i 2) (i 3)) (^ (' \"x\") (- (i 1))))"},
    {"a-b*c", "(+ (' \"a\") (- (* (' \"b\") (' \"c\"))))"},
    {"-x^2", "(- (^ (' \"x\") (i 2)))"},
    {"-x*y", "(- (* (' \"x\") (' \"y\")))"},
    {"(-x)*y", "(* (- (' \"x\")) (' \"y\"))"},
    {"-x+y", "(+ (- (' \"x\")) (' \"y\"))"},
    {"-(-x)", "(- (- (' \"x\")))"},
    {"a-(b-c)", "(+ (' \"a\") (- (+ (' \"b\") (- (' \"c\")))))"},
    {"a+(b+c)", "(+ (' \"a\") (+ (' \"b\") (' \"c\")))"},
    {"a*(b*c)", "(* (' \"a\") (* (' \"b\") (' \"c\")))"},
    {"a*b/c", "(* (' \"a\") (/ (' \"b\") (' \"c\")))"},
    {"(a*b)/c", "(/ (* (' \"a\") (' \"b\")) (' \"c\"))"},
    {"(x/y)/z", "(/ (/ (' \"x\") (' \"y\")) (' \"z\"))"},
    {"x^(a+b)", "(^ (' \"x\") (+ (' \"a\") (' \"b\")))"},
    {"(x^y)^z", "(^ (^ (' \"x\") (' \"y\")) (' \"z\"))"},
    {"x^-a*b", "(* (^ (' \"x\") (- (' \"a\"))) (' \"b\"))"},
    {"x^(-a*b)", "(^ (' \"x\") (- (* (' \"a\") (' \"b\"))))"},
    {"2*x^3-4*x+1", "(+ (* (i 2) (^ (' \"x\") (i 3))) (- (* (i 4) (' \"x\"))) (i 1))"},
    {"x_1^2", "(^ (_ (' \"x\") (i 1)) (i 2))"},
    {"x_(i+1)", "(_ (' \"x\") (+ (' \"i\") (i 1)))"},
    {"n!", "(! (' \"n\"))"},
    {"(x+1)!", "(! (+ (' \"x\") (i 1)))"},
    {"z^*", "(a (' \"z\"))"},
    {"a*#b", "(c (' \"a\") (' \"b\"))"},
    {"a*@b", "(d (' \"a\") (' \"b\"))"},
    {"x<=1", "([ (' \"x\") (i 1))"},
    {"x<>1", "(\\ (' \"x\") (i 1))"},
    {"x>=1", "(] (' \"x\") (i 1))"},
    {"y=x+1", "(= (' \"y\") (+ (' \"x\") (i 1)))"},
    {"1...5", "(: (i 1) (i 5))"},
    {"f(x)", "(; (' \"f\") (' \"x\"))"},
    {"J_0(x)", "(; (_ (' \"J\") (i 0)) (' \"x\"))"},
    {"f(1,2)", "(; (' \"f\") (m 1 2 (i 1) (i 2)))"},
    {"(sin(x))^2", "(^ (; (' \"sin\") (' \"x\")) (i 2))"},
    {"(f(x))/2", "(/ (; (' \"f\") (' \"x\")) (i 2))"},
    {"abs(x)", "(| (' \"x\"))"},
    {"sqrt(x+1)", "(% (+ (' \"x\") (i 1)))"},
    {"root(x):(3)", "($ (' \"x\") (i 3))"},
    {"Integral(x^2)", "(j (^ (' \"x\") (i 2)))"},
    {"Integral(x):(0):(1)", "(j (' \"x\") (i 0) (i 1))"},
    {"Summation(k):(1):(n)", "(s (' \"k\") (i 1) (' \"n\"))"},
    {"PiProduct(k):(1):(n):(k)", "(x (' \"k\") (i 1) (' \"n\") (' \"k\"))"},
    {"EvaluateAt(x^2):(x=1)", "() (^ (' \"x\") (i 2)) (= (' \"x\") (i 1)))"},
    {"Derivative(x)", "(p d (' \"x\"))"},
    {"DOverDx(t)", "(p u (' \"t\"))"},
    {"POverPx(t)", "(p v (' \"t\"))"},
    {"Diff(t)", "(p p (' \"t\"))"},
    {"Limit(x):(0):(1/x)", "(l \" \" (' \"x\") (i 0) (/ (i 1) (' \"x\")))"},
    {"LimitP(x):(0):(1/x)", "(l \"+\" (' \"x\") (i 0) (/ (i 1) (' \"x\")))"},
    {"LimitN(x):(0):(1/x)", "(l \"-\" (' \"x\") (i 0) (/ (i 1) (' \"x\")))"},
    {"Conditional(1,(x<0);2,(x>=0))",
     "({ (m 2 2 (i 1) (< (' \"x\") (i 0)) (i 2) (] (' \"x\") (i 0))))"},
    {"(1,2;3,4)", "(m 2 2 (i 1) (i 2) (i 3) (i 4))"},
    {"x*(1,2)", "(* (' \"x\") (m 1 2 (i 1) (i 2)))"},
    {"?", "(?)"},
    {"?a", "(` a)"},
    {"?+?a", "(+ (?) (` a))"},
    {"(x=1),(y=2)", "(, (= (' \"x\") (i 1)) (= (' \"y\") (i 2)))"},
    {"2.5", "(r 2.5)"},
    {"0.5", "(r 0.5)"},
    {"1e+20", "(r 1e+20)"},
    {"f''(x)", "(; (' \"f''\") (' \"x\"))"},
};

// The dump pins the tree and the text pins the writer. With the text alone, a reader and a writer
// that shared the same mistake would still agree.
TEST(ExprText, ReadsAndWritesBack) {
    for (const TextCase& c : ROUND_TRIPS) {
        SCOPED_TRACE(c.text);
        ObjPtr obj = ReadOwned(c.text);
        EXPECT_EQ(DumpObj(obj.get()), c.dump);
        EXPECT_EQ(WriteExpr(obj.get()), c.text);
    }
}

// Other spellings read to the same shape; the writer gives its own form.
constexpr TextCase ALTERNATIVES[] = {
    {"--x", "(- (- (' \"x\")))"},
    {" ( 2 + 3 ) * x ^ - 1 ", "(* (+ (i 2) (i 3)) (^ (' \"x\") (- (i 1))))"},
    {"a+b+c", "(+ (' \"a\") (' \"b\") (' \"c\"))"},
    {"x^y^z", "(^ (' \"x\") (^ (' \"y\") (' \"z\")))"},
    {".5", "(r 0.5)"},
    {"1E5", "(r 100000)"},
    {"2.0", "(r 2)"},
    {"((x))", "(' \"x\")"},
    {"2*-x", "(* (i 2) (- (' \"x\")))"},
    {"x=1,y=2", "(, (= (' \"x\") (i 1)) (= (' \"y\") (i 2)))"},
};

// Only the tree is compared here, because the writer would not return these spellings: x^y^z
// groups to the right, and doubled parentheses leave no node behind.
TEST(ExprText, ReadsOtherSpellings) {
    for (const TextCase& c : ALTERNATIVES) {
        SCOPED_TRACE(c.text);
        ObjPtr obj = ReadOwned(c.text);
        EXPECT_EQ(DumpObj(obj.get()), c.dump);
    }
}

// These trees are built by hand. A parenthesis node shows its parentheses inside a product but not
// around a whole expression, so its text does not tell that the node was there.
TEST(ExprText, WritesWhatTheReaderDoesNotMake) {
    ObjPtr paren(NewUnaryObj('(', test::ReadExpr("a+b")));
    ObjPtr product(NewProductObj(NewUnaryObj('(', NewNameObj("x")), NewNameObj("y")));
    // The writer supplies the missing zero before the point and writes the byte 0x90 as E.
    ObjPtr typed(NewNumTextObj(".5\x90-3"));
    // A sum without terms is written as its value, 0.
    ObjPtr emptySum(NewNaryObj('+', 0));
    // An operand left null is written as a question mark, which the reader would turn into a
    // wildcard node, not back into a null.
    ObjPtr hole(NewSumObj(NewNameObj("x"), nullptr));
    EXPECT_EQ(WriteExpr(paren.get()), "a+b");
    EXPECT_EQ(WriteExpr(product.get()), "(x)*y");
    EXPECT_EQ(WriteExpr(typed.get()), "0.5E-3");
    EXPECT_EQ(WriteExpr(emptySum.get()), "0");
    EXPECT_EQ(WriteExpr(hole.get()), "x+?");
    ObjPtr real(NewRealObj(0.1));
    // Seventeen significant digits are enough to tell any two doubles apart, so 0.1 shows the
    // digits of its nearest double.
    EXPECT_EQ(WriteExpr(real.get()), "0.10000000000000001");
}

// Covers empty input, operators without an operand, unclosed or stray brackets, two operands side
// by side, matrix rows of unequal length, and calls with arguments missing.
TEST(ExprText, RefusesWhatItCannotRead) {
    for (const char* text : {"", "1+", "(1", "f(", "1 2", ")", "@", "(1,2;3)", "x^", "2..3",
                             "Integral(x):", "Limit(x)"}) {
        SCOPED_TRACE(text);
        try {
            ObjPtr obj = ReadOwned(text);
            // Reached only when the text was read after all; the dump then shows what the reader
            // made of it.
            ADD_FAILURE() << "read as " << DumpObj(obj.get());
        } catch (const QvError& e) {
            // The kind of error counts too: a refusal with another code fails the test.
            EXPECT_EQ(e.code, oBadEncodingError);
        }
    }
}

} // namespace
} // namespace qv

namespace qv {
namespace {

// Random trees of the shapes the writer and reader agree on.
class TreeMaker {
public:
    // The seed fixes the sequence of draws. Where one call makes two operands, C++ leaves open
    // which is made first, so another compiler may build other trees from the same seed.
    explicit TreeMaker(uint32_t seed)
        : random(seed) {}

    // Builds a tree at most depth levels below its root and hands it to the caller. Each recursive
    // call passes a smaller depth, so the recursion ends.
    MathObj make(int depth) {
        // Above depth zero, one node in four is still a leaf, which varies the shapes. At depth
        // zero or below no number is drawn for this choice.
        if (depth <= 0 || pick(4) == 0) {
            return leaf();
        }
        // The draw runs from 0 to 13: thirteen labelled cases, with 13 falling to the default. A
        // new case needs a larger bound here, or it is never drawn.
        switch (pick(14)) {
        case 0:
            return nary('+', depth);
        case 1:
            return nary('*', depth);
        case 2:
            return NewNegObj(make(depth - 1));
        case 3:
            return NewQuotientObj(make(depth - 1), make(depth - 1));
        case 4:
            return NewPowerObj(make(depth - 1), make(depth - 1));
        case 5:
            return NewSubscriptObj(make(depth - 1), make(depth - 1));
        case 6:
            // The function is a plain f or g, names that leaves do not use, since those run from p
            // to u.
            return NewApplyObj(NewNameObj(pick(2) == 0 ? "f" : "g"), make(depth - 1));
        case 7:
            return NewUnaryObj('!', make(depth - 1));
        case 8:
            return NewAbsObj(make(depth - 1));
        case 9:
            return NewSqrtObj(make(depth - 1));
        case 10:
            return NewBinaryObj(RELATIONS[pick(6)], make(depth - 1), make(depth - 1));
        case 11:
            return matrix(depth);
        case 12:
            return NewBinaryObj(pick(2) == 0 ? 'c' : 'd', make(depth - 1), make(depth - 1));
        default:
            return NewRangeObj(make(depth - 1), make(depth - 1));
        }
    }

private:
    static constexpr const char* RELATIONS = "<=>[\\]";

    // Gives 0 to n-1, so n must not be zero.
    uint32_t pick(uint32_t n) { return static_cast<uint32_t>(random() % n); }

    MathObj leaf() {
        switch (pick(5)) {
        case 0:
            // From 0 to 999, without negatives: the reader makes -1 a negation of 1, so a negative
            // integer node would not come back as the same tree. Negations are drawn as nodes of
            // their own.
            return NewIntObj(static_cast<int32_t>(pick(1000)));
        case 1:
            // Not whole, so it writes as a real.
            return NewRealObj(pick(1000) + 0.25);
        case 2:
            return NewWildcardObj(static_cast<char>('a' + pick(3)));
        // Takes the draws 3 and 4, so two leaves in five are names.
        default:
            return NewNameObj(std::string(1, static_cast<char>('p' + pick(6))));
        }
    }

    MathObj nary(char type, int depth) {
        // Two to four operands. With a single one there would be no operator in the text to show
        // the node.
        const auto count = static_cast<int32_t>(2 + pick(3));
        MathObj node = NewNaryObj(type, count);
        for (int32_t i = 0; i < count; ++i) {
            SetSubObj(node, i, make(depth - 1));
        }
        return node;
    }

    // At least two cells: a 1 x 1 matrix reads back as its cell.
    MathObj matrix(int depth) {
        const auto rows = static_cast<int32_t>(1 + pick(2));
        // Two or three columns and one or two rows, which keeps the smallest matrix at 1 x 2.
        const auto columns = static_cast<int32_t>(2 + pick(2));
        MathObj m = NewMatrixObj(rows, columns);
        for (int32_t i = 0; i < rows * columns; ++i) {
            // Cells lose two levels instead of one, since a matrix can have six of them. From
            // depth 1 this passes -1, which yields a leaf.
            SetSubObj(m, i, make(depth - 2));
        }
        return m;
    }

    // Shared by all draws, so each tree depends on those made before it.
    std::mt19937 random;
};

TEST(ExprText, RandomTreesSurviveTheRoundTrip) {
    constexpr uint32_t SEED = 20261212;
    TreeMaker maker(SEED);
    for (int i = 0; i < 400; ++i) {
        // To repeat a failing tree, run the loop up to its index: the generator is not seeded
        // again for each tree.
        ObjPtr tree(maker.make(4));
        const std::string text = WriteExpr(tree.get());
        // Puts the seed, index and text into the failure message, since a random tree cannot be
        // looked up in a table.
        SCOPED_TRACE("seed " + std::to_string(SEED) + ", tree " + std::to_string(i) + ": " + text);
        ObjPtr back = ReadOwned(text);
        EXPECT_EQ(DumpObj(back.get()), DumpObj(tree.get()));
        EXPECT_EQ(WriteExpr(back.get()), text);
        ObjPtr copy(DupObj(tree.get()));
        EXPECT_EQ(DumpObj(copy.get()), DumpObj(tree.get()));
        // Compares two trees built by different routes, one duplicated and one read from text, so
        // equivalence cannot rest on shared nodes.
        EXPECT_TRUE(EquivObj(copy.get(), back.get()));
    }
}

} // namespace
} // namespace qv
