// Lessons run whole in a real notebook: every page is shown and gone on from by its own
// button, any question a step asks is answered through its dialog, the pauses end at once on
// a queued press, and the notebook holds what the lesson made. Every wait is bounded: a
// dialog still up after the deadline is closed and the test fails. Screenshots go to
// test-output/.

#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "dispatch/dispatch.h"
#include "dispatch/file_commands.h"
#include "display/file_view.h"
#include "display/pix_hash.h"
#include "gen/rids.h"
#include "graph/graph_style.h"
#include "lessons/lesson_pages.h"
#include "lessons/lesson_script.h"
#include "math/simplify.h"
#include "math/statement.h"
#include "math/store.h"
#include "math/type_chars.h"
#include "math/types.h"
#include "notebook/edit_modes.h"
#include "notebook/notebook.h"
#include "notebook/selection.h"
#include "numeric/calc.h"
#include "numeric/evaluate.h"
#include "support/dialog_steps.h"
#include "support/expr_text.h"
#include "support/graph_windows.h"
#include "support/new_notebook_fixture.h"
#include "support/window_fixture.h"
#include "x11/app_context.h"
#include "x11/graphics.h"
#include "x11/pixmap.h"
#include "x11/process_services.h"

// The X headers come last: their macros (None, Bool, Complex) are names to the test framework
// and to the calculator.
#include <X11/Intrinsic.h>
#include <X11/Xlib.h>
#include <Xm/Xm.h>

namespace qv {
namespace {

using test::Screenshot;
using test::Settle;

// A press is always queued: every pause ends at its first look, so pauses cost no time.
class PressQueued final : public KeyEventSource {
public:
    std::optional<bool> takeEscape() override { return false; }
    bool pressPending() override { return true; }

private:
    ScopedSeam<KeyEventSource> installed{*this};
};

// The dialogs of the interface file.
constexpr int32_t FIRST_DIALOG = 0x110001;
constexpr int32_t LAST_DIALOG = 0x1100E5;
constexpr unsigned long LOOK_MS = 100;
// Looks before every dialog still up is closed: 60 seconds.
constexpr int32_t LOOKS = 600;
// Where a page stands while its screenshot is taken: right of the notebook window.
constexpr int SHOT_PAGE_X = 660;
// Looks a dialog is shown before it is answered.
constexpr int32_t DRAW_LOOKS = 3;

// While a lesson runs: each lesson page shown is gone on from with its go-on button, and every
// other dialog (a question or an alert a step brings up) is answered with its default button.
// Past the deadline every dialog still up is closed instead, so the lesson ends and the test
// fails rather than waits.
class AnswerEveryDialog {
public:
    AnswerEveryDialog() { timer = XtAppAddTimeOut(xAppContext(), LOOK_MS, &Look, this); }
    ~AnswerEveryDialog() {
        if (timer != 0) {
            XtRemoveTimeOut(timer);
        }
    }
    AnswerEveryDialog(const AnswerEveryDialog&) = delete;
    AnswerEveryDialog& operator=(const AnswerEveryDialog&) = delete;
    AnswerEveryDialog(AnswerEveryDialog&&) = delete;
    AnswerEveryDialog& operator=(AnswerEveryDialog&&) = delete;

    std::vector<std::string> pages;
    // Whether an object was selected whole (highlighted, not a caret) when each page came up.
    std::map<std::string, bool> selectedAt;
    std::set<int32_t> questions;
    bool timedOut = false;
    // Pages to take a screenshot of, as lesson-page-<name>.png, before going on.
    std::set<std::string> shots;
    // The prefix of a screenshot of each kind of question before it is answered; none when empty.
    std::string questionShots;
    // The page whose stop button is pressed instead of its go-on button; none when empty.
    std::string stopAt;
    // Every dialog other than a lesson page shown after the stop, in order.
    std::vector<int32_t> afterStop;

private:
    static void Look(XtPointer client, XtIntervalId* /*id*/) {
        auto* self = static_cast<AnswerEveryDialog*>(client);
        self->timer = 0;
        self->answer();
        self->timer = XtAppAddTimeOut(xAppContext(), LOOK_MS, &Look, self);
    }

