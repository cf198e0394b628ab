// Interrupts engine computations at every abort poll in turn and checks that each gives back
// every handle it took and leaves its source as it was.

#include <functional>
#include <optional>
#include <random>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "base/error_codes.h"
#include "base/error_stack.h"
#include "base/seam.h"
#include "commands/manip_commands.h"
#include "math/declarations.h"
#include "math/document_selection.h"
#include "math/knowledge.h"
#include "math/manip_driver.h"
#include "math/manip_fixture.h"
#include "math/matrix.h"
#include "math/simplify.h"
#include "math/steps.h"
#include "math/store.h"
#include "notebook/undo.h"
#include "numeric/calc.h"
#include "numeric/calc_functions.h"
#include "numeric/evaluate.h"
#include "support/escape_held.h"
#include "support/expr_text.h"
#include "support/math_dump.h"
#include "support/thrown_code.h"
#include "x11/process_services.h"

namespace qv {
namespace {

using test::DumpObj;
using test::ObjPtr;
using test::ReadOwned;

// The sweep gives up on an input after this many interrupted runs.
constexpr int32_t MAX_POLLS = 4000;

// DRIVER runs a command on a statement through the driver: its step kind names the command.
// DRIVER_TWO_ROWS runs the driver on the source row and a second row of the same text.
enum class Operation {
    SIMPLIFY,
    CALCULATE,
    COPY,
    DRIVER,
    DRIVER_TWO_ROWS,
    DETERMINANT,
    INVERSE,
    ROW_REDUCE
};

struct SweepCase {
    const char* name = "";
    Operation operation = Operation::SIMPLIFY;
    const char* input = "";
    int32_t command = STEP_SIMPLIFY;
};

constexpr SweepCase SWEEP_CASES[] = {
    {"like terms and powers", Operation::SIMPLIFY, "x+2*x+3*y+x*y*x+y^2*y+1/2+1/3-x*(y*x)"},
    {"quotients and roots", Operation::SIMPLIFY, "(x^2*y)^3/(x*y)^2+sqrt(72)*sqrt(2)+2^(-3/2)"},
    {"functions and negative bases", Operation::SIMPLIFY, "sin(pi/2)+abs(-3)+(-4)^x+5!-(-x)^2"},
    {"matrices", Operation::SIMPLIFY, "(1,2;3,4)*(x,y;z,1)+(x,x;y,y)"},
    {"powers of roots", Operation::SIMPLIFY,
     "root(x^3):(3)^(2/3)+sqrt(x)^5+root(-8):(4)^3+(x^(1/2))^(4/3)+(-8)^(1/3)+0^x+8^(2/3)"},
    {"derivatives", Operation::SIMPLIFY,
     "DOverDx(x)*(x^3*sin(x)+2^x+x^x+ln(x)/x+sqrt(x)+abs(x)+x^y)"},
    {"bars, conditions and integrals", Operation::SIMPLIFY,
     "EvaluateAt(x^2+y):(x=1):(x=2)+Conditional(1,(x<0);2,(x>=0))+d*Integral(sin(x)*d*x)"},
    {"mended coefficients", Operation::SIMPLIFY,
     "abs(x*y)+abs(-3/4)+(x/y)/(z/x)+x/(-3)+(2/3)*(-4/5)+(y^(3/2))^(-1)+sqrt(-2/sin(-2/3))"},
    {"functions of functions", Operation::SIMPLIFY,
     "(x+1)^2*(x+1)^(-3)+e^(i*pi)+ln(e^2)+sin(arcsin(x))+exp(710)+(-1)^sqrt(2)+(x*(-2/3))^cos(1/"
     "2)"},
    {"sums and factorials", Operation::SIMPLIFY,
     "Summation(k^2):(k):(1):(5)+5!/3!+x_1+(2*x+3*y)*(x-y)"},
    {"matrix arithmetic", Operation::CALCULATE,
     "(1,2;3,4)*(2,3/4;-3,2^0.5)+(1/3,0;0,5!)^2-(0.5,1;1,0.5)/4"},
    {"integrals", Operation::SIMPLIFY,
     "d*Integral((3*x+1)^2*d*x)+Integral(x*e^x*d*x)+Integral(1/(x^2+1)*d*x)+Integral(abs(x)*d*x)"},
    {"quotients that cancel", Operation::SIMPLIFY,
     "(x^2-1)/(x-1)+(x*y)/(y*x^2)+(z+y)/(z+y)+1/(1/x)+(2*x)^3/(4*x)+x^(-2)*x^3*y^0"},
    {"limits, sums and products", Operation::SIMPLIFY,
     "Limit(x):(0):(sin(x)/x)+Summation(k):(1):(4):(k^2)+PiProduct(k):(1):(4):(k)"},
    {"numeric functions", Operation::CALCULATE,
     "(2+3*4)^2/7+sqrt(16)+root(27):(3)+abs(-5)+3!+10/4"},
    {"operators in products", Operation::SIMPLIFY,
     "DOverDx(x)*(x^2*y+z*x)+POverPx(y)*(x*y^2)+Derivative(x)*x^3+DOverDx(x)*(x*DOverDx(x))"},
    {"relations and quotients under operators", Operation::SIMPLIFY,
     "x+1<2*x+(x-y)^2*(y-x)^3+DOverDx(x)*(x/(x+1)+e^(2*x)*sin(x)^2+arctan(x))"},
    {"the class of an evaluation bar", Operation::SIMPLIFY,
     "DOverDx(x)*(EvaluateAt(((z^y)*(?/x^*))):(x=2/3))"},
    {"conjugates and subscripts", Operation::SIMPLIFY,
     "(x*y+(1,2;3,4))^*+(1,2;3,4)_(1,2)+(x+i*y)^*+f(x)^*"},
    {"a numeric value", Operation::CALCULATE, "(2+3)*4-2^3+5!"},
    {"a matrix", Operation::CALCULATE, "(1,2;3,4)^2+(1,0;0,1)*abs(-2)"},
    {"a copy", Operation::COPY, "(x+y)^2*sin(x)/(1,2;3,4)"},
    {"the Simplify command", Operation::DRIVER, "y=x+2*x+sqrt(8)+3/6"},
    {"the Calculate command", Operation::DRIVER, "z=2^10+sqrt(2)*3+5!/3", STEP_CALCULATE},
    {"the Row Reduce command", Operation::DRIVER, "(x,1,2;3,y,4;5,6,x)", STEP_ROW_REDUCE},
    {"the Simplify command on two rows", Operation::DRIVER_TWO_ROWS,
     "y=x+2*x+sqrt(8)+3/6+sqrt(18)*sqrt(2)"},
    {"a cofactor determinant", Operation::DETERMINANT, "(x,1,2,y;3,x,4,1;5,6,x,2;y,1,2,x)"},
    {"an inverse", Operation::INVERSE, "(x,1,2;3,y,4;5,6,x)"},
    {"row reduction", Operation::ROW_REDUCE, "(x,1,2,1/2;3,y,4,x;5,6,x,y)"},
};

class AbortSweep : public test::ManipFixture {
public:
    ~AbortSweep() override { _autoReSimplify = false; }
    AbortSweep(const AbortSweep&) = delete;
    AbortSweep& operator=(const AbortSweep&) = delete;
    AbortSweep(AbortSweep&&) = delete;
    AbortSweep& operator=(AbortSweep&&) = delete;

protected:
    AbortSweep() {
        for (const char* name : {"x", "y", "z"}) {
            DeclareVar(name, CLASS_VARIABLE, root());
        }
        RebuildKnowledge(root());
    }

