#include "numeric/compiled_eval.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "app/error_stack.h"
#include "math/declarations.h"
#include "math/knowledge.h"
#include "math/store.h"
#include "numeric/calc.h"
#include "support/expr_text.h"
#include "support/notebook_fixture.h"

namespace qv {
namespace {

using test::ObjPtr;
using test::ReadOwned;

class CompiledEvaluation : public test::SymbolsFixture {
protected:
    CompiledEvaluation() {
        DeclareVar("x", CLASS_VARIABLE, root());
        DeclareVar("y", CLASS_VARIABLE, root());
        RebuildKnowledge(root());
    }

    static double Interpreted(MathObj var, MathObj expr, double x) {
        BindVarReal(var, x);
        struct Unbind {
            MathObj var;
            ~Unbind() { UnbindVar(var); }
        } const unbind{var};
        return CalcReal(expr);
    }
};

// The bits of a value, or the error it raised.
template <class F>
std::string Outcome(F evaluate) {
    try {
        return std::to_string(std::bit_cast<uint64_t>(evaluate()));
    } catch (const QvError& e) {
        xClearFatalErrorFlag();
        return "E" + std::to_string(e.code);
    }
}

constexpr int32_t POINTS = 10'000;
constexpr double LOW = -5;
constexpr double HIGH = 5;

// The benchmark's expressions and a few that leave real arithmetic at some points.
constexpr const char* EXPRESSIONS[] = {
    "sin(x)*x^2+exp(-x/3)",
    "1+2*x+3*x^2+4*x^3+5*x^4+6*x^5+7*x^6+8*x^7+9*x^8",
    "sqrt(x^2+1)/(1+abs(x))",
    "ln(x)+sqrt(x)",
    "x^x+x^(1/3)",
    "arcsin(x/4)*cosh(x)/(x-1)",
    "J(x)+x^(-3)+2^x",
    "exp(x)+exp(-x)*cosh(x)+tan(x)",
    "x^2+x^7+x^(-2)",
    "cos(x)-abs(x)^3+sin(x^2)",
    "floor(x)^3+round(x)*x+Ai(x)-x^0.5+\xED(x)",
    "(x-x)^(-2)+(x*0)^(-1)/(x-x)+x^0",
};

// Every 100th point is whole or half and every 100th (another) is far out, where
// functions overflow or underflow; the rest spread over the range.
double PointAt(int32_t i) {
    const int32_t hundred = i / 100;
    if (i % 100 == 0) {
        return hundred * 0.5 - 25;
    }
    if (i % 100 == 50) {
        const double sign = hundred % 2 == 0 ? 1 : -1;
        return sign * std::pow(10.0, hundred * 0.06 - 3) * 1.0001;
    }
    return LOW + (HIGH - LOW) * i / (POINTS - 1);
}

TEST_F(CompiledEvaluation, GivesTheInterpretersValuesBitForBit) {
    const ObjPtr var = ReadOwned("x");
    ASSERT_TRUE(IsVarObj(var.get()));
    for (const char* text : EXPRESSIONS) {
        SCOPED_TRACE(text);
        const ObjPtr expr = ReadOwned(text);
        const std::unique_ptr<CompiledExpr> program = CompiledExpr::Compile(expr.get(), var.get());
        ASSERT_NE(program, nullptr);
        int32_t differing = 0;
        for (int32_t i = 0; i < POINTS; ++i) {
            // Every 100th point is whole or half, the rest spread over the range.
            const double x = PointAt(i);
            const double compiled = program->at(x);
            const double interpreted = Interpreted(var.get(), expr.get(), x);
            if (std::bit_cast<uint64_t>(compiled) != std::bit_cast<uint64_t>(interpreted)) {
                ++differing;
                ADD_FAILURE() << "at " << x << ": " << compiled << " vs " << interpreted;
            }
            if (differing > 5) {
                break;
            }
        }
    }
}

TEST_F(CompiledEvaluation, RealPointsStayInTheProgram) {
    const ObjPtr var = ReadOwned("x");
    ASSERT_TRUE(IsVarObj(var.get()));
    const ObjPtr expr = ReadOwned(EXPRESSIONS[0]);
    const std::unique_ptr<CompiledExpr> program = CompiledExpr::Compile(expr.get(), var.get());
    ASSERT_NE(program, nullptr);
    for (int32_t i = 0; i < POINTS; ++i) {
        (void)program->at(0.2503 + i * 1e-3);
    }
    EXPECT_EQ(program->interpretedPoints(), 0);
    // A negative square root is complex: that point goes to the interpreter.
    const ObjPtr root = ReadOwned("sqrt(x)");
    const std::unique_ptr<CompiledExpr> rootProgram = CompiledExpr::Compile(root.get(), var.get());
    ASSERT_NE(rootProgram, nullptr);
    EXPECT_EQ(rootProgram->at(2.25), 1.5);
    EXPECT_EQ(rootProgram->interpretedPoints(), 0);
    (void)rootProgram->at(-2.25);
    EXPECT_EQ(rootProgram->interpretedPoints(), 1);
}

TEST_F(CompiledEvaluation, LeavesWhatItCannotRepeatToTheInterpreter) {
    const ObjPtr var = ReadOwned("x");
    ASSERT_TRUE(IsVarObj(var.get()));
    for (const char* text : {"Integral(x*d*y):(0):(1)+x", "x!", "mod(x,2)", "x+y", "x+i"}) {
        SCOPED_TRACE(text);
        const ObjPtr expr = ReadOwned(text);
        EXPECT_EQ(CompiledExpr::Compile(expr.get(), var.get()), nullptr);
        // Sampling still evaluates it, point by point through the interpreter.
        const std::unique_ptr<CompiledExpr> sampler =
            CompiledExpr::ForSampling(expr.get(), var.get());
        ASSERT_NE(sampler, nullptr);
        EXPECT_FALSE(sampler->compiled());
        for (const double x : {-1.5, 2.25, 3.0}) {
            EXPECT_EQ(Outcome([&] { return sampler->at(x); }),
                      Outcome([&] { return Interpreted(var.get(), expr.get(), x); }))
                << x;
        }
        EXPECT_EQ(sampler->interpretedPoints(), 3);
    }
}

} // namespace
} // namespace qv