    void answer() {
        ++looks;
        for (int32_t rid = FIRST_DIALOG; rid <= LAST_DIALOG; ++rid) {
            Widget dialog = test::ItemWidget(rid);
            if (!test::Showing(dialog)) {
                seen.erase(rid);
                continue;
            }
            // A dialog is left to draw for a few looks first.
            if (++seen[rid] < DRAW_LOOKS && looks <= LOOKS) {
                continue;
            }
            seen.erase(rid);
            if (looks > LOOKS) {
                timedOut = true;
                XtUnmanageChild(dialog);
                continue;
            }
            const LessonPage* page = PageOf(rid);
            Widget button = nullptr;
            if (page != nullptr) {
                if (pages.empty() || pages.back() != page->name) {
                    pages.emplace_back(page->name);
                    selectedAt[page->name] = CurrentSelList() != nullptr &&
                                             CurrentSelList()[0].obj != nullptr &&
                                             CurrentSelList()[0].pos == SEL_WHOLE;
                }
                if (shots.erase(page->name) != 0) {
                    // The page stands beside the notebook, which shows what the steps did.
                    XtVaSetValues(XtParent(dialog), XmNx, SHOT_PAGE_X, XmNy, 0, nullptr);
                    Settle();
                    XSync(xgGraph.xoDisplay, False);
                    Screenshot(std::string("lesson-page-") + page->name + ".png");
                }
                const bool stop = page->name == stopAt;
                button = test::ItemWidget(stop ? page->stopRid : page->okRid);
                stopped = stopped || stop;
            } else {
                if (stopped) {
                    afterStop.push_back(rid);
                }
                if (questions.insert(rid).second && !questionShots.empty()) {
                    XSync(xgGraph.xoDisplay, False);
                    Screenshot(questionShots + std::to_string(rid) + ".png");
                }
                XtVaGetValues(dialog, XmNdefaultButton, &button, nullptr);
            }
            if (button != nullptr) {
                XtCallCallbacks(button, XmNactivateCallback, nullptr);
            } else {
                XtUnmanageChild(dialog);
            }
            test::WakeUp(dialog);
        }
    }

    static const LessonPage* PageOf(int32_t rid) {
        for (const LessonPage& page : xLessonPages()) {
            if (page.dialogRid == rid) {
                return &page;
            }
        }
        return nullptr;
    }