    // Runs op with its p-th call of the abort poll (from 1) interrupted; answers the code op
    // ended with: the interruption, another error that came first, or 0 when op finished.
    int32_t RunInterruptedAt(int32_t p, const std::function<void()>& op) {
        keys_.armAtPoll(p);
        const int32_t code = test::ThrownCode(op);
        keys_.escapeAt = 0;
        return code;
    }

    struct SweepEnd {
        int32_t interruptedRuns = 0;
        int32_t code = 0; // how the first run past the interrupted ones ended
    };

    // Runs the case on src interrupted at poll 1, 2, ... until a run ends otherwise, and
    // checks after each that every handle came back and src is as it was.
    SweepEnd Sweep(const SweepCase& c, MathObj src) {
        const std::string before = DumpObj(src);
        SweepEnd end;
        for (int32_t p = 1; p <= MAX_POLLS; ++p) {
            const size_t handles = ObjHandlesInUse();
            end.code = RunInterruptedAt(p, [&] { Run(c, src); });
            if (end.code != oUserInterruptError) {
                return end;
            }
            ++end.interruptedRuns;
            if (c.operation == Operation::DRIVER_TWO_ROWS) {
                // The first row's conclusion, when it was finished, stays by design.
                RemoveConclusions(ParentOf(src));
            }
            const size_t after = ObjHandlesInUse();
            EXPECT_EQ(after, handles) << c.input << " interrupted at poll " << p << " lost "
                                      << static_cast<long>(after - handles) << " handles";
            EXPECT_EQ(DumpObj(src), before) << c.input << " interrupted at poll " << p;
            // One report per input is enough: later polls repeat the same loss.
            if (after != handles || DumpObj(src) != before) {
                return end;
            }
        }
        ADD_FAILURE() << c.input << " was still running";
        return end;
    }

