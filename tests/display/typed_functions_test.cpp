// Function applications typed into statements bind as the operand of the operator before
// them, whether the function is declared before it is typed (the key on the name makes the
// application) or after (the knowledge rebuild turns the typed product into one); the
// notebook written and read back holds the same trees. Each row is checked by its value.

#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/command_codes.h"
#include "base/seam.h"
#include "base/string_resources.h"
#include "dispatch/dispatch.h"
#include "math/declarations.h"
#include "math/knowledge.h"
#include "math/statement.h"
#include "math/store.h"
#include "math/symbol_codes.h"
#include "math/symbol_naming.h"
#include "math/theory.h"
#include "math/types.h"
#include "notebook/notebook.h"
#include "notebook/selection.h"
#include "numeric/calc.h"
#include "support/compiled_texts.h"
#include "support/expr_text.h"
#include "support/key_session.h"
#include "support/math_dump.h"
#include "support/notebook_files.h"
#include "support/notebook_fixture.h"

namespace qv {
namespace {

struct TypedFunctionCase {
    const char* name;
    const char* keys;
    double (*value)(double x);
};

const TypedFunctionCase TYPED_FUNCTION_CASES[] = {
    {"reciprocal", "1/sin(x)",
     [](double x) {
         return 1 / std::sin(x);
     }},
    {"square_times_a_number", "2*cos(x)^2",
     [](double x) {
         return 2 * std::cos(x) * std::cos(x);
     }},
    {"subtracted", "3-ln(x)",
     [](double x) {
         return 3 - std::log(x);
     }},
    {"squared", "sin(x)^2",
     [](double x) {
         return std::sin(x) * std::sin(x);
     }},
    {"squared_in_a_denominator", "1/sin(x)^2",
     [](double x) {
         return 1 / (std::sin(x) * std::sin(x));
     }},
    {"exponent", "2^sin(x)",
     [](double x) {
         return std::pow(2, std::sin(x));
     }},
    {"factorial_of_a_bracketed_sum", "sin(x+1)!",
     [](double x) {
         return std::tgamma(std::sin(x + 1) + 1);
     }},
    {"square_over_a_number", "ln(x)^2/2",
     [](double x) {
         return std::log(x) * std::log(x) / 2;
     }},
    {"two_functions_multiplied", "cos(x)*sin(x)",
     [](double x) {
         return std::cos(x) * std::sin(x);
     }},
    {"negated_cube", "-sin(x)^3",
     [](double x) {
         return -std::pow(std::sin(x), 3);
     }},
    {"bracketed_reciprocal", "1/(sin(x))",
     [](double x) {
         return 1 / std::sin(x);
     }},
    {"function_of_a_function_squared", "ln(cos(x)^2+1)",
     [](double x) {
         return std::log(std::cos(x) * std::cos(x) + 1);
     }},
    {"halved", "sin(x)/2",
     [](double x) {
         return std::sin(x) / 2;
     }},
    // Without brackets the function takes the power: sin x^2 is sin(x^2).
    {"unbracketed_power", "sin x^2",
     [](double x) {
         return std::sin(x * x);
     }},
};

class TypedFunctionTest : public test::NotebookFixture,
                          public ::testing::WithParamInterface<TypedFunctionCase> {
protected:
    // The notebook file carries texts of the interface (its version among them).
    ScopedSeam<StringProvider> texts{test::compiledStrings()};
    // Names the rebuild meets undeclared stay names.
    test::DeclineDeclarations noDeclarations;

    static void DeclareFunctions(MathObj root) {
        for (const int32_t code : {SIN_CODE, COS_CODE, LN_CODE}) {
            DeclareSpecialSymbol(root, code);
        }
    }

    // Types the keys as a new statement after the last row.
    static void TypeStatement(std::string_view keys) {
        UnselectAll();
        test::TypeKeys(keys);
        UnselectAll();
    }

    // The expressions of the statements of the root, in order.
    static std::vector<MathObj> Statements(MathObj root) {
        std::vector<MathObj> found;
        for (int32_t i = FirstProp(root); i < SubObjCount(root); ++i) {
            MathObj row = GetSubObj(root, i);
            if (row != nullptr && ObjType(row) == OBJ_STATEMENT && SubObjCount(row) > 0) {
                found.push_back(GetSubObj(row, 0));
            }
        }
        return found;
    }

    // The expression agrees with the intended function at seeded random points.
    static void ExpectValues(MathObj expr, const TypedFunctionCase& c) {
        const test::ObjPtr x = test::ReadOwned("x");
        ForEachObj(x.get(), BindNumberOrName);
        std::mt19937 random(9);
        std::uniform_real_distribution<double> points(0.2, 2.9);
        BeginCalc(true);
        for (int32_t k = 0; k < 5; ++k) {
            const double x0 = points(random);
            const double expected = c.value(x0);
            EXPECT_NEAR(CalcAtReal(x.get(), expr, x0), expected, 1e-12 * (1 + std::fabs(expected)))
                << c.keys << " at " << x0 << ": " << test::WriteExpr(expr);
        }
        EndCalc();
    }
};

TEST_P(TypedFunctionTest, BindsAsTheOperandOfTheOperatorBefore) {
    const TypedFunctionCase& c = GetParam();
    DeclareVar("x", CLASS_VARIABLE, root());
    RebuildKnowledge(root());
    // Typed while the functions are still undeclared: a product of the name and a bracket.
    TypeStatement(c.keys);
    RebuildKnowledge(root());
    DeclareFunctions(root());
    RebuildKnowledge(root());
    // Typed with the functions declared: the key on the name makes the application.
    TypeStatement(c.keys);
    RebuildKnowledge(root());

    const std::vector<MathObj> typed = Statements(root());
    ASSERT_EQ(typed.size(), 2U);
    const std::string declaredLater = test::DumpObj(typed[0]);
    const std::string declaredFirst = test::DumpObj(typed[1]);
    EXPECT_EQ(declaredLater, declaredFirst);
    ExpectValues(typed[0], c);
    ExpectValues(typed[1], c);

    // Written and read back: the same trees.
    const std::string text = test::WriteNotebookText(*notebook);
    const std::unique_ptr<Notebook> reread = test::ReadNotebookText(text);
    RebuildKnowledge(reread->root);
    const std::vector<MathObj> read = Statements(reread->root);
    ASSERT_EQ(read.size(), 2U) << text;
    EXPECT_EQ(test::DumpObj(read[0]), declaredLater) << text;
    EXPECT_EQ(test::DumpObj(read[1]), declaredFirst) << text;
    ExpectValues(read[0], c);
    EXPECT_EQ(test::WriteNotebookText(*reread), text);
    notebook->makeCurrent();
}

// A function typed in brackets stays the function as a whole, and is written in them.
TEST_F(TypedFunctionTest, ABracketedFunctionIsAppliedWhole) {
    DeclareVar("x", CLASS_VARIABLE, root());
    RebuildKnowledge(root());
    TypeStatement("(1/sin)(x)");
    RebuildKnowledge(root());
    DeclareFunctions(root());
    RebuildKnowledge(root());
    TypeStatement("(1/sin)(x)");
    RebuildKnowledge(root());
    const std::vector<MathObj> typed = Statements(root());
    ASSERT_EQ(typed.size(), 2U);
    for (MathObj expr : typed) {
        EXPECT_EQ(test::DumpObj(expr), "(; (/ (i 1) (v sin)) (v x))");
    }
    const std::string text = test::WriteNotebookText(*notebook);
    const std::unique_ptr<Notebook> reread = test::ReadNotebookText(text);
    RebuildKnowledge(reread->root);
    for (MathObj expr : Statements(reread->root)) {
        EXPECT_EQ(test::DumpObj(expr), "(; (/ (i 1) (v sin)) (v x))") << text;
    }
    notebook->makeCurrent();
}

// Typing over a declaration of a function renames it; the rebuild after the key makes the
// typed product of that name an application. Undo gives back the product with its bracket,
// and Redo the application.
TEST_F(TypedFunctionTest, UndoOfTheKeyGivesBackTheTypedProduct) {
    MathObj decl = DeclareVar("f", CLASS_FUNCTION, root());
    DeclareVar("x", CLASS_VARIABLE, root());
    MathObj base = NewUnaryObj(OBJ_PAREN, NewNameObj("x"));
    MathObj product =
        NewProduct3Obj(NewIntObj(3), NewNameObj("h"), NewPowerObj(base, NewIntObj(2)));
    MathObj row = NewStatementObj(product);
    AppendRow(row, root());
    RebuildKnowledge(root());
    const std::string before = test::DumpRows();
    ASSERT_EQ(test::DumpObj(Expr(row)), R"((* (i 3) (' "h") (^ (( (v x)) (i 2))))");
    UnselectAll();
    SelectObj(GetSubObj(decl, 0), SEL_WHOLE);
    test::TypeKeys("h");
    RebuildKnowledge(root());
    ASSERT_EQ(test::DumpObj(Expr(row)), "(* (i 3) (^ (; (v h) (v x)) (i 2)))");
    const std::string after = test::DumpRows();
    DoCommand(CMD_UNDO);
    EXPECT_EQ(test::DumpRows(), before);
    DoCommand(CMD_UNDO);
    EXPECT_EQ(test::DumpRows(), after);
    DoCommand(CMD_UNDO);
    EXPECT_EQ(test::DumpRows(), before);
}

INSTANTIATE_TEST_SUITE_P(Keys, TypedFunctionTest, ::testing::ValuesIn(TYPED_FUNCTION_CASES),
                         [](const auto& param) { return std::string(param.param.name); });

} // namespace
} // namespace qv
