// The selections of the solving lessons, followed by the command the lesson runs on them: what
// the notebook holds afterwards is what the lesson's pages say it shows.

#include <algorithm>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "base/command_codes.h"
#include "base/seam.h"
#include "base/string_resources.h"
#include "dialogs/name_dialogs.h"
#include "dispatch/dispatch.h"
#include "lessons/lesson_steps.h"
#include "math/integration.h"
#include "math/isolate.h"
#include "math/knowledge.h"
#include "math/manip_fixture.h"
#include "math/simplify.h"
#include "math/symbol_codes.h"
#include "math/type_chars.h"
#include "numeric/evaluate.h"
#include "support/compiled_texts.h"
#include "support/key_session.h"
#include "support/scripted_answers.h"

namespace qv {
namespace {

class LessonSolving : public test::ManipFixture {
public:
    ~LessonSolving() override {
        _autoReSimplify = false;
        _arbitraryConstants = false;
    }
    LessonSolving(const LessonSolving&) = delete;
    LessonSolving& operator=(const LessonSolving&) = delete;
    LessonSolving(LessonSolving&&) = delete;
    LessonSolving& operator=(LessonSolving&&) = delete;

protected:
    // The solving lessons clear automatic re-simplification; arbitrary constants are off.
    LessonSolving() {
        _autoReSimplify = false;
        _arbitraryConstants = false;
    }

    // A statement as the user has typed it (names bound), its relation selected.
    MathObj Given(const char* text) {
        MathObj row = AddStatement(text);
        RebuildKnowledge(root());
        SelectOnly(StatementExpr(row));
        return row;
    }

    // Whether obj holds a variable named `name`.
    static bool Holds(MathObj obj, const char* name) {
        if (obj == nullptr) {
            return false;
        }
        if (ObjType(obj) == OBJ_VAR) {
            return test::WriteExpr(obj) == name;
        }
        for (int32_t i = FirstSubObjIndex(obj); i < SubObjCount(obj); ++i) {
            if (Holds(GetSubObj(obj, i), name)) {
                return true;
            }
        }
        return false;
    }
};

// x^2 - 5x + 3 = 0 with both x selected: Isolate gives the two roots (5 +- sqrt 13) / 2, each
// with x alone on the left and none on the right. With only the squared x selected the
// right side would still hold x.
TEST_F(LessonSolving, TheQuadraticLessonIsolatesBothRoots) {
    const char* givens[] = {"x^2-5*x+3=0", "3-5*x+x^2=0"};
    for (const char* given : givens) {
        SCOPED_TRACE(given);
        Clear();
        (void)Given(given);
        LessonSelectQuadraticVariable();
        ASSERT_NE(CurrentSelList()[1].obj, nullptr);
        ManipIsolate();
        const std::vector<MathObj> conclusions = AllConclusions();
        ASSERT_EQ(conclusions.size(), 2U);
        std::vector<double> roots;
        for (MathObj c : conclusions) {
            MathObj rel = StatementExpr(c);
            EXPECT_EQ(test::WriteExpr(GetSubObj(rel, 0)), "x") << Text(c);
            EXPECT_FALSE(Holds(GetSubObj(rel, 1), "x")) << Text(c);
            roots.push_back(CalcReal(GetSubObj(rel, 1)));
        }
        std::sort(roots.begin(), roots.end());
        EXPECT_NEAR(roots[0], (5 - std::sqrt(13.0)) / 2, 1e-9);
        EXPECT_NEAR(roots[1], (5 + std::sqrt(13.0)) / 2, 1e-9);
    }
}

// Without a second x beside the square there is no quadratic to solve: the selection is left
// as it was.
TEST_F(LessonSolving, WithoutALinearTermTheSelectionStays) {
    MathObj row = Given("x^2=4");
    LessonSelectQuadraticVariable();
    EXPECT_EQ(CurrentSelList()[0].obj, StatementExpr(row));
    EXPECT_EQ(CurrentSelList()[1].obj, nullptr);
}

// log_x(4) = 16 typed into a fresh notebook: log is proposed as a function, since its
// subscript is followed by a bracket, and taken as the built-in logarithm, so the typed
// product becomes the application of log_x to 4. Isolate on the argument gives 4 = x^16,
// and Isolate on that x gives x = 4^(1/16).
TEST_F(LessonSolving, TheLogarithmLessonIsolatesTheBase) {
    const ScopedSeam<StringProvider> strings{test::compiledStrings()};
    test::ScriptedAnswers answers;
    UnselectAll();
    test::TypeKeys("log_x(4)=16");
    answers.expect("RunDeclareSpecialDialog", DECLARE_FIRST_SYMBOL, [](void* data) {
        const auto* record = static_cast<DeclareDialogRecord*>(data);
        EXPECT_EQ(record->codes[0], LOG10_CODE);
        EXPECT_EQ(record->kind, CLASS_FUNCTION);
    });
    answers.expect("RunDeclareNormalDialog", 2);
    MathObj given = Row(0);
    ASSERT_NE(given, nullptr);
    SelectOnly(StatementExpr(given));
    // The selection step reads the typed statement as built: the names are asked about there.
    LessonSelectArgument();
    EXPECT_EQ(answers.calls().size(), 2U);
    EXPECT_EQ(Text(given), "log_x(4)=16");
    ASSERT_NE(CurrentSelList()[0].obj, nullptr);
    EXPECT_EQ(test::WriteExpr(CurrentSelList()[0].obj), "4");
    DoCommand(CMD_ISOLATE);
    ASSERT_EQ(RowCount(), 2);
    EXPECT_EQ(Text(Row(1)), "4=x^16");
    LessonSelectVariable();
    DoCommand(CMD_ISOLATE);
    ASSERT_EQ(RowCount(), 3);
    EXPECT_EQ(Text(Row(2)), "x=4^(1/16)");
    EXPECT_TRUE(alerts.entries().empty());
}

// Isolate that can undo nothing says so: x in log_x(4) = 16 is inside the function being
// applied, which no inverse reaches.
TEST_F(LessonSolving, IsolatingInsideTheFunctionSaysItCannot) {
    const ScopedSeam<StringProvider> strings{test::compiledStrings()};
    test::ScriptedAnswers answers;
    answers.expect("RunDeclareSpecialDialog", DECLARE_FIRST_SYMBOL);
    answers.expect("RunDeclareNormalDialog", 2);
    MathObj given = Given("log_x(4)=16");
    LessonSelectVariable();
    ASSERT_NE(CurrentSelList()[0].obj, nullptr);
    ManipIsolate();
    EXPECT_EQ(RowCount(), 1);
    EXPECT_EQ(Text(given), "log_x(4)=16");
    ASSERT_EQ(alerts.entries().size(), 1U);
}

} // namespace
} // namespace qv