    XtIntervalId timer = 0;
    int32_t looks = 0;
    bool stopped = false;
    std::map<int32_t, int32_t> seen;
};

// The rows of a theory as "S expr" and "C expr" lines, graphs as "G".
std::string RowsOf(MathObj theory) {
    std::string text;
    for (int32_t i = FirstSubObjIndex(theory); i < SubObjCount(theory); ++i) {
        const MathObj row = GetSubObj(theory, i);
        if (ObjType(row) == OBJ_STATEMENT || ObjType(row) == OBJ_CONCLUSION) {
            text += std::string(ObjType(row) == OBJ_CONCLUSION ? "C " : "S ") +
                    test::WriteExpr(StatementExpr(row)) + "\n";
        } else if (IsGraphObj(row)) {
            text += "G\n";
        } else if (ObjType(row) == OBJ_SUB_THEORY) {
            text += "T[\n" + RowsOf(row) + "]\n";
        }
    }
    return text;
}

// The last row of the notebook that `wanted` takes; null when none does.
template <typename Wanted>
MathObj LastRowWhere(Wanted wanted) {
    MathObj root = _frontFileView->notebook->root;
    for (int32_t i = SubObjCount(root) - 1; i >= FirstSubObjIndex(root); --i) {
        if (wanted(GetSubObj(root, i))) {
            return GetSubObj(root, i);
        }
    }
    return nullptr;
}

MathObj LastConclusion() {
    MathObj row = LastRowWhere([](MathObj r) { return ObjType(r) == OBJ_CONCLUSION; });
    return row != nullptr ? StatementExpr(row) : nullptr;
}

// What a conclusion says: the right side of an equation, else the whole.
MathObj Said(MathObj expr) {
    if (expr != nullptr && ObjType(expr) == OBJ_EQUAL) {
        return GetSubObj(expr, SubObjCount(expr) - 1);
    }
    return expr;
}

MathObj FirstVariable(MathObj obj) {
    if (ObjType(obj) == OBJ_VAR) {
        return obj;
    }
    if (IsLeafType(obj)) {
        return nullptr;
    }
    for (int32_t i = FirstSubObjIndex(obj); i < SubObjCount(obj); ++i) {
        if (MathObj found = FirstVariable(GetSubObj(obj, i))) {
            return found;
        }
    }
    return nullptr;
}

class LessonScriptsX11 : public test::NewNotebookFixture {
protected:
    // Runs the lesson with every page gone on from; its pages in the order shown.
    static std::vector<std::string> RunWhole(int32_t (*lesson)(), const std::string& shot) {
        const PressQueued presses;
        // The questions a step asks (which built-in a typed name means) are shown and
        // answered with their default button, as by a user who watches the lesson.
        const test::RealQuestions questions;
        AnswerEveryDialog answers;
        EXPECT_EQ(lesson(), 1);
        EXPECT_FALSE(answers.timedOut);
        Settle();
        Screenshot(shot);
        return answers.pages;
    }

