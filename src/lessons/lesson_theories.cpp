// The G lessons of the Examples menu: working statements, sub-theories, rules, user
// functions and the lines of a graph. Each runs with Fortran-style input, without
// re-simplification and with immediate recalculation, and most show a small example notebook
// before the program types the same rows.

#include <array>

#include "gen/lesson_pages_gen.h"
#include "lessons/lesson_examples.h"
#include "lessons/lesson_item.h"
#include "lessons/lesson_pages.h"
#include "lessons/lesson_run.h"
#include "lessons/lesson_script.h"
#include "lessons/lesson_steps.h"

namespace qv {
namespace {

constexpr uint8_t G_OVERRIDES = LESSON_FORTRANISH | LESSON_NO_RESIMPLIFY | LESSON_RECALC;
// A new rule row of two placeholders, its left side selected.
constexpr CommandCode NEW_RULE = CMD_ROWS_FROM_EQUATIONS;
// The function's name as a key.
constexpr CommandCode FUNCTION_KEY = LESSON_FUNCTION_NAME;

} // namespace

int32_t LessonG11() {
    // x = 2, x = 3 and x + 9: which x? The first becomes the working statement.
    const std::array<LessonPageSteps, 5> pages = {{
        {&RunG11Dialog,
         {CMD_NEW_STATEMENT, 'x', '=', '2', CMD_NEW_STATEMENT, 'x', '=', '3', CMD_NEW_STATEMENT,
          'x', '+', '9', QV_SELECT_EXPRESSION}},
        {&RunG12Dialog, {CMD_CALCULATE}},
        {&RunG13Dialog, {&LessonSelectFirstOfThree}},
        {&RunG14Dialog, {CMD_WORKING_ON}},
        {&RunG15Dialog, {}},
    }};
    return RunLesson(G_OVERRIDES, pages);
}

int32_t LessonG21() {
    // y = 4, y = 7 and y + 13; the last two grouped into a sub-theory, then 7 changed to 9.
    const std::array<LessonPageSteps, 5> pages = {{
        {&RunG21Dialog,
         {CMD_NEW_STATEMENT, 'y', '=', '4', CMD_NEW_STATEMENT, 'y', '=', '7', CMD_NEW_STATEMENT,
          'y', '+', '1', '3', QV_SELECT_EXPRESSION},
         &LessonExampleTwoValues},
        {&RunG22Dialog, {CMD_CALCULATE}},
        {&RunG23Dialog,
         {&LessonSelectLastStatement, &LessonSelectTwoRows, LESSON_STEP_PAUSE,
          CMD_GROUP_INTO_SUB_THEORY}},
        {&RunG24Dialog, {&LessonSelectLastStatement, CMD_CALCULATE}},
        {&RunG25Dialog,
         {&LessonSelectLastStatement, &LessonSelectValueAbove, LESSON_STEP_PAUSE, '9'}},
    }};
    return RunLesson(G_OVERRIDES, pages);
}

int32_t LessonG31() {
    // The rule sin(2x) -> 2 sin(x) cos(x) used by Simplify, then its pattern-letter form.
    const std::array<LessonPageSteps, 5> pages = {{
        {&RunG31Dialog,
         {NEW_RULE, 's', 'i', 'n', '(', '2', '*', 'x', CMD_TAB, '2', '*', 's',
          'i',      'n', '(', 'x', ')', '*', 'c', 'o', 's',     '(', 'x', &LessonRuleForSimplify},
         &LessonExampleRuleUsed},
        {&RunG32Dialog,
         {CMD_NEW_STATEMENT, 's', 'i', 'n', '(', '2', '*', 'x', QV_SELECT_EXPRESSION, CMD_SIMPLIFY},
         &LessonExampleRule},
        {&RunG33Dialog,
         {CMD_NEW_STATEMENT, 's', 'i', 'n', '(', '2', '*', 'z', QV_SELECT_EXPRESSION, CMD_SIMPLIFY},
         &LessonExampleRuleUsed},
        {&RunG34Dialog,
         {NEW_RULE,
          's',
          'i',
          'n',
          '(',
          '2',
          '*',
          '?',
          'x',
          CMD_TAB,
          '2',
          '*',
          's',
          'i',
          'n',
          '(',
          '?',
          'x',
          ')',
          '*',
          'c',
          'o',
          's',
          '(',
          '?',
          'x',
          &LessonRuleForSimplify,
          LESSON_STEP_PAUSE,
          CMD_NEW_STATEMENT,
          's',
          'i',
          'n',
          '(',
          '2',
          '*',
          'z',
          QV_SELECT_EXPRESSION,
          CMD_SIMPLIFY},
         &LessonExamplePatternRule},
        {&RunG35Dialog, {}},
    }};
    return RunLesson(G_OVERRIDES, pages);
}

int32_t LessonG41() {
    // The user function g: first a rule g(x) -> x + sin(x) that fits g(x) only, then the
    // definition g(?x) = ?x + sin(?x) for any argument, used by Calculate and graphed.
    const std::array<LessonPageSteps, 7> pages = {{
        {&RunG41Dialog,
         {NEW_RULE, FUNCTION_KEY, '(', 'x', CMD_TAB, 'x', '+', 's', 'i', 'n', '(', 'x',
          &LessonRuleForSimplify},
         &LessonExampleFunction},
        {&RunG42Dialog, {CMD_NEW_STATEMENT, FUNCTION_KEY, '(', '3', QV_SELECT_EXPRESSION}},
        {&RunG43Dialog, {CMD_CALCULATE}, &LessonExampleFunctionUsed},
        // The definition that numbers use: an equation whose parameter is a pattern letter.
        // Calculate and the graph evaluate g through it; a rule only rewrites expressions.
        {&RunG44Dialog,
         {CMD_NEW_STATEMENT, FUNCTION_KEY, '(', '?', 'x', ')', '=', '?', 'x', '+', 's', 'i', 'n',
          '(', '?', 'x'},
         &LessonExamplePatternFunction},
        {&RunG45Dialog,
         {CMD_NEW_STATEMENT, FUNCTION_KEY, '(', '3', QV_SELECT_EXPRESSION, CMD_CALCULATE},
         &LessonExamplePatternFunction},
        {&RunG46Dialog,
         {CMD_NEW_STATEMENT, 'y', '=', FUNCTION_KEY, '(', 'x', CMD_SELECT_RELATION,
          &LessonLinearGraph},
         &LessonExampleFunctionGraphed},
        {&RunG47Dialog, {}},
    }};
    return RunLesson(G_OVERRIDES, pages);
}

int32_t LessonG51() {
    // y_1 = x^2 - 3 and y_2 = 2x + 1 in one graph, the second as a line added to it; then a
    // line's colour set.
    const std::array<LessonPageSteps, 4> pages = {{
        {&RunG51Dialog,
         {CMD_NEW_STATEMENT, 'y', '_', '1', '=', 'x', '^', '2', '-', '3',
          CMD_NEW_STATEMENT, 'y', '_', '2', '=', '2', '*', 'x', '+', '1'},
         &LessonExampleTwoLines},
        {&RunG52Dialog,
         {&LessonSelectRelationAbove, &LessonLinearGraph, LESSON_STEP_PAUSE,
          &LessonSelectLastStatement, &LessonGraphLine, LESSON_STEP_PAUSE, &LessonShowGraphDetails},
         &LessonExampleTwoLines},
        {&RunG53Dialog, {}, &LessonExampleTwoLines},
        {&RunG54Dialog, {&LessonColourGraphLine}},
    }};
    return RunLesson(G_OVERRIDES, pages);
}

QV_LESSON_ITEM(G1G1, LessonG11)
QV_LESSON_ITEM(G1G2, LessonG21)
QV_LESSON_ITEM(G1G3, LessonG31)
QV_LESSON_ITEM(G1G4, LessonG41)
QV_LESSON_ITEM(G1G5, LessonG51)

} // namespace qv
