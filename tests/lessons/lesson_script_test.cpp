// Lessons of several pages, with their pages answered by script and their steps recorded:
// each page the user goes on from is followed by its steps, a stopped page ends the lesson
// with nothing after it, and the overrides are back whichever way the lesson ends.

#include "lessons/lesson_script.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "base/command_codes.h"
#include "base/error_codes.h"
#include "display/draw.h"
#include "gen/lesson_pages_gen.h"
#include "lessons/lesson_run.h"
#include "lessons/lesson_steps.h"
#include "math/simplify.h"
#include "math/statement.h"
#include "math/store.h"
#include "math/type_chars.h"
#include "notebook/edit_modes.h"
#include "support/expr_text.h"
#include "support/notebook_fixture.h"
#include "support/thrown_code.h"
#include "x11/process_services.h"
#include "x11/runner_seam.h"

namespace qv {
namespace {

class StepRecorder final : public LessonStepSink {
public:
    void command(CommandCode code) override { commands.push_back(code); }
    void engine(void (*step)()) override { engines.push_back(step); }
    std::vector<CommandCode> commands;
    std::vector<void (*)()> engines;

private:
    ScopedSeam<LessonStepSink> installed{*this};
};

// The rows of an example notebook as text: "x^3-x^2; sin(2*x) -> 2*sin(x)*cos(x)".
std::string ExampleText(MathObj root) {
    std::string text;
    for (int32_t i = FirstSubObjIndex(root); i < SubObjCount(root); ++i) {
        MathObj row = GetSubObj(root, i);
        text += text.empty() ? "" : "; ";
        if (ObjType(row) == OBJ_RULE) {
            const int32_t first = FirstSubObjIndex(row);
            text += test::WriteExpr(GetSubObj(row, first)) + " -> " +
                    test::WriteExpr(GetSubObj(row, first + 1));
        } else {
            text += test::WriteExpr(StatementExpr(row));
        }
    }
    return text;
}

// Goes on from the first `goOn` pages, then stops; notes the pages shown and the example
// notebook each showed.
class PageScript final : public DialogRunnerProvider {
public:
    explicit PageScript(size_t goOn)
        : goOn(goOn) {}
    int32_t run(std::string_view runner, void* /*record*/, RealRunner /*real*/) override {
        shown.emplace_back(runner);
        examples.push_back(_dialogObj != nullptr ? ExampleText(_dialogObj) : "");
        return shown.size() <= goOn ? 1 : 0;
    }
    size_t goOn;
    std::vector<std::string> shown;
    std::vector<std::string> examples;

private:
    ScopedSeam<DialogRunnerProvider> installed{*this};
};

// Pauses end at once on a queued key, or on Escape at the `escapeAt`-th look.
class Keys final : public KeyEventSource {
public:
    explicit Keys(int32_t escapeAt = 0)
        : escapeAt(escapeAt) {}
    std::optional<bool> takeEscape() override { return ++looks == escapeAt; }
    bool pressPending() override { return true; }
    int32_t escapeAt;
    int32_t looks = 0;

private:
    ScopedSeam<KeyEventSource> installed{*this};
};

std::vector<CommandCode> Keyed(std::string_view keys) {
    return {keys.begin(), keys.end()};
}

class LessonScripts : public test::NotebookFixture {};

TEST_F(LessonScripts, PageAnswersGiveTheStepsUpToTheStop) {
    const std::vector<CommandCode> a1 = {CMD_NEW_STATEMENT, 'y', '=', 'x', '^', '2'};
    const std::vector<std::string> pages = {"RunA11Dialog", "RunA12Dialog", "RunA13Dialog",
                                            "RunA14Dialog", "RunA15Dialog", "RunA16Dialog"};
    for (size_t goOn = 0; goOn <= pages.size(); ++goOn) {
        SCOPED_TRACE(goOn);
        StepRecorder steps;
        PageScript answers(goOn);
        Keys keys;
        EXPECT_EQ(LessonA11(), goOn == pages.size() ? 1 : 0);
        // Pages up to the stopped one, and the steps of those gone on from only.
        const size_t shown = std::min(goOn + 1, pages.size());
        EXPECT_EQ(answers.shown, std::vector<std::string>(pages.begin(), pages.begin() + shown));
        EXPECT_EQ(steps.commands, std::vector<CommandCode>(a1.begin(), a1.begin() + goOn));
        // A pause before and after each page's steps.
        EXPECT_EQ(keys.looks, static_cast<int32_t>(2 * goOn));
    }
}

TEST_F(LessonScripts, EachEnteringLessonTypesItsExpression) {
    const std::vector<CommandCode> select = {CMD_SELECT_ROW, CMD_SELECT_IN};
    auto join = [](std::initializer_list<std::vector<CommandCode>> parts) {
        std::vector<CommandCode> all;
        for (const auto& part : parts) {
            all.insert(all.end(), part.begin(), part.end());
        }
        return all;
    };
    const struct {
        const char* name;
        int32_t (*lesson)();
        std::vector<CommandCode> commands;
    } cases[] = {
        {"A2", &LessonA21, join({{CMD_NEW_STATEMENT}, Keyed("sin(\\(x-1"), select, Keyed("=e^2")})},
        {"A3", &LessonA31,
         join({{CMD_NEW_STATEMENT}, Keyed("5-x"), select, Keyed("/(2+x"), select, Keyed("=ln(3")})},
        {"A4", &LessonA41, join({{CMD_NEW_STATEMENT}, Keyed("'p-e+30'o")})},
        {"B1", &LessonB11,
         join({{CMD_NEW_STATEMENT}, Keyed("13^2-5*sin(3"), select, {CMD_CALCULATE}})},
        {"B2", &LessonB21,
         join({{CMD_NEW_STATEMENT, CMD_DEFINITE_INTEGRAL},
               Keyed("(x*sin(x"),
               {CMD_TAB, 'x', CMD_TAB, '1', CMD_TAB, '3'},
               select,
               {CMD_CALCULATE}})},
        {"B3", &LessonB31, join({{CMD_NEW_STATEMENT}, Keyed("sin(30'o"), select, {CMD_SIMPLIFY}})},
        {"C1", &LessonC11, join({{CMD_NEW_STATEMENT}, Keyed("z^3-4*z+1"), select, {CMD_FACTOR}})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StepRecorder steps;
        PageScript answers(100);
        Keys keys;
        EXPECT_EQ(c.lesson(), 1);
        EXPECT_EQ(steps.commands, c.commands);
    }
}

// Every lesson shows its own pages in order, ends on its demonstration's last step, and shows
// its example notebooks on the pages that draw one; none is left as the dialog object.
TEST_F(LessonScripts, EachLaterLessonShowsItsPagesAndExamples) {
    const std::string rule = "sin(2*x) -> 2*sin(x)*cos(x)";
    const std::string pattern = "sin(2*?x) -> 2*sin(?x)*cos(?x)";
    const std::string function = "g(x) -> x+sin(x)";
    const std::string general = "g(?x)=?x+sin(?x)";
    const std::string lines = "y_1=x^2-3; y_2=2*x+1";
    const struct {
        const char* prefix;
        int32_t (*lesson)();
        size_t pages;
        // The example of each page that shows one, by page number (1 first).
        std::vector<std::pair<size_t, std::string>> examples;
        CommandCode lastCommand;
        void (*lastEngine)();
    } cases[] = {
        {"C2", &LessonC21, 4, {{1, "x^3-x^2"}}, CMD_COLLECT, nullptr},
        {"C3", &LessonC31, 6, {}, CMD_SIMPLIFY, nullptr},
        {"D1", &LessonD11, 6, {}, CMD_SIMPLIFY, &LessonSelectFirstFactor},
        {"D2", &LessonD21, 4, {}, CMD_ISOLATE, &LessonSelectQuadraticVariable},
        {"D3", &LessonD31, 6, {}, CMD_ISOLATE, &LessonSelectVariable},
        {"E1", &LessonE11, 4, {}, CMD_SELECT_RELATION, &LessonLinearGraph},
        {"E2", &LessonE21, 8, {}, '2', &LessonLinearGraph},
        {"E3", &LessonE31, 4, {}, CMD_CLARIFY, &LessonScatterGraph},
        {"F1", &LessonF11, 4, {}, CMD_SELECT_RELATION, &LessonSurfaceGraph},
        {"F2", &LessonF21, 8, {}, '2', &LessonSurfaceGraph},
        {"F3", &LessonF31, 4, {}, CMD_CLARIFY, &LessonScatter3DGraph},
        {"F4", &LessonF41, 4, {}, CMD_SELECT_RELATION, &LessonSpaceCurveGraph},
        {"G1", &LessonG11, 5, {}, CMD_WORKING_ON, &LessonSelectFirstOfThree},
        {"G2", &LessonG21, 5, {{1, "y=4; y=7; y+13"}}, '9', &LessonSelectValueAbove},
        {"G3",
         &LessonG31,
         5,
         {{1, rule + "; sin(2*x); sin(2*z)"},
          {2, rule},
          {3, rule + "; sin(2*x); sin(2*z)"},
          {4, pattern + "; sin(2*z)"}},
         CMD_SIMPLIFY,
         &LessonRuleForSimplify},
        {"G4",
         &LessonG41,
         7,
         {{1, function},
          {3, function + "; g(3)"},
          {4, general + "; g(3)"},
          {5, general + "; g(3)"},
          {6, general + "; y=g(x)"}},
         CMD_SELECT_RELATION,
         &LessonLinearGraph},
        {"G5", &LessonG51, 4, {{1, lines}, {2, lines}, {3, lines}}, '1', &LessonColourGraphLine},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.prefix);
        StepRecorder steps;
        PageScript answers(100);
        Keys keys;
        EXPECT_EQ(c.lesson(), 1);
        ASSERT_EQ(answers.shown.size(), c.pages) << testing::PrintToString(answers.shown);
        for (size_t i = 0; i < c.pages; ++i) {
            EXPECT_EQ(answers.shown[i],
                      "Run" + std::string(c.prefix) + std::to_string(i + 1) + "Dialog");
            std::string expected;
            for (const auto& [page, text] : c.examples) {
                expected = page == i + 1 ? text : expected;
            }
            EXPECT_EQ(answers.examples[i], expected) << "page " << i + 1;
        }
        EXPECT_EQ(_dialogObj, nullptr);
        ASSERT_FALSE(steps.commands.empty());
        EXPECT_EQ(steps.commands.front(),
                  c.prefix == std::string("G3") || c.prefix == std::string("G4")
                      ? CMD_ROWS_FROM_EQUATIONS
                      : CMD_NEW_STATEMENT);
        EXPECT_EQ(steps.commands.back(), c.lastCommand);
        if (c.lastEngine != nullptr) {
            ASSERT_FALSE(steps.engines.empty());
            EXPECT_EQ(steps.engines.back(), c.lastEngine);
        } else {
            EXPECT_TRUE(steps.engines.empty());
        }
    }
}

// A lesson stopped at a page with an example notebook ends there, with the example gone.
TEST_F(LessonScripts, AStopAtAnExamplePageRunsNothingMore) {
    StepRecorder steps;
    PageScript answers(0);
    Keys keys;
    EXPECT_EQ(LessonG31(), 0);
    EXPECT_EQ(answers.shown, std::vector<std::string>{"RunG31Dialog"});
    EXPECT_FALSE(answers.examples.front().empty());
    EXPECT_TRUE(steps.commands.empty());
    EXPECT_TRUE(steps.engines.empty());
    EXPECT_EQ(_dialogObj, nullptr);
}

// Factoring types its polynomial as it stands: re-simplification is off while the lesson
// runs, and back on after it.
TEST_F(LessonScripts, FactoringRunsWithoutReSimplification) {
    class Watch final : public LessonStepSink {
    public:
        void command(CommandCode /*code*/) override { reSimplifyOff += _autoReSimplify ? 0 : 1; }
        void engine(void (* /*step*/)()) override {}
        int32_t reSimplifyOff = 0;

    private:
        ScopedSeam<LessonStepSink> installed{*this};
    };
    _autoReSimplify = true;
    Watch steps;
    PageScript answers(100);
    Keys keys;
    EXPECT_EQ(LessonC11(), 1);
    EXPECT_EQ(steps.reSimplifyOff, 13);
    EXPECT_TRUE(_autoReSimplify);
}

TEST_F(LessonScripts, EscapeInAPauseEndsTheLessonWithItsOverridesBack) {
    _fortranish = false;
    _autoReSimplify = true;
    const LessonPageSteps pages[] = {{&RunA11Dialog, {CMD_NEW_STATEMENT}}, {&RunA12Dialog, {'y'}}};
    StepRecorder steps;
    PageScript answers(100);
    // The pause after the first page's steps.
    Keys keys(2);
    const int32_t code = test::ThrownCode(
        [&pages] { (void)RunLesson(LESSON_FORTRANISH | LESSON_NO_RESIMPLIFY, pages); });
    EXPECT_EQ(code, oUserInterruptError);
    EXPECT_EQ(steps.commands, std::vector<CommandCode>{CMD_NEW_STATEMENT});
    EXPECT_EQ(answers.shown.size(), 1U);
    EXPECT_FALSE(_fortranish);
    EXPECT_TRUE(_autoReSimplify);
}

} // namespace
} // namespace qv
