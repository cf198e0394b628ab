#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "base/command_codes.h"
#include "base/seam.h"
#include "math/command_dispatcher.h"
#include "math/declarations.h"
#include "math/equiv.h"
#include "math/expand.h"
#include "math/knowledge.h"
#include "math/manip_fixture.h"
#include "math/numbers.h"
#include "math/numeric_values.h"
#include "math/questions.h"
#include "math/simplify.h"
#include "math/store.h"
#include "math/symbol_naming.h"
#include "math/symbols.h"
#include "math/type_chars.h"
#include "support/scripted_answers.h"

namespace qv {
namespace {

class ExpandCommand : public test::ResimplifyingManipFixture {};

TEST_F(ExpandCommand, MakesAConclusionThatFollowsItsSource) {
    SetReComputeOptions(true);
    MathObj y = AddStatement("y=(x+1)^2");
    SelectOnly(GetSubObj(Expr(y), 1));
    ManipExpand();
    ASSERT_EQ(RowCount(), 2);
    MathObj c = Row(1);
    ASSERT_EQ(ObjType(c), OBJ_CONCLUSION);
    EXPECT_EQ(Text(c), "y=x^2+2*x+1");
    Edit(y, "y=(x+2)^2");
    EXPECT_GE(IdleUntilQuiet(), 1);
    EXPECT_EQ(Text(c), "y=x^2+4*x+4");
}

TEST_F(ExpandCommand, ReplayGivesTheRecordedAnswer) {
    SetReComputeOptions(true);
    MathObj y = AddStatement("y=(a+b+c+d)^9+x*(x+1)");
    // Names are declared first, so that the only dialog is the expansion question.
    RebuildKnowledge(root());
    test::ScriptedAnswers answers;
    answers.expect("RunBigExpandDialog", BIG_EXPAND_NO);
    SelectOnly(GetSubObj(Expr(y), 1));
    ManipExpand();
    ASSERT_EQ(RowCount(), 2);
    MathObj c = Row(1);
    EXPECT_EQ(Text(c), "y=(a+b+c+d)^9+x^2+x");
    // Derived again, the recorded "no" is given without a dialog.
    Edit(y, "y=(a+b+c+d)^9+x*(x+2)");
    EXPECT_GE(IdleUntilQuiet(), 1);
    EXPECT_EQ(Text(c), "y=(a+b+c+d)^9+x^2+2*x");
    EXPECT_EQ(answers.calls().size(), 1U);
}

// Answers the big-expansion question as told and counts how often it is asked; any other
// question but the integral table's fails the test.
class CountedBigExpand final : public Questions {
public:
    explicit CountedBigExpand(int32_t answer)
        : answer(answer) {}

    int32_t declareName(DeclareDialogRecord& /*record*/) override { return Unexpected(); }
    int32_t declareSpecialName(DeclareDialogRecord& /*record*/) override { return Unexpected(); }
    int32_t declareSpecialName2(DeclareDialogRecord& /*record*/) override { return Unexpected(); }
    int32_t declareSpecialName3(DeclareDialogRecord& /*record*/) override { return Unexpected(); }
    int32_t confirmPredefName(PredefNameRecord& /*record*/) override { return Unexpected(); }
    int32_t choosePredefName(PredefNameRecord& /*record*/) override { return Unexpected(); }
    int32_t chooseTransformResult(TransformAmbiguityRecord& /*record*/) override {
        return Unexpected();
    }
    int32_t confirmBigExpand(BigExpandRecord& /*record*/) override {
        ++asked;
        return answer;
    }
    int32_t confirmLoadIntegralTable() override { return 1; }

    // Answers so far, taken back.
    int32_t take() { return std::exchange(asked, 0); }

private:
    static int32_t Unexpected() {
        ADD_FAILURE() << "a question other than the big-expansion question";
        return 0;
    }
    int32_t asked = 0;
    int32_t answer;
    ScopedSeam<Questions> installed{*this};
};

// The commands run through the dispatcher, in a notebook with the built-in symbols (d the
// differential among them) and the names the statements use declared, so that the only
// questions are the commands' own.
class ExpandCommandQuestions : public ExpandCommand {
protected:
    ExpandCommandQuestions() {
        for (const SpecialSymbol& symbol : SpecialSymbols()) {
            DeclareSpecialSymbol(root(), symbol.code);
        }
        for (const char* name : {"x", "y", "z", "a", "b", "c", "f", "g"}) {
            (void)DeclareVar(name, CLASS_VARIABLE, root());
        }
    }

