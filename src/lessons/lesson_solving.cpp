// The lessons of the Examples menu on manipulating and solving: collecting terms, working on
// both sides of an equation, moving terms over, and isolating a variable.

#include <array>

#include "gen/lesson_pages_gen.h"
#include "lessons/lesson_examples.h"
#include "lessons/lesson_item.h"
#include "lessons/lesson_pages.h"
#include "lessons/lesson_run.h"
#include "lessons/lesson_script.h"
#include "lessons/lesson_steps.h"

namespace qv {

int32_t LessonC21() {
    // x^3 - x^2 collected; the page shows it first as a small notebook.
    const std::array<LessonPageSteps, 4> pages = {{
        {&RunC21Dialog,
         {CMD_NEW_STATEMENT, 'x', '^', '3', '-', 'x', '^', '2'},
         &LessonExampleCollect},
        {&RunC22Dialog, {QV_SELECT_EXPRESSION}},
        {&RunC23Dialog, {CMD_COLLECT}},
        {&RunC24Dialog, {}},
    }};
    return RunLesson(LESSON_FORTRANISH | LESSON_NO_RESIMPLIFY | LESSON_RECALC, pages);
}

int32_t LessonC31() {
    // 5 added to both sides of x^2 - 5 = 3 by Apply, then simplified.
    const std::array<LessonPageSteps, 6> pages = {{
        {&RunC31Dialog, {CMD_NEW_STATEMENT, 'x', '^', '2', '-', '5', '=', '3'}},
        {&RunC32Dialog, {QV_SELECT_EXPRESSION}},
        {&RunC33Dialog, {CMD_APPLY}},
        // The second Apply finishes the one in progress.
        {&RunC34Dialog, {'+', '5', LESSON_STEP_PAUSE, CMD_APPLY}},
        {&RunC35Dialog, {QV_SELECT_EXPRESSION}},
        {&RunC36Dialog, {CMD_SIMPLIFY}},
    }};
    return RunLesson(LESSON_FORTRANISH | LESSON_NO_RESIMPLIFY, pages);
}

int32_t LessonD11() {
    // 3x + 5 = 9 solved by moving the 5 and then the 3 over, simplifying after each.
    const std::array<LessonPageSteps, 6> pages = {{
        {&RunD11Dialog, {CMD_NEW_STATEMENT, '3', '*', 'x', '+', '5', '=', '9'}},
        {&RunD12Dialog, {&LessonSelectLastTerm, LESSON_STEP_PAUSE, CMD_MOVE_OVER}},
        {&RunD13Dialog, {QV_SELECT_EXPRESSION, CMD_SIMPLIFY}},
        {&RunD14Dialog, {&LessonSelectFirstFactor, LESSON_STEP_PAUSE, CMD_MOVE_OVER}},
        {&RunD15Dialog, {QV_SELECT_EXPRESSION, CMD_SIMPLIFY}},
        {&RunD16Dialog, {}},
    }};
    return RunLesson(LESSON_NO_RESIMPLIFY, pages);
}

int32_t LessonD21() {
    // x^2 - 5x + 3 = 0 solved for x by Isolate, with both x selected: the two roots of the
    // quadratic formula, each in a case of its own.
    const std::array<LessonPageSteps, 4> pages = {{
        {&RunD21Dialog, {CMD_NEW_STATEMENT, 'x', '^', '2', '-', '5', '*', 'x', '+', '3', '=', '0'}},
        {&RunD22Dialog, {CMD_SELECT_RELATION}},
        {&RunD23Dialog, {&LessonSelectQuadraticVariable, LESSON_STEP_PAUSE, CMD_ISOLATE}},
        {&RunD24Dialog, {}},
    }};
    return RunLesson(LESSON_NO_RESIMPLIFY, pages);
}

int32_t LessonD31() {
    // log_x(4) = 16 solved for x: Isolate on the logarithm's argument gives 4 = x^16, and
    // Isolate on that x gives x = 4^(1/16).
    const std::array<LessonPageSteps, 6> pages = {{
        {&RunD31Dialog, {CMD_NEW_STATEMENT, 'l', 'o', 'g', '_', 'x', '(', '4', ')', '=', '1', '6'}},
        {&RunD32Dialog, {CMD_SELECT_RELATION}},
        {&RunD33Dialog, {&LessonSelectArgument, LESSON_STEP_PAUSE, CMD_ISOLATE}},
        {&RunD34Dialog, {&LessonSelectVariable, LESSON_STEP_PAUSE, CMD_ISOLATE}},
        {&RunD35Dialog, {&LessonSelectVariable}},
        {&RunD36Dialog, {}},
    }};
    return RunLesson(LESSON_NO_RESIMPLIFY, pages);
}

QV_LESSON_ITEM(EManipC2, LessonC21)
QV_LESSON_ITEM(EManipC3, LessonC31)
QV_LESSON_ITEM(ESolveD1, LessonD11)
QV_LESSON_ITEM(ESolveD2, LessonD21)
QV_LESSON_ITEM(ESolveD3, LessonD31)

} // namespace qv