    static std::string Rows() { return RowsOf(_frontFileView->notebook->root); }
};

TEST_F(LessonScriptsX11, TheFactoringLessonLeavesTheFactoredPolynomial) {
    const auto pages = RunWhole(&LessonC11, "lesson-C1-done.png");
    EXPECT_EQ(pages, (std::vector<std::string>{"C11", "C12", "C13", "C14"}));
    const std::string rows = Rows();
    EXPECT_NE(rows.find("S z^3-4*z+1\n"), std::string::npos) << rows;
    // The factored form has the polynomial's values.
    MathObj factored = Said(LastConclusion());
    ASSERT_NE(factored, nullptr) << rows;
    MathObj z = FirstVariable(factored);
    ASSERT_NE(z, nullptr) << rows;
    // The cubic's roots are written with complex cube roots: the value is taken as complex.
    for (const double at : {-1.5, 0.5, 2.25}) {
        BindVarReal(z, at);
        const auto value = CalcComplex(factored);
        UnbindVar(z);
        EXPECT_NEAR(value.re, at * at * at - 4 * at + 1, 1e-6) << at << rows;
        EXPECT_NEAR(value.im, 0, 1e-6) << at << rows;
    }
}

// Stop on a page ends the lesson there: no later step runs, no question about the
// polynomial's letter comes, and the lesson's overrides are back.
TEST_F(LessonScriptsX11, StopOnAPageEndsTheLessonThere) {
    for (const char* stopAt : {"C11", "C12", "C13"}) {
        SCOPED_TRACE(stopAt);
        DoCommand(CMD_FILE_NEW);
        Settle();
        _frontFileView->notebook->makeCurrent();
        const bool fortranish = _fortranish;
        const bool reSimplify = _autoReSimplify;
        const PressQueued presses;
        const test::RealQuestions questions;
        AnswerEveryDialog answers;
        answers.stopAt = stopAt;
        answers.shots = {stopAt};
        EXPECT_EQ(LessonC11(), 0);
        // Whatever the stop left queued has run.
        Settle();
        EXPECT_FALSE(answers.timedOut);
        EXPECT_EQ(answers.pages.back(), stopAt);
        EXPECT_TRUE(answers.afterStop.empty()) << answers.afterStop.front();
        EXPECT_EQ(_fortranish, fortranish);
        EXPECT_EQ(_autoReSimplify, reSimplify);
        const std::string rows = Rows();
        // Nothing was factored.
        EXPECT_EQ(rows.find("C "), std::string::npos) << rows;
        Screenshot(std::string("lesson-C1-stopped-") + stopAt + ".png");
    }
}

TEST_F(LessonScriptsX11, TheGraphLessonLeavesAGraphOfTheParabola) {
    const auto pages = RunWhole(&LessonE11, "lesson-E1-done.png");
    EXPECT_EQ(pages, (std::vector<std::string>{"E11", "E12", "E13", "E14"}));
    const std::string rows = Rows();
    EXPECT_NE(rows.find("S y=x^2\nG\n"), std::string::npos) << rows;
    // Drawn: the graph's picture is in the cache of drawn rows.
    MathObj graph = LastRowWhere([](MathObj r) { return IsGraphObj(r); });
    ASSERT_NE(graph, nullptr);
    EXPECT_NE(PixHashGet(graph), nullptr);
}

// The user-function lesson ends with g defined by g(?x) = ?x + sin(?x): Calculate gives g(3)
// its number and the graph of y = g(x) is drawn through that definition, without the red frame
// of a graph that cannot be drawn.
TEST_F(LessonScriptsX11, TheUserFunctionLessonGraphsTheFunctionItDefines) {
    const auto pages = RunWhole(&LessonG41, "lesson-G4-graph.png");
    EXPECT_EQ(pages.size(), 7U);
    const std::string rows = Rows();
    MathObj value = Said(LastConclusion());
    ASSERT_NE(value, nullptr) << rows;
    EXPECT_EQ(FirstVariable(value), nullptr) << rows;
    EXPECT_NEAR(CalcReal(value), 3 + std::sin(3.0), 1e-9) << rows;
    MathObj graph = LastRowWhere([](MathObj r) { return IsGraphObj(r); });
    ASSERT_NE(graph, nullptr) << rows;
    oPixMap* picture = PixHashGet(graph);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(test::ErrorPixels(*picture), 0) << rows;
}

TEST_F(LessonScriptsX11, TheIntegralLessonLeavesTheIntegralCalculated) {
    const auto pages = RunWhole(&LessonB21, "lesson-B2-done.png");
    EXPECT_EQ(pages.size(), 7U);
    const std::string rows = Rows();
    // The integral of x sin(x) from 1 to 3, typed slot by slot.
    MathObj typed = LastRowWhere([](MathObj r) { return ObjType(r) == OBJ_STATEMENT; });
    ASSERT_NE(typed, nullptr) << rows;
    EXPECT_EQ(test::WriteExpr(StatementExpr(typed)), "Integral((x*sin(x))*d*x):(1):(3)") << rows;
    // Calculate answered it with its number, sin 3 - 3 cos 3 - sin 1 + cos 1, not with an
    // antiderivative left between the limits.
    MathObj answer = Said(LastConclusion());
    ASSERT_NE(answer, nullptr) << rows;
    EXPECT_EQ(FirstVariable(answer), nullptr) << rows;
    EXPECT_NEAR(CalcReal(answer), std::sin(3.0) - 3 * std::cos(3.0) - std::sin(1.0) + std::cos(1.0),
                1e-5)
        << rows;
}

// Every other lesson of the Examples menu, run whole in a new notebook of its own: all its
// pages are gone on from and the notebook holds the rows its demonstration makes. The pages
// that show an example notebook are kept as screenshots.
TEST_F(LessonScriptsX11, EveryOtherLessonLeavesItsWork) {
    const struct {
        const char* name;
        int32_t (*lesson)();
        size_t pages;
        std::vector<std::string> rows;
    } cases[] = {
        {"C2", &LessonC21, 4, {"S x^3-x^2\nC x^3-x^2=x^2*(x-1)\n"}},
        {"C3", &LessonC31, 6, {"S x^2-5=3\nC (x^2-5)+5=3+5\nC x^2=8\n"}},
        {"D1", &LessonD11, 6, {"S 3*x+5=9\nC 3*x=9-5\nC 3*x=4\nC x=4*1/3\nC x=4/3\n"}},
        {"D2",
         &LessonD21,
         4,
         {"S x^2-5*x+3=0\nT[\nC x=(-(-5)+sqrt((-5)^2-4*1*((0+0+3)-0)))/(2*1)\n]\n"
          "T[\nC x=(-(-5)-sqrt((-5)^2-4*1*((0+0+3)-0)))/(2*1)\n]\n"}},
        {"D3", &LessonD31, 6, {"S log_x(4)=16\nC 4=x^16\nC x=4^(1/16)\n"}},
        {"E2", &LessonE21, 8, {"S y=x^2\nG\nS y_2=sin(x)\nG\n"}},
        {"E3", &LessonE31, 4, {"S P=(1,2)\nG\n"}},
        {"F1", &LessonF11, 4, {"S z=x^2-y^2\nG\n"}},
        {"F2", &LessonF21, 8, {"S z=x^2+y^2\nG\nS z_2=x-y\nG\n"}},
        {"F3", &LessonF31, 4, {"S P=(1,2,-3)\nG\n"}},
        {"F4", &LessonF41, 4, {"S F=(t,t^2,t^3)\nG\n"}},
        {"G1", &LessonG11, 5, {"S x=2\nS x=3\nS x+9\nC x+9=11\n"}},
        {"G2", &LessonG21, 5, {"S y=4\nT[\nS y=9\nS y+13\n", "C y+13=22\n]\n"}},
        {"G3",
         &LessonG31,
         5,
         {"S sin(2*x)\nC sin(2*x)=2*sin(x)*cos(x)\nS sin(2*z)\nS sin(2*z)\n"
          "C sin(2*z)=2*sin(z)*cos(z)\n"}},
        // The graph of y = g(x) samples g where it has no value; the failed evaluations leave
        // the calculator's stack as it was (the test fails on the EndCalc check otherwise).
        // Calculate evaluates g(3) through the definition g(?x) = ?x + sin(?x) (the first rule
        // is for g(x) only).
        {"G4",
         &LessonG41,
         7,
         {"S g(3)\nS g(?x)=?x+sin(?x)\nS g(3)\nC g(3)=3.14112", "S y=g(x)\nG\n"}},
        {"G5", &LessonG51, 4, {"S y_1=x^2-3\nG\nS y_2=2*x+1\n"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DoCommand(CMD_FILE_NEW);
        Settle();
        _frontFileView->notebook->makeCurrent();
        const PressQueued presses;
        // As in a whole run: each question a step asks shows and takes its default button
        // (a typed built-in name takes its built-in meaning).
        const test::RealQuestions questions;
        AnswerEveryDialog answers;
        // C21 to C23: the collecting lesson's first page, its page 2 saying Go On selects the
        // expression (nothing highlighted yet), and page 3 with the expression selected.
        answers.shots = {"C21", "C22", "C23", "G21", "G31", "G34",
                         "G41", "G44", "G46", "G51", "G52"};
        EXPECT_EQ(c.lesson(), 1);
        EXPECT_FALSE(answers.timedOut);
        EXPECT_EQ(answers.pages.size(), c.pages);
        Settle();
        Screenshot(std::string("lesson-") + c.name + "-done.png");
        const std::string rows = Rows();
        for (const std::string& part : c.rows) {
            EXPECT_NE(rows.find(part), std::string::npos) << part << " in\n" << rows;
        }
        // No step ends in an error alert.
        EXPECT_EQ(answers.questions.count(rid_xErrorDialog), 0U) << rows;
        if (std::string_view(c.name) == "C2") {
            // Page 2 says Go On selects the expression: only the caret stands after it while
            // the page shows, and the expression is highlighted when page 3 comes.
            EXPECT_FALSE(answers.selectedAt["C22"]);
            EXPECT_TRUE(answers.selectedAt["C23"]);
        }
    }
}

} // namespace
} // namespace qv
