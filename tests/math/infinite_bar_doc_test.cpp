// Definite integrals of rational functions at an infinite limit, and one that diverges at a
// pole at its end, run through the notebook's commands as a user runs them: Expand on the
// integral, then Expand on what that gave; Simplify, then Expand; and on the evaluation bar
// Expand gives, each command that turns it into a value. Each answer is the integral's value
// (within 1e-10; the values were computed apart at 40 digits), or the infinity it diverges to,
// or the integral or its bar left; never another value, a placeholder or an infinity beside
// numbers.

#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "base/command_codes.h"
#include "base/seam.h"
#include "math/command_dispatcher.h"
#include "math/declarations.h"
#include "math/definite_outcome.h"
#include "math/knowledge.h"
#include "math/manip_fixture.h"
#include "math/questions.h"
#include "math/store.h"
#include "math/symbols.h"
#include "math/type_chars.h"

namespace qv {
namespace {

// Builds the integral table and takes long expansions when asked.
class YesToQuestions final : public Questions {
public:
    int32_t declareName(DeclareDialogRecord& /*record*/) override { return 1; }
    int32_t declareSpecialName(DeclareDialogRecord& /*record*/) override { return 1; }
    int32_t declareSpecialName2(DeclareDialogRecord& /*record*/) override { return 1; }
    int32_t declareSpecialName3(DeclareDialogRecord& /*record*/) override { return 1; }
    int32_t confirmPredefName(PredefNameRecord& /*record*/) override { return 1; }
    int32_t choosePredefName(PredefNameRecord& /*record*/) override { return 1; }
    int32_t chooseTransformResult(TransformAmbiguityRecord& /*record*/) override { return 1; }
    int32_t confirmBigExpand(BigExpandRecord& /*record*/) override { return BIG_EXPAND_YES; }
    int32_t confirmLoadIntegralTable() override { return 1; }

private:
    ScopedSeam<Questions> installed{*this};
};

struct BarCase {
    const char* integrand;
    const char* lower;
    const char* upper;
    const char* outcome; // the value at 40 digits, or "inf"
};

constexpr const char* INF = "\xB0";
constexpr const char* NEG_INF = "-\xB0";

const std::vector<BarCase>& Cases() {
    static const std::vector<BarCase> cases{
        // Over the whole line: the logarithms of complex linear factors cancel only together.
        {"1/(x^2+1)^2", NEG_INF, INF, "1.570796326794896619231322"},
        {"1/(x^2+4)^2", NEG_INF, INF, "0.1963495408493620774039152"},
        {"1/(x^2+1)^3", NEG_INF, INF, "1.178097245096172464423491"},
        {"1/(2*x^2+3)^2", NEG_INF, INF, "0.2137583050269773492573394"},
        {"1/(x^2-x+2)^3", NEG_INF, INF, "0.2907943865445859466411327"},
        {"x^2/(x^2+1)^2", NEG_INF, INF, "1.570796326794896619231322"},
        {"1/(x^2+1)^2", "0", INF, "0.7853981633974483096156608"},
        // A half-line ending at minus infinity.
        {"1/(x^2-x+2)^3", NEG_INF, "0", "0.06347867868855609165575468"},
        // Diverges to plus infinity at the pole at its end.
        {"1/(x-2)^2", "0", "2", "inf"},
        // Answers that held a placeholder and an infinity beside numbers.
        {"1/(x^4+x^2+1)", "1", INF, "0.1787967688915270397997083"},
        {"1/(x^4+x^2+1)", NEG_INF, INF, "1.813799364234217850594078"},
        {"1/(x^4+x^2+1)", "0", INF, "0.9068996821171089252970391"},
        {"1/(x^4+x^2+1)", NEG_INF, "0", "0.9068996821171089252970391"},
        {"1/(x^4+x^2+1)", NEG_INF, "-1", "0.1787967688915270397997083"},
        {"1/((x^2+1)*(x^2+2)^2)", NEG_INF, INF, "0.3647908172408143340777178"},
        {"1/((x^2+1)*(x^2+2)^2)", "1", INF, "0.02434292316073168917750343"},
        {"1/((x^2+1)*(x^2+2)^2)", NEG_INF, "0", "0.1823954086204071670388589"},
        {"1/((x^2+1)*(x^2+2)^2)", NEG_INF, "-1", "0.02434292316073168917750343"},
        {"(x+1)/(x^2+5)^3", NEG_INF, INF, "0.02107444419312217917946912"},
        {"(x+1)/(x^2+5)^3", "1", INF, "0.01077174757041374208983954"},
        {"(x+1)/(x^2+5)^3", NEG_INF, "0", "0.000537222096561089589734562"},
        {"(x+1)/(x^2+5)^3", NEG_INF, "-1", "-0.003117141318475146799049351"},
        {"(x^2+3)/(x^2+1)^2", NEG_INF, INF, "6.283185307179586476925287"},
        {"1/(x^6+1)", NEG_INF, INF, "2.094395102393195492308429"},
    };
    return cases;
}

class InfiniteBars : public test::ResimplifyingManipFixture {
protected:
    InfiniteBars() {
        for (const SpecialSymbol& symbol : SpecialSymbols()) {
            DeclareSpecialSymbol(root(), symbol.code);
        }
        for (const char* name : {"x", "y"}) {
            (void)DeclareVar(name, CLASS_VARIABLE, root());
        }
        notebook->settings.autoCasing = 0;
    }