    static void RemoveConclusions(MathObj theory) {
        UnselectAll();
        for (int32_t i = SubObjCount(theory); i-- > FirstProp(theory);) {
            if (ObjType(GetSubObj(theory, i)) == OBJ_CONCLUSION) {
                DeleteSubObjs(theory, i, i + 1);
            }
        }
        UndoReset();
    }

    // The given statement after row, past the conclusions a whole run left below it.
    static MathObj NextStatement(MathObj row) {
        MathObj theory = ParentOf(row);
        for (int32_t i = IndexInParent(row) + 1; i < SubObjCount(theory); ++i) {
            if (ObjType(GetSubObj(theory, i)) == OBJ_STATEMENT) {
                return GetSubObj(theory, i);
            }
        }
        return nullptr;
    }

    // The operation on src; the result is disposed.
    static void Run(const SweepCase& c, MathObj src) {
        switch (c.operation) {
        case Operation::SIMPLIFY:
            DisposeObj(SimplifyRepeated(DupObj(src)));
            return;
        case Operation::CALCULATE:
            DisposeObj(CalcToObj(DupObj(src)));
            return;
        case Operation::COPY:
            DisposeObj(DupObj(src));
            return;
        case Operation::DRIVER:
            SelectOnly(src);
            ApplyToSelections(ReplayFunction(c.command), c.command);
            return;
        case Operation::DRIVER_TWO_ROWS:
            SelectOnly(src);
            SelectObj(NextStatement(src), SEL_WHOLE);
            ApplyToSelections(ReplayFunction(c.command), c.command);
            return;
        case Operation::DETERMINANT:
            DisposeObj(MatrixDeterminant(DupObj(src)));
            return;
        case Operation::INVERSE:
            DisposeObj(MatrixInverse(DupObj(src)));
            return;
        case Operation::ROW_REDUCE:
            DisposeObj(RowReduce(src));
            return;
        }
    }

