/*
 * Checks four questions the engine asks about expressions: which class a value has, whether it is
 * constant with respect to a variable, whether it is linear in one, and whether two factors
 * commute. The answers depend on the current notebook, so a test first declares names, then adds
 * statements or independence rows below the root, rebuilds the knowledge, and only then reads
 * expressions and asks. Tables hold the cases, and each row's name is put in the trace so that a
 * failure points to its row. Two tables start from a new notebook for each row, because their
 * statements would otherwise carry over into the next.
 */
#include "math/value_class.h"

#include <array>
#include <memory>
#include <span>
#include <vector>

#include <gtest/gtest.h>

#include "math/declarations.h"
#include "math/knowledge.h"
#include "math/questions.h"
#include "math/store.h"
#include "math/symbols.h"
#include "notebook/notebook.h"
#include "support/notebook_fixture.h"
#include "x11/process_services.h"

namespace qv {
namespace {

class ValueClasses : public test::NotebookFixture {
protected:
    // Scalars x y z t, matrices A B, function f, constant c, the differential d.
    void DeclareNames() {
        // The four scalars start with nothing known between them. A test that needs one to be
        // independent of another must add an independence row itself.
        for (const char* name : {"x", "y", "z", "t"}) {
            DeclareVar(name, CLASS_VARIABLE, root());
        }
        DeclareVar("A", CLASS_MATRIX, root());
        DeclareVar("B", CLASS_MATRIX, root());
        DeclareVar("f", CLASS_FUNCTION, root());
        DeclareVar("c", CLASS_CONSTANT, root());
        // The differential is declared by its code rather than by a class, which lets a case state
        // `d*y=0` about the differential of y.
        DeclareSpecialVar("d", DIFFERENTIAL_CODE, root());
    }
    // A new notebook with the names declared and these statements in force.
    void FreshNotebookWith(const std::vector<const char*>& working) {
        // Replacing the pointer destroys the previous notebook with its declarations and
        // statements. The new one is made current before the undo reset and the declarations, so
        // that these apply to it, and the statements come last because they use the declared
        // names.
        notebook = std::make_unique<Notebook>();
        notebook->makeCurrent();
        UndoReset();
        DeclareNames();
        for (const char* text : working) {
            AddWorking(text);
        }
    }
    // Rebuilds and answers whether text is constant with respect to var.
    bool ConstantWrt(const char* text, const char* var) {
        // The rebuild takes in whatever the caller has just added, so callers may append rows
        // right up to this call. It also leaves the knowledge current for questions asked
        // afterwards.
        RebuildKnowledge(root());
        test::ObjPtr e = test::ReadOwned(text);
        test::ObjPtr v = test::ReadOwned(var);
        return IsConstantWrt(e.get(), v.get());
    }
};

struct ClassCase {
    const char* name;
    const char* text;
    int32_t cls;
};

// Where classes mix, the larger usually wins: in `2*x+y` the constant 2 gives way to the
// variables, and in `c^x` the variable exponent outranks the constant base. The exceptions are the
// point of the other rows: `A*@B` and `abs(A)` drop from matrix to scalar, and `f(c)` is constant
// although f itself is a function.
constexpr ClassCase CLASS_CASES[] = {
    {"numbers are constant", "3", CLASS_CONSTANT},
    {"a placeholder is constant", "?", CLASS_CONSTANT},
    {"a declared constant", "c", CLASS_CONSTANT},
    {"a sum of scalars", "2*x+y", CLASS_VARIABLE},
    {"a product of matrices", "A*B", CLASS_MATRIX},
    {"an operator last decides", "x*DOverDx(x)", CLASS_OPERATOR},
    {"an operator first acts on what follows", "DOverDx(x)*x", CLASS_VARIABLE},
    {"a dot product of vectors is scalar", "A*@B", CLASS_VARIABLE},
    {"a cross product of vectors is a vector", "A*#B", CLASS_MATRIX},
    {"the norm of a vector is scalar", "abs(A)", CLASS_VARIABLE},
    {"a matrix is at least class 3", "(1,2;3,4)", CLASS_MATRIX},
    {"a function name", "f", CLASS_FUNCTION},
    {"an application has its argument's class", "f(c)", CLASS_CONSTANT},
    {"a range is an operator", "x...2", CLASS_OPERATOR},
    {"an undeclared name counts as operator", "q", CLASS_OPERATOR},
    {"a relation takes the largest class", "x=A", CLASS_MATRIX},
    {"a power takes the larger class", "c^x", CLASS_VARIABLE},
    {"a subscript takes the larger class", "A_x", CLASS_MATRIX},
};

TEST_F(ValueClasses, ClassOfEachKindOfExpression) {
    DeclareNames();
    test::ScriptedAnswers answers;
    // The answer is scripted before `q=1` is added, since the undeclared q can bring up the
    // declaration dialog. Stopping it leaves q undeclared, which the `q` row of the table relies
    // on.
    answers.expect("RunDeclareNormalDialog", DECLARE_STOP);
    RebuildKnowledge(root());
    AddStatement("q=1");
    RebuildKnowledge(root());
    for (const ClassCase& c : CLASS_CASES) {
        SCOPED_TRACE(c.name);
        test::ObjPtr e = test::ReadOwned(c.text);
        EXPECT_EQ(GetClass(e.get()), c.cls) << c.text;
    }
}

struct ConstancyCase {
    const char* name;
    std::vector<const char*> working;
    bool independenceRow;
    bool constant;
};

// Constancy has to be shown, so with nothing known the answer is false. Definitions are followed:
// `y=2*c` leads to a number and a constant, hence true, while `y=2*x` leads back to x, hence
// false.
const ConstancyCase CONSTANCY_CASES[] = {
    {"nothing is known about y", {}, false, false},
    {"the differential of y is zero", {"d*y=0"}, false, true},
    {"x and y are listed as independent", {}, true, true},
    {"y is defined by a constant", {"y=2*c"}, false, true},
    {"y is defined through x", {"y=2*x"}, false, false},
    {"the cycle y=z, z=y ends", {"y=z", "z=y"}, false, false},
};

TEST_F(ValueClasses, ConstancyOfAVariable) {
    for (const ConstancyCase& c : CONSTANCY_CASES) {
        SCOPED_TRACE(c.name);
        FreshNotebookWith(c.working);
        // The row must be in place before ConstantWrt, which rebuilds the knowledge and then asks.
        if (c.independenceRow) {
            AppendRow(NewIndependenceRow(test::ReadExpr("(x,y)"), 1), root());
        }
        EXPECT_EQ(ConstantWrt("y", "x"), c.constant);
    }
}

// Asks twice with a full rebuild in between, so an answer that depended on something left behind
// by the first question would show up.
TEST_F(ValueClasses, AConstantDefinitionAnswersTheSameTwice) {
    DeclareNames();
    AddWorking("x=2");
    EXPECT_TRUE(ConstantWrt("x", "t"));
    EXPECT_TRUE(ConstantWrt("x", "t"));
}

// Neither definition mentions z, yet the answer is false: following x to y and back to x must
// stop, and coming round to the start does not count as proof of constancy.
TEST_F(ValueClasses, ACycleOfDefinitionsEndsNotConstant) {
    DeclareNames();
    AddWorking("x=y");
    AddWorking("y=x");
    EXPECT_FALSE(ConstantWrt("x", "z"));
}

struct LinearCase {
    const char* name;
    const char* text;
    bool linear;
};

// Linear means of degree at most one, so expressions free of x pass too: `x^0` and `y` are linear.
// The degree counts, not the notation: `x^1` passes, while `x*x` fails just as `x^2` does.
constexpr LinearCase LINEAR_CASES[] = {
    {"a linear sum", "3*x+2", true},
    {"a square", "x^2", false},
    {"a quotient by a constant", "x/2", true},
    {"a quotient by x", "2/x", false},
    {"a first power", "x^1", true},
    {"a product of two x", "x*x", false},
    {"a power of zero", "x^0", true},
    {"another variable", "y", true},
};

TEST_F(ValueClasses, LinearityInAVariable) {
    DeclareNames();
    // The `y` row needs this: without it nothing would tell that y does not vary with x.
    AppendRow(NewIndependenceRow(test::ReadExpr("(x,y)"), 1), root());
    RebuildKnowledge(root());
    test::ObjPtr x = test::ReadOwned("x");
    for (const LinearCase& c : LINEAR_CASES) {
        SCOPED_TRACE(c.name);
        test::ObjPtr e = test::ReadOwned(c.text);
        EXPECT_EQ(IsLinearIn(e.get(), x.get()), c.linear) << c.text;
    }
}

TEST_F(ValueClasses, LinearityRefusesAnUndeclaredName) {
    DeclareNames();
    RebuildKnowledge(root());
    test::ObjPtr x = test::ReadOwned("x");
    // w is not among the declared names. The question must end in an error here, not in a plain
    // true or false.
    test::ObjPtr e = test::ReadOwned("x+w");
    try {
        (void)IsLinearIn(e.get(), x.get());
        ADD_FAILURE() << "an undeclared name passed";
    } catch (const QvError& error) {
        EXPECT_EQ(error.code, UndeclNameError);
    }
}

struct CommuteCase {
    const char* name;
    const char* a;
    const char* b;
    bool commute;
};

// Expects names declared and knowledge rebuilt by the caller. The order of a pair is kept, a being
// the first factor, and the span takes tables of different lengths.
void ExpectCommutation(std::span<const CommuteCase> cases) {
    for (const CommuteCase& c : cases) {
        SCOPED_TRACE(c.name);
        test::ObjPtr a = test::ReadOwned(c.a);
        test::ObjPtr b = test::ReadOwned(c.b);
        EXPECT_EQ(ObjsCommute(a.get(), b.get()), c.commute) << c.a << " with " << c.b;
    }
}

TEST_F(ValueClasses, CommutationOfFactors) {
    DeclareNames();
    AppendRow(NewIndependenceRow(test::ReadExpr("(y,x)"), 1), root());
    RebuildKnowledge(root());
    // `x` and `DOverDx(x)` do not commute because the operator would differentiate x when it
    // stands to the left. y passes only through the independence row above.
    const CommuteCase cases[] = {
        {"scalars commute", "x", "z", true},
        {"a scalar and a matrix", "x", "A", true},
        {"two matrices not declared independent", "A", "B", false},
        {"x and d/dx", "x", "DOverDx(x)", false},
        {"y independent of x and d/dx", "y", "DOverDx(x)", true},
    };
    ExpectCommutation(cases);
}

struct SubscriptCase {
    const char* name;
    std::vector<const char*> working;
    const char* text;
    bool constantWrtX;
    bool linearInX;
};

// A subscripted name goes by its definition when it has one, and by its parts otherwise.
const SubscriptCase SUBSCRIPT_CASES[] = {
    {"an undefined name subscripted by a number", {}, "y_1", true, true},
    {"an undefined name of base x", {}, "x_1", false, true},
    {"a name defined by a constant", {"x_1=c"}, "x_1", true, true},
    {"a name defined through x", {"y_1=x"}, "y_1", false, true},
    {"a name defined by a square of x", {"y_1=x^2"}, "y_1", false, false},
    {"a subscript by x", {}, "y_x", false, false},
};

TEST_F(ValueClasses, SubscriptedNames) {
    for (const SubscriptCase& c : SUBSCRIPT_CASES) {
        SCOPED_TRACE(c.name);
        FreshNotebookWith(c.working);
        // Added in every round, so an undefined `y_1` is constant by its parts. A definition
        // overrides that: with `y_1=x` it is linear but not constant, and with `y_1=x^2` it is
        // neither, while `x_1=c` makes a name of base x constant.
        AppendRow(NewIndependenceRow(test::ReadExpr("(x,y)"), 1), root());
        // This must come before the linearity question, since the rebuild inside ConstantWrt is
        // what makes the new notebook's statements known.
        EXPECT_EQ(ConstantWrt(c.text, "x"), c.constantWrtX);
        test::ObjPtr e = test::ReadOwned(c.text);
        test::ObjPtr x = test::ReadOwned("x");
        EXPECT_EQ(IsLinearIn(e.get(), x.get()), c.linearInX);
    }
}

// Uses about a kilobyte of stack a frame until the depth guard fires, then answers `query`
// there, where every further guarded step is refused.
template <class Query>
bool AnswerAtTheStackLimit(const Query& query, int depth = 0) {
    // Volatile, written here and read after the recursive call, so the compiler has to keep the
    // array in each frame and cannot turn the recursion into a loop.
    std::array<volatile char, 1000> frame{};
    frame[0] = 1;
    // The depth bound ends the recursion if the guard never fires: 10,000 frames of 1000 bytes are
    // about 10 MB of stack.
    if (xStackTooDeep() || depth > 10'000) {
        return query();
    }
    const bool answer = AnswerAtTheStackLimit(query, depth + 1);
    // The second operand is true in each frame, so the result is the query's own answer.
    return answer && frame[0] == 1;
}

TEST_F(ValueClasses, ASubscriptedNameIsLinearInItself) {
    DeclareNames();
    RebuildKnowledge(root());
    test::ObjPtr e = test::ReadOwned("y_1");
    test::ObjPtr var = test::ReadOwned("y_1");
    EXPECT_TRUE(IsLinearIn(e.get(), var.get()));
}

TEST_F(ValueClasses, ASubscriptTooDeepForTheStackIsNeitherConstantNorLinear) {
    DeclareNames();
    RebuildKnowledge(root());
    // The objects are read here, at normal depth, so that only the question itself runs at the
    // stack limit.
    test::ObjPtr subscript = test::ReadOwned("c_1");
    test::ObjPtr linear = test::ReadOwned("x_1");
    test::ObjPtr x = test::ReadOwned("x");
    auto constant = [&] {
        return IsConstantWrt(subscript.get(), x.get());
    };
    auto isLinear = [&] {
        return IsLinearIn(linear.get(), x.get());
    };
    // Both hold at normal depth first. The false answers below can then come only from the lack of
    // stack, and show that a refused step yields the cautious answer.
    ASSERT_TRUE(constant());
    ASSERT_TRUE(isLinear());
    EXPECT_FALSE(AnswerAtTheStackLimit(constant));
    EXPECT_FALSE(AnswerAtTheStackLimit(isLinear));
}

// Pairs whose classes add up to two matrices or more, so the type of the first factor decides.
constexpr CommuteCase COMMUTE_BY_TYPE_CASES[] = {
    {"an application whose argument is independent", "f(y)", "DOverDx(x)", true},
    {"an application of x", "f(x)", "DOverDx(x)", false},
    {"an application with an independent subscript", "f_y(y)", "DOverDx(x)", true},
    {"an application subscripted by x", "f_x(y)", "DOverDx(x)", false},
    {"a subscript of independent parts", "y_y", "DOverDx(x)", true},
    {"a subscript by x", "y_x", "DOverDx(x)", false},
    {"a subscript of base x", "x_y", "DOverDx(x)", false},
    {"a subscripted matrix and its own base", "A_x", "A", false},
    {"a matrix of numbers and d/dx", "(1,2;3,4)", "DOverDx(x)", true},
    {"a matrix holding x and d/dx", "(x,2;3,4)", "DOverDx(x)", false},
    {"two matrices", "(1,2;3,4)", "(5,6;7,8)", false},
    {"two derivative operators", "DOverDx(x)", "DOverDx(y)", true},
    {"a derivative operator not in a variable", "DOverDx(2)", "DOverDx(y)", false},
    {"d/dx and a sum over a constant index", "DOverDx(x)", "Summation(k):(1):(n)", true},
    {"d/dx and a sum over x", "DOverDx(x)", "Summation(x):(1):(n)", false},
    {"d/dx and an independent variable", "DOverDx(x)", "y", true},
    {"d/dx and a matrix", "DOverDx(x)", "A", false},
    {"a sum over a constant index and d/dx", "Summation(k):(1):(n)", "DOverDx(x)", true},
    {"a sum over x and d/dx", "Summation(x):(1):(n)", "DOverDx(x)", false},
    {"a sum whose index is no variable", "Summation(2):(1):(n)", "DOverDx(x)", false},
    {"a sum and a sum over another index", "Summation(k):(1):(n)", "Summation(x):(1):(n)", true},
    {"a sum and a variable it is not independent of", "Summation(k):(1):(n)", "x", false},
    {"a piecewise value of independent parts", "Conditional((y,c;1,2))", "DOverDx(x)", true},
    {"a piecewise value holding x", "Conditional((x,c;1,2))", "DOverDx(x)", false},
    {"a product of independent factors", "y*c", "DOverDx(x)", true},
    {"a product of matrices", "A*B", "DOverDx(x)", false},
    {"a number leaf and a function", "2", "f", false},
};

TEST_F(ValueClasses, CommutationByTheTypeOfTheFirstFactor) {
    DeclareNames();
    // k and n serve as index and bound of the sums. With k constant, a sum over k commutes with
    // d/dx, whereas a sum over x does not.
    DeclareVar("k", CLASS_CONSTANT, root());
    DeclareVar("n", CLASS_CONSTANT, root());
    AppendRow(NewIndependenceRow(test::ReadExpr("(y,x)"), 1), root());
    RebuildKnowledge(root());
    ExpectCommutation(COMMUTE_BY_TYPE_CASES);
}

} // namespace
} // namespace qv
