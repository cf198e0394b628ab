// The lessons of the Examples menu on graphs: a curve, two curves in one graph and a point in
// the plane; a surface, two surfaces, a point in space and a space curve.

#include <array>

#include "gen/lesson_pages_gen.h"
#include "lessons/lesson_item.h"
#include "lessons/lesson_pages.h"
#include "lessons/lesson_run.h"
#include "lessons/lesson_script.h"
#include "lessons/lesson_steps.h"

namespace qv {
int32_t LessonE11() {
    // y = x^2 graphed.
    const std::array<LessonPageSteps, 4> pages = {{
        {&RunE11Dialog, {CMD_NEW_STATEMENT, 'y', '=', 'x', '^', '2'}},
        {&RunE12Dialog, {CMD_SELECT_RELATION}},
        {&RunE13Dialog, {&LessonLinearGraph}},
        {&RunE14Dialog, {}},
    }};
    return RunLesson(0, pages);
}

int32_t LessonE21() {
    // y = x^2 and its graph, then y_2 = sin(x), and one graph of both.
    const std::array<LessonPageSteps, 8> pages = {{
        {&RunE21Dialog, {CMD_NEW_STATEMENT, 'y', '=', 'x', '^', '2'}},
        {&RunE22Dialog, {CMD_SELECT_RELATION}},
        {&RunE23Dialog, {&LessonLinearGraph}},
        {&RunE24Dialog, {CMD_NEW_STATEMENT, 'y', '=', 's', 'i', 'n', '(', 'x'}},
        {&RunE25Dialog, {CMD_SELECT_RELATION, CMD_SELECT_FIRST, LESSON_STEP_PAUSE, '_', '2'}},
        {&RunE26Dialog, {&LessonSelectBothRelations}},
        {&RunE27Dialog, {&LessonLinearGraph}},
        {&RunE28Dialog, {}},
    }};
    return RunLesson(0, pages);
}

int32_t LessonE31() {
    // The point (1, 2) plotted by the scatter graph.
    const std::array<LessonPageSteps, 4> pages = {{
        {&RunE31Dialog, {CMD_NEW_STATEMENT, 'P', '=', '(', '1', ',', '2'}},
        {&RunE32Dialog, {CMD_SELECT_RELATION, CMD_CLARIFY}},
        {&RunE33Dialog, {&LessonScatterGraph}},
        {&RunE34Dialog, {}},
    }};
    return RunLesson(0, pages);
}

int32_t LessonF11() {
    // The surface z = x^2 - y^2.
    const std::array<LessonPageSteps, 4> pages = {{
        {&RunF11Dialog, {CMD_NEW_STATEMENT, 'z', '=', 'x', '^', '2', '-', 'y', '^', '2'}},
        {&RunF12Dialog, {CMD_SELECT_RELATION}},
        {&RunF13Dialog, {&LessonSurfaceGraph}},
        {&RunF14Dialog, {}},
    }};
    return RunLesson(LESSON_FORTRANISH, pages);
}

int32_t LessonF21() {
    // z = x^2 + y^2 and its graph, then z_2 = x - y, and one graph of both.
    const std::array<LessonPageSteps, 8> pages = {{
        {&RunF21Dialog, {CMD_NEW_STATEMENT, 'z', '=', 'x', '^', '2', '+', 'y', '^', '2'}},
        {&RunF22Dialog, {CMD_SELECT_RELATION}},
        {&RunF23Dialog, {&LessonSurfaceGraph}},
        {&RunF24Dialog, {CMD_NEW_STATEMENT, 'z', '=', 'x', '-', 'y'}},
        {&RunF25Dialog, {CMD_SELECT_RELATION, CMD_SELECT_FIRST, LESSON_STEP_PAUSE, '_', '2'}},
        {&RunF26Dialog, {&LessonSelectBothRelations}},
        {&RunF27Dialog, {&LessonSurfaceGraph}},
        {&RunF28Dialog, {}},
    }};
    return RunLesson(LESSON_FORTRANISH, pages);
}

int32_t LessonF31() {
    // The point (1, 2, -3) plotted by the 3-D scatter graph.
    const std::array<LessonPageSteps, 4> pages = {{
        {&RunF31Dialog, {CMD_NEW_STATEMENT, 'P', '=', '(', '1', ',', '2', ',', '-', '3'}},
        {&RunF32Dialog, {CMD_SELECT_RELATION, CMD_CLARIFY}},
        {&RunF33Dialog, {&LessonScatter3DGraph}},
        {&RunF34Dialog, {}},
    }};
    return RunLesson(LESSON_FORTRANISH, pages);
}

int32_t LessonF41() {
    // The space curve F = (t, t^2, t^3).
    const std::array<LessonPageSteps, 4> pages = {{
        {&RunF41Dialog,
         {CMD_NEW_STATEMENT, 'F', '=', '(', 't', ',', 't', '^', '2', ',', 't', '^', '3'}},
        {&RunF42Dialog, {CMD_SELECT_RELATION}},
        {&RunF43Dialog, {&LessonSpaceCurveGraph}},
        {&RunF44Dialog, {}},
    }};
    return RunLesson(LESSON_FORTRANISH, pages);
}

QV_LESSON_ITEM(EGraph2E1, LessonE11)
QV_LESSON_ITEM(EGraph2E2, LessonE21)
QV_LESSON_ITEM(EGraph2E3, LessonE31)
QV_LESSON_ITEM(EGraph3F1, LessonF11)
QV_LESSON_ITEM(EGraph3F2, LessonF21)
QV_LESSON_ITEM(EGraph3F3, LessonF31)
QV_LESSON_ITEM(EGraph3F4, LessonF41)

} // namespace qv