    // y = the integral, alone in the notebook besides the declarations.
    MathObj Start(const BarCase& c) {
        UnselectAll();
        for (int32_t i = SubObjCount(root()); i-- > FirstProp(root());) {
            if (ObjType(GetSubObj(root(), i)) != OBJ_DECLARATION) {
                DeleteSubObjs(root(), i, i + 1);
            }
        }
        MathObj row = AddStatement(std::string("y=Integral((") + c.integrand + ")*d*x):(" +
                                   c.lower + "):(" + c.upper + ")");
        RebuildKnowledge(root());
        return row;
    }

    // Runs `command` on the right side of the last row; the right side of the row it made,
    // or of the last row when it made none.
    MathObj Run(CommandCode command) {
        SelectOnly(Right(LastRow()));
        DoCommand(command);
        return Right(LastRow());
    }

    [[nodiscard]] static MathObj Right(MathObj row) { return GetSubObj(Expr(row), 1); }
    [[nodiscard]] MathObj LastRow() const { return Row(RowCount() - 1); }

    void Expect(const BarCase& c, MathObj answer) {
        const test::Verdict v = test::Judge(answer, nullptr, 0, c.outcome, 1e-10);
        if (std::getenv("QV_PRINT_ANSWERS") != nullptr) {
            std::cout << "answer: " << test::VerdictName(v) << "\t" << c.integrand << " from "
                      << c.lower << " to " << c.upper << "\t" << test::WriteExpr(answer) << "\n";
        }
        EXPECT_TRUE(v == test::Verdict::RIGHT || v == test::Verdict::LEFT)
            << test::VerdictName(v) << ": " << test::WriteExpr(answer) << " against " << c.outcome;
    }
};

TEST_F(InfiniteBars, ExpandThenExpandAndSimplifyThenExpandAreRightOrLeft) {
    YesToQuestions yes;
    for (const BarCase& c : Cases()) {
        for (const CommandCode first : {CMD_EXPAND, CMD_SIMPLIFY}) {
            SCOPED_TRACE(std::string(c.integrand) + " from " + c.lower + " to " + c.upper +
                         (first == CMD_EXPAND ? " by Expand, Expand" : " by Simplify, Expand"));
            (void)Start(c);
            Expect(c, Run(first));
            Expect(c, Run(CMD_EXPAND));
        }
    }
}

// Where Expand gives a bar, every command that turns it into a value gives the value or
// leaves it.
TEST_F(InfiniteBars, EveryCommandOnTheBarIsRightOrLeavesIt) {
    YesToQuestions yes;
    for (const BarCase& c : Cases()) {
        (void)Start(c);
        MathObj first = Run(CMD_EXPAND);
        const bool bar = ObjType(first) == OBJ_EVAL_BAR;
        for (const CommandCode command :
             {CMD_SIMPLIFY, CMD_EXPAND, CMD_MINI_EXPAND, CMD_COLLECT, CMD_FACTOR}) {
            SCOPED_TRACE(std::string(c.integrand) + " from " + c.lower + " to " + c.upper +
                         ", command " + std::to_string(command) + (bar ? " on a bar" : ""));
            (void)Start(c);
            (void)Run(CMD_EXPAND);
            Expect(c, Run(command));
        }
    }
}

} // namespace
} // namespace qv