    test::EscapeOnPoll keys_;
    ScopedSeam<KeyEventSource> installed_{keys_};
};

TEST_F(AbortSweep, EveryInterruptionGivesBackEveryHandle) {
    _autoReSimplify = true;
    for (const SweepCase& c : SWEEP_CASES) {
        SCOPED_TRACE(c.name);
        MathObj src = nullptr;
        ObjPtr owned;
        if (c.operation == Operation::DRIVER || c.operation == Operation::DRIVER_TWO_ROWS) {
            src = AddStatement(c.input);
            if (c.operation == Operation::DRIVER_TWO_ROWS) {
                (void)AddStatement(c.input);
            }
            RebuildKnowledge(root());
        } else {
            owned.reset(ReadOwned(c.input).release());
            src = owned.get();
        }
        // A first whole run builds what the engine keeps for good (knowledge, symbols).
        const int32_t warmUp = test::ThrownCode([&] { Run(c, src); });
        EXPECT_EQ(warmUp, 0) << c.input;
        if (c.operation == Operation::DRIVER_TWO_ROWS) {
            RemoveConclusions(ParentOf(src));
        }
        const SweepEnd end = Sweep(c, src);
        EXPECT_EQ(end.code, 0) << c.input;
        // A run that never polls would make the sweep check nothing.
        EXPECT_GT(end.interruptedRuns, 0) << c.input << " was never interrupted";
    }
}

// A command that changes its row in place saves the row for undo first. Interrupted
// anywhere, the row stays as it was; once it runs to the end, Undo brings the row back.
TEST_F(AbortSweep, AnInPlaceCommandInterruptedAnywhereLeavesItsRowAndItsUndo) {
    _autoReSimplify = true;
    _optionKeyDown = 1;
    const int32_t index = IndexInParent(AddStatement("y=x+2*x+sqrt(8)+3/6+x*(y*x)"));
    RebuildKnowledge(root());
    // Undo puts a saved copy in the row's place: the row is looked up each time.
    const auto row = [this, index] {
        return GetSubObj(root(), index);
    };
    const std::string before = Text(row());
    const auto command = [&row] {
        SelectOnly(row());
        ApplyToSelections(ReplayFunction(STEP_SIMPLIFY), STEP_SIMPLIFY);
    };
    int32_t interrupted = 0;
    int32_t code = oUserInterruptError;
    for (int32_t p = 1; p <= MAX_POLLS && code == oUserInterruptError; ++p) {
        code = RunInterruptedAt(p, command);
        if (code == oUserInterruptError) {
            ++interrupted;
            ASSERT_EQ(Text(row()), before) << "interrupted at poll " << p;
            // Nothing of the row was changed, so Undo changes nothing either.
            DoUndo();
            ASSERT_EQ(Text(row()), before) << "undone after poll " << p;
        }
    }
    _optionKeyDown = 0;
    EXPECT_EQ(code, 0);
    EXPECT_GT(interrupted, 0);
    EXPECT_NE(Text(row()), before);
    DoUndo();
    EXPECT_EQ(Text(row()), before);
}

// Random expressions of numbers, variables, functions, matrices, subscripts, derivatives,
// integrals, evaluation bars and conditions, simplified and calculated: an interruption at
// any poll, and an error, give back every handle.
std::string RandomInput(std::mt19937& rng, int32_t depth) {
    static constexpr const char* ATOMS[] = {
        "x",   "y",    "z",     "0",          "1", "2",   "3",         "0.5", "-1",
        "2/3", "-4/5", "1e308", "2147483647", "?", "x^*", "(x,y;1,z)", "x_1"};
    static constexpr const char* OPS[] = {"+", "-", "*", "/", "^"};
    static constexpr const char* FUNCTIONS[] = {"sin", "sqrt",   "abs",         "ln",
                                                "exp", "arctan", "DOverDx(x)*", "tanh"};
    constexpr int32_t KINDS = 14;
    const auto kind = static_cast<int32_t>(depth <= 0 ? 0 : rng() % KINDS);
    auto sub = [&] {
        return RandomInput(rng, depth - 1);
    };
    switch (kind) {
    case 0:
    case 1:
    case 2:
        return ATOMS[rng() % std::size(ATOMS)];
    case 3:
    case 4:
    case 5:
    case 6:
        return "(" + sub() + OPS[rng() % std::size(OPS)] + sub() + ")";
    case 7:
    case 8:
        return std::string(FUNCTIONS[rng() % std::size(FUNCTIONS)]) + "(" + sub() + ")";
    case 9:
        return "(" + sub() + "," + sub() + ";" + sub() + ",1)";
    case 10:
        return "(" + sub() + "," + sub() + ")_" + std::to_string(rng() % 3);
    case 11:
        return "d*Integral(" + sub() + "*d*x)";
    case 12:
        return "EvaluateAt(" + sub() + "):(x=" + sub() + ")";
    default:
        return "Conditional(" + sub() + ",(x<" + sub() + ");" + sub() + ",(x>=0))";
    }
}

TEST_F(AbortSweep, RandomInputsGiveBackEveryHandle) {
    _autoReSimplify = true;
    constexpr uint32_t SEED = 13;
    constexpr int32_t COUNT = 60;
    constexpr int32_t DEPTH = 4;
    std::mt19937 rng(SEED);
    int32_t interrupted = 0;
    for (int32_t n = 0; n < COUNT; ++n) {
        const std::string text = RandomInput(rng, DEPTH);
        SCOPED_TRACE("seed " + std::to_string(SEED) + ": " + text);
        const ObjPtr src = ReadOwned(text);
        for (const Operation operation : {Operation::SIMPLIFY, Operation::CALCULATE}) {
            const SweepCase c{"", operation, text.c_str()};
            (void)test::ThrownCode([&] { Run(c, src.get()); });
            // An error gives back every handle too.
            const size_t handles = ObjHandlesInUse();
            if (test::ThrownCode([&] { Run(c, src.get()); }) != 0) {
                EXPECT_EQ(ObjHandlesInUse(), handles) << "the error lost handles";
            }
            interrupted += Sweep(c, src.get()).interruptedRuns;
        }
    }
    // The inputs poll often enough for the sweep to mean something.
    EXPECT_GT(interrupted, COUNT * 10);
}

// Simplifications that stop with an error give back every handle too: the object the error
// names is the simplifier's own copy, which goes with the error.
TEST_F(AbortSweep, ErrorsGiveBackEveryHandle) {
    struct ErrorCase {
        const char* input = "";
        int32_t code = 0;
        Operation operation = Operation::SIMPLIFY;
    };
    const ErrorCase cases[] = {
        {"(1,2,3;4,5,6)_(0,1)+x", IndexTooSmallError},
        {"x*(1,2,3;4,5,6)_(1,4)", IndexTooLargeError},
        {"y+EvaluateAt(x^2):(x)", BadEvalAtError},
        {"x+Conditional(1)", BadConditionalError},
        {"2*x+(1,2;3,4)_(1,2,3)", BadMatSubscriptError},
        // A value too abstract as a whole is evaluated part by part; a part then fails.
        {"ln(1)^DOverDx(x)*((y/x)/x)", UndeclNameError, Operation::CALCULATE},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.input);
        const ObjPtr src = ReadOwned(c.input);
        const std::string before = DumpObj(src.get());
        const size_t handles = ObjHandlesInUse();
        EXPECT_EQ(test::ThrownCode([&] { Run({"", c.operation}, src.get()); }), c.code);
        EXPECT_EQ(ObjHandlesInUse(), handles);
        EXPECT_EQ(DumpObj(src.get()), before);
    }
}

// Guards that take a failed evaluation for "no answer" still let an interruption through.
TEST_F(AbortSweep, TrialEvaluationsLetAnInterruptionThrough) {
    const ObjPtr sum = ReadOwned("(3+4)^5*2^0.5-1/3+7^(1/3)");
    const ObjPtr call = ReadOwned("(1,2;3,(3+4)^5*2^0.5)_(2,2)");
    const std::pair<const char*, std::function<void()>> trials[] = {
        {"CalcFailingVar",
         [&] {
             (void)CalcFailingVar(sum.get());
         }},
        {"GetCalcDims",
         [&] {
             (void)GetCalcDims(call.get());
         }},
        {"TryNumericScalar",
         [&] {
             (void)TryNumericScalar(sum.get());
         }},
    };
    for (const auto& [name, trial] : trials) {
        SCOPED_TRACE(name);
        EXPECT_EQ(RunInterruptedAt(1, trial), oUserInterruptError);
    }
}

} // namespace
} // namespace qv
