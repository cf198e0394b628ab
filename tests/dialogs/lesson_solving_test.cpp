// The selections of the solving lessons, followed by the command the lesson runs on them: what
// the notebook holds afterwards is what the lesson's pages say it shows.

#include <algorithm>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "dialogs/lesson_steps.h"
#include "math/integration.h"
#include "math/isolate.h"
#include "math/knowledge.h"
#include "math/manip_fixture.h"
#include "math/simplify.h"
#include "math/type_chars.h"
#include "numeric/evaluate.h"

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

    void Clear() {
        UnselectAll();
        UndoReset();
        DeleteSubObjs(root(), FirstProp(root()), SubObjCount(root()));
    }

    // The conclusion rows below theory (into its case sub-theories), in order.
    static void Conclusions(MathObj theory, std::vector<MathObj>& out) {
        for (int32_t i = FirstProp(theory); i < SubObjCount(theory); ++i) {
            MathObj row = GetSubObj(theory, i);
            if (ObjType(row) == OBJ_SUB_THEORY) {
                Conclusions(row, out);
            } else if (ObjType(row) == OBJ_CONCLUSION) {
                out.push_back(row);
            }
        }
    }
    [[nodiscard]] std::vector<MathObj> AllConclusions() const {
        std::vector<MathObj> out;
        Conclusions(root(), out);
        return out;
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
        ASSERT_NE(_curSelList[1].obj, nullptr);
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
    EXPECT_EQ(_curSelList[0].obj, StatementExpr(row));
    EXPECT_EQ(_curSelList[1].obj, nullptr);
}

} // namespace
} // namespace qv