    // The statements of `texts` alone in the notebook besides the declarations, names bound.
    std::vector<MathObj> Only(std::initializer_list<const char*> texts) {
        UnselectAll();
        for (int32_t i = SubObjCount(root()); i-- > FirstProp(root());) {
            if (ObjType(GetSubObj(root(), i)) != OBJ_DECLARATION) {
                DeleteSubObjs(root(), i, i + 1);
            }
        }
        std::vector<MathObj> rows;
        for (const char* text : texts) {
            rows.push_back(AddStatement(text));
        }
        RebuildKnowledge(root());
        return rows;
    }

    [[nodiscard]] static MathObj Right(MathObj row) { return GetSubObj(Expr(row), 1); }
    [[nodiscard]] MathObj LastRow() const { return Row(RowCount() - 1); }
};

// A copy of the integrand of an integral: its body, a product, without the closing d x.
MathObj IntegrandOf(MathObj integral) {
    MathObj body = GetSubObj(integral, 0);
    const int32_t n = SubObjCount(body) - 2;
    if (n == 1) {
        return DupObj(GetSubObj(body, 0));
    }
    OwnedObj product(NewNaryObj(OBJ_PRODUCT, n));
    for (int32_t i = 0; i < n; ++i) {
        SetSubObj(product.get(), i, DupObj(GetSubObj(body, i)));
    }
    return product.release();
}

// The integrals in obj (consumed) replaced by their integrands, the other names than x by 0:
// the slope in x of a sum of integrals left unsolved and arbitrary constants.
MathObj IntegralsOpened(MathObj obj, MathObj x) {
    OwnedObj at(obj);
    for (int32_t left = 100; left > 0; --left) {
        MathObj found = nullptr;
        ForEachObj(at.get(), [&found, x](MathObj o) {
            if (found == nullptr && (ObjType(o) == OBJ_INTEGRAL ||
                                     (IsVarObj(o) && test::WriteExpr(o) != test::WriteExpr(x)))) {
                found = o;
            }
        });
        if (found == nullptr) {
            return at.release();
        }
        const OwnedObj what(DupObj(found));
        const OwnedObj put(ObjType(found) == OBJ_INTEGRAL ? IntegrandOf(found) : NewIntObj(0));
        at.reset(ReplaceAllObj(at.release(), what.get(), put.get()));
    }
    ADD_FAILURE() << "integrals not replaced in " << test::WriteExpr(at.get());
    return at.release();
}

// Empty when the integrands of the integrals `answer` leaves add up to `integrand` at points on
// both sides of 0 and beyond 1; else where not.
std::string SlopeMismatch(MathObj integrand, MathObj answer, MathObj x) {
    const OwnedObj slope(IntegralsOpened(DupObj(answer), x));
    // The answer's own x: the command's copies may hold it apart from the source's.
    MathObj own = x;
    ForEachObj(slope.get(), [&own, x](MathObj o) {
        if (IsVarObj(o) && test::WriteExpr(o) == test::WriteExpr(x)) {
            own = o;
        }
    });
    for (const double at : {-3.7, -1.6, -0.45, 0.3, 1.2, 2.9}) {
        const OwnedObj point(NewRealObj(at));
        const OwnedObj want(ReplaceAllObj(DupObj(integrand), x, point.get()));
        const OwnedObj got(ReplaceAllObj(DupObj(slope.get()), own, point.get()));
        const std::optional<NumericScalar> w = TryNumericScalar(want.get());
        const std::optional<NumericScalar> g = TryNumericScalar(got.get());
        if (!w || !g || std::abs(g->re - w->re) > 1e-9 * (1 + std::abs(w->re)) ||
            std::abs(g->im) > 1e-9) {
            return "at x = " + std::to_string(at) + ": " + test::WriteExpr(slope.get());
        }
    }
    return {};
}

// The integrals over (x^4 + 6 x^2 + 10)^2 and (x^4 + 2 x^2 + 2)^2, whose double complex roots
// the root formulas write apart over nested radicals: Expand leaves a sum of integrals, and
// Expand again on that sum meets a partial-fraction split of each of them on two routes. Each
// command asks at most once whatever the answer, and the answer is right either way.
TEST_F(ExpandCommandQuestions, IntegralsOverRepeatedComplexRootsAskAtMostOncePerCommand) {
    for (const char* integral : {"Integral(x*(x^2+3)^2/(x^4+6*x^2+10)^2*d*x)",
                                 "Integral(x*(x^2+3)^3/(x^4+6*x^2+10)^2*d*x)",
                                 "Integral(x*(x^2+1)^3/(x^4+2*x^2+2)^2*d*x)"}) {
        for (const int32_t answer : {BIG_EXPAND_NO, BIG_EXPAND_YES}) {
            SCOPED_TRACE(std::string(integral) + " answered " + std::to_string(answer));
            CountedBigExpand questions(answer);
            MathObj source = Only({(std::string("y=") + integral).c_str()}).front();
            MathObj body = GetSubObj(Right(source), 0);
            const OwnedObj integrand(IntegrandOf(Right(source)));
            MathObj x = GetSubObj(body, SubObjCount(body) - 1);
            SelectOnly(Right(source));
            DoCommand(CMD_EXPAND);
            EXPECT_LE(questions.take(), 1);
            SelectOnly(Right(LastRow()));
            DoCommand(CMD_EXPAND);
            EXPECT_LE(questions.take(), 1);
            ASSERT_EQ(RowCount(), 3);
            // Expand leaves the integrals unsolved: the parts must add up to the whole.
            for (int32_t k = 1; k < 3; ++k) {
                EXPECT_EQ(SlopeMismatch(integrand.get(), Right(Row(k)), x), "") << Text(Row(k));
            }
        }
    }
}

// Two powers of sums, each large enough to ask about: one command asks once, and its answer
// holds for the other power. The next command asks again.
TEST_F(ExpandCommandQuestions, OneCommandAsksOnceForAllItsLargeExpansions) {
    for (const int32_t answer : {BIG_EXPAND_NO, BIG_EXPAND_YES}) {
        SCOPED_TRACE(answer);
        CountedBigExpand questions(answer);
        MathObj y = Only({"y=(a+b+c+f)^5+(a+b+c+g)^5"}).front();
        SelectOnly(Right(y));
        DoCommand(CMD_EXPAND);
        EXPECT_EQ(questions.take(), 1);
        const std::string text = Text(LastRow());
        EXPECT_EQ(text.find(")^5") == std::string::npos, answer == BIG_EXPAND_YES) << text;
        EXPECT_EQ(text.find(")^5") != text.rfind(")^5"), answer == BIG_EXPAND_NO) << text;
        SelectOnly(Right(y));
        DoCommand(CMD_EXPAND);
        EXPECT_EQ(questions.take(), 1);
    }
}

// One go-ahead for two selections: each conclusion records it, so that either, derived again
// after its source changes, is expanded again without a question.
TEST_F(ExpandCommandQuestions, EachSelectionRecordsTheCommandsAnswer) {
    SetReComputeOptions(true);
    CountedBigExpand questions(BIG_EXPAND_YES);
    const std::vector<MathObj> rows = Only({"y=(a+b+c+f)^5", "z=(a+b+c+g)^5"});
    UnselectAll();
    SelectObj(Right(rows[0]), SEL_WHOLE);
    SelectObj(Right(rows[1]), SEL_WHOLE);
    DoCommand(CMD_EXPAND);
    EXPECT_EQ(questions.take(), 1);
    ASSERT_EQ(RowCount(), 4);
    for (MathObj conclusion : {Row(1), Row(3)}) {
        EXPECT_EQ(Text(conclusion).find(")^5"), std::string::npos) << Text(conclusion);
    }
    Edit(rows[0], "y=(a+b+c+g)^5");
    Edit(rows[1], "z=(a+b+c+f)^5");
    EXPECT_GE(IdleUntilQuiet(), 2);
    EXPECT_EQ(questions.take(), 0);
    for (MathObj conclusion : {Row(1), Row(3)}) {
        EXPECT_EQ(ObjType(conclusion), OBJ_CONCLUSION);
        EXPECT_EQ(Text(conclusion).find(")^5"), std::string::npos) << Text(conclusion);
    }
}

} // namespace
} // namespace qv
