#include "numeric/compiled_eval.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <span>
#include <string>

#include <gtest/gtest.h>

#include "base/error_stack.h"
#include "math/declarations.h"
#include "math/knowledge.h"
#include "math/store.h"
#include "numeric/calc.h"
#include "support/expr_text.h"
#include "support/notebook_fixture.h"
#include "support/peak_memory.h"

namespace qv {
namespace {

using test::ObjPtr;
using test::ReadOwned;

class CompiledEvaluation : public test::SymbolsFixture {
protected:
    CompiledEvaluation() {
        DeclareVar("x", CLASS_VARIABLE, root());
        DeclareVar("y", CLASS_VARIABLE, root());
        DeclareVar("z", CLASS_VARIABLE, root());
        DeclareVar("a", CLASS_VARIABLE, root());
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

    // The interpreter's value of a point as a graph evaluates it: a scalar, or a 2- or
    // 3-vector, with every running variable bound.
    static void InterpretedPoint(std::span<const MathObj> vars, MathObj expr, int32_t dimension,
                                 const double* values, double* out) {
        for (size_t i = 0; i < vars.size(); ++i) {
            BindVarReal(vars[i], values[i]);
        }
        struct Unbind {
            std::span<const MathObj> vars;
            ~Unbind() {
                for (MathObj var : vars) {
                    UnbindVar(var);
                }
            }
        } const unbind{vars};
        if (dimension == 2) {
            const Vec2 v = CalcVector2(expr);
            out[0] = v.x;
            out[1] = v.y;
        } else if (dimension == 3) {
            const Vec3 v = CalcVector3(expr);
            out[0] = v.x;
            out[1] = v.y;
            out[2] = v.z;
        } else {
            out[0] = CalcReal(expr);
        }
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

// The bits of a point of n values, or the error it raised.
template <class F>
std::string Outcome2(F evaluate, int32_t n) {
    try {
        double out[3] = {0, 0, 0};
        evaluate(out);
        std::string text;
        for (int32_t k = 0; k < n; ++k) {
            text += std::to_string(std::bit_cast<uint64_t>(out[k])) + " ";
        }
        return text;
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
    // Runs of terms c x^k, whose powers come from one chain of squares.
    "0.3*x^13-2.5*x^6+x^31/7+1.25*x-x^2*0.1",
    "x*(3*x^2+2*x)+4*x^5+(2*x^3+1)*(x^7*1.5+x)",
    "7*x^3+x^1000*0.5+3/x+2*x^(-2)",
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

// Points over a square of the plane (or a cube), spread as PointAt spreads them, with
// every 100th point whole or far out in each coordinate.
void GridPointAt(int32_t i, int32_t variables, double* values) {
    values[0] = PointAt(i);
    values[1] = PointAt((i * 37 + 11) % POINTS);
    values[2] = PointAt((i * 73 + 29) % POINTS);
    for (int32_t k = variables; k < 3; ++k) {
        values[k] = 0;
    }
}

std::string PointOutcome(const double* values, int32_t dimension) {
    std::string text;
    for (int32_t k = 0; k < dimension; ++k) {
        text += std::to_string(std::bit_cast<uint64_t>(values[k])) + " ";
    }
    return text;
}

struct PointCase {
    const char* what;
    const char* text;
    int32_t variables;
    int32_t dimension;
    // Whether the whole expression is a program (else every point is interpreted).
    bool compiles;
    // Whether every point, whole coordinates included, stays in the program.
    bool staysCompiled;
};

// Curve points, surface nodes, graph bounds, piecewise definitions, relations and points
// the interpreter takes, in one, two and three running variables.
constexpr PointCase POINT_CASES[] = {
    {"a curve point", "(x,sin(x)*x^2+exp(-x/3))", 1, 2, true, true},
    {"a surface node", "(x,y,sin(x)*cos(y))", 2, 3, true, true},
    {"a space curve", "(cos(x),sin(x),x/4)", 1, 3, true, true},
    {"a row vector", "(x*y,x-y)", 2, 2, true, true},
    {"a column vector", "(x;y^3;z*x+1)", 3, 3, true, true},
    {"graph bounds", "(x*left+right,y-top*bottom)", 2, 2, true, true},
    {"a piecewise point", "(x,Conditional((x^2,x<0;sqrt(x),x>=0))+1)", 1, 2, true, true},
    {"a piecewise scalar", "Conditional((x,x<y;y,x>y;0,1))*2", 2, 1, true, true},
    {"an undefined condition", "Conditional((1,sqrt(x)<=1;2,y>(x-x)^(-1)))+Conditional((x,x>3))", 2,
     1, true, false},
    {"a relation as a value", "(x<=y)+(x>y)*2", 2, 1, true, true},
    // Whole values are integers to the interpreter: exact quotients and powers, a zero
    // without sign (1/(-0) is +infinity there), products leaving 32 bits.
    {"integer arithmetic", "(exp(1/(-x))+x^3*y^2+x/y,1/(x*(0-1))+y^(-2)+x*y*100000000/7)", 2, 2,
     true, true},
    {"integers meeting away from whole points", "(x,1/((x<y)*(0-1)))", 2, 2, true, true},
    {"a complex intermediate", "(x,sqrt(x)+ln(y))", 2, 2, true, false},
    {"an interpreted expression", "(x,x!+mod(x,2))", 1, 2, false, false},
    {"a scalar where a vector is wanted", "x+y", 2, 2, false, false},
};

TEST_F(CompiledEvaluation, GivesTheInterpretersPointsBitForBit) {
    const ObjPtr names[] = {ReadOwned("x"), ReadOwned("y"), ReadOwned("z")};
    MathObj vars[] = {names[0].get(), names[1].get(), names[2].get()};
    for (MathObj var : vars) {
        BindNumberOrName(var);
        ASSERT_TRUE(IsVarObj(var));
    }
    for (const PointCase& c : POINT_CASES) {
        SCOPED_TRACE(c.what);
        const ObjPtr expr = ReadOwned(c.text);
        const std::span<const MathObj> running(vars, static_cast<size_t>(c.variables));
        const std::unique_ptr<CompiledExpr> sampler =
            CompiledExpr::ForSampling(expr.get(), running, c.dimension);
        ASSERT_NE(sampler, nullptr);
        EXPECT_EQ(sampler->compiled(), c.compiles);
        EXPECT_EQ(sampler->dimension(), c.dimension);
        int32_t differing = 0;
        int64_t wholePoints = 0;
        for (int32_t i = 0; i < POINTS && differing <= 5; ++i) {
            double values[3];
            GridPointAt(i, c.variables, values);
            const std::string ours =
                Outcome2([&](double* out) { sampler->evaluate(values, out); }, c.dimension);
            const std::string theirs = Outcome2(
                [&](double* out) {
                    InterpretedPoint(running, expr.get(), c.dimension, values, out);
                },
                c.dimension);
            wholePoints += std::any_of(values, values + c.variables,
                                       [](double v) { return v == std::floor(v); })
                               ? 1
                               : 0;
            if (ours != theirs) {
                ++differing;
                ADD_FAILURE() << "at " << values[0] << ", " << values[1] << ", " << values[2]
                              << ": " << ours << " vs " << theirs;
            }
        }
        EXPECT_GT(wholePoints, 0);
        if (c.staysCompiled) {
            EXPECT_EQ(sampler->interpretedPoints(), 0);
        } else {
            EXPECT_GT(sampler->interpretedPoints(), wholePoints);
        }
    }
}

// A family member, an animation value or a definition free of the running variables is
// evaluated when the program is made; a program made again takes the new value.
TEST_F(CompiledEvaluation, FoldsValuesFixedForOneDrawing) {
    const ObjPtr x = ReadOwned("x");
    const ObjPtr a = ReadOwned("a");
    BindNumberOrName(x.get());
    BindNumberOrName(a.get());
    MathObj vars[] = {x.get()};
    const ObjPtr expr = ReadOwned("(x,a*sin(x)+a^2/x)");
    for (const double member : {-1.5, 0.25, 2.0, 3.75}) {
        SCOPED_TRACE(member);
        BindVarReal(a.get(), member);
        const std::unique_ptr<CompiledExpr> sampler =
            CompiledExpr::ForSampling(expr.get(), vars, 2);
        ASSERT_NE(sampler, nullptr);
        ASSERT_TRUE(sampler->compiled());
        int32_t differing = 0;
        for (int32_t i = 0; i < POINTS && differing <= 5; ++i) {
            double values[3];
            GridPointAt(i, 1, values);
            double ours[2];
            double theirs[2];
            sampler->evaluate(values, ours);
            InterpretedPoint(vars, expr.get(), 2, values, theirs);
            if (PointOutcome(ours, 2) != PointOutcome(theirs, 2)) {
                ++differing;
                ADD_FAILURE() << "at " << values[0];
            }
        }
        // No point went to the interpreter: the member is not evaluated there.
        EXPECT_EQ(sampler->interpretedPoints(), 0);
        UnbindVar(a.get());
    }
}

TEST_F(CompiledEvaluation, MakesNoHeapBlockPerPoint) {
    if (!test::CanWatchPeakMemory()) {
        GTEST_SKIP() << "blocks are counted through the address sanitizer";
    }
    const ObjPtr x = ReadOwned("x");
    const ObjPtr y = ReadOwned("y");
    BindNumberOrName(x.get());
    BindNumberOrName(y.get());
    MathObj vars[] = {x.get(), y.get()};
    const ObjPtr expr =
        ReadOwned("(x,y,sin(x)*cos(y)+Conditional((x^2,x<y;abs(y)^0.5,1))+J(x)/(1+y^2))");
    const std::unique_ptr<CompiledExpr> sampler = CompiledExpr::ForSampling(expr.get(), vars, 3);
    ASSERT_NE(sampler, nullptr);
    ASSERT_TRUE(sampler->compiled());
    double total = 0;
    const int64_t blocks = test::AllocationsOf([&] {
        for (int32_t i = 0; i < POINTS; ++i) {
            // Never a whole number: those points go to the interpreter.
            const double values[3] = {0.0123 + i * 1e-3, -4.98713 + i * 7.3e-4, 0};
            double out[3];
            sampler->evaluate(values, out);
            total += out[2];
        }
    });
    EXPECT_EQ(blocks, 0);
    EXPECT_EQ(sampler->interpretedPoints(), 0);
    EXPECT_TRUE(std::isfinite(total));
}

// A surface over -5:5 in 10 steps each way has whole coordinates at every node: the nodes
// stay in the program (none handed to the interpreter) and keep the interpreter's values.
TEST_F(CompiledEvaluation, KeepsWholeGridNodesInTheProgram) {
    const ObjPtr x = ReadOwned("x");
    const ObjPtr y = ReadOwned("y");
    BindNumberOrName(x.get());
    BindNumberOrName(y.get());
    MathObj vars[] = {x.get(), y.get()};
    const ObjPtr expr = ReadOwned("(x,y,sin(x)*cos(y))");
    const std::unique_ptr<CompiledExpr> sampler = CompiledExpr::ForSampling(expr.get(), vars, 3);
    ASSERT_NE(sampler, nullptr);
    ASSERT_TRUE(sampler->compiled());
    constexpr int32_t SIDE = 11;
    for (int32_t i = 0; i < SIDE * SIDE; ++i) {
        const double values[3] = {LOW + i % SIDE, LOW + i / SIDE, 0};
        double ours[3];
        double theirs[3];
        sampler->evaluate(values, ours);
        InterpretedPoint(vars, expr.get(), 3, values, theirs);
        EXPECT_EQ(PointOutcome(ours, 3), PointOutcome(theirs, 3)) << values[0] << ", " << values[1];
    }
    EXPECT_EQ(sampler->interpretedPoints(), 0);
}

// A polynomial is one operation per point after its constant, not three per term; the
// bit-for-bit test above holds its values to the interpreter's.
TEST_F(CompiledEvaluation, RunsAPolynomialAsOneOperation) {
    const ObjPtr x = ReadOwned("x");
    BindNumberOrName(x.get());
    const ObjPtr expr = ReadOwned(EXPRESSIONS[1]);
    const std::unique_ptr<CompiledExpr> program = CompiledExpr::Compile(expr.get(), x.get());
    ASSERT_NE(program, nullptr);
    EXPECT_LE(program->operations(), 2U);
    EXPECT_EQ(program->at(-1.5), Interpreted(x.get(), expr.get(), -1.5));
    EXPECT_EQ(program->at(2),
              1 + 2 * 2 + 3 * 4 + 4 * 8 + 5 * 16 + 6 * 32 + 7 * 64 + 8 * 128 + 9 * 256);
    EXPECT_EQ(program->interpretedPoints(), 0);
}

// A piecewise value ends in a jump target: the operation after it must not be folded
// into the last row's undefined value.
TEST_F(CompiledEvaluation, KeepsOperationsAfterAPiecewiseValueApart) {
    const ObjPtr x = ReadOwned("x");
    BindNumberOrName(x.get());
    const ObjPtr expr = ReadOwned("1/Conditional((x,x<0;2*x,x>0))+3");
    const std::unique_ptr<CompiledExpr> program = CompiledExpr::Compile(expr.get(), x.get());
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(program->at(-0.5), 1 / -0.5 + 3);
    EXPECT_EQ(program->at(0.25), 1 / 0.5 + 3);
    EXPECT_EQ(program->interpretedPoints(), 0);
}

} // namespace
} // namespace qv
