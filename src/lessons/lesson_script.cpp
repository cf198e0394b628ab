/*
 * Plays guided lessons by alternating dialog pages with scripted input to the notebook. A lesson
 * is a table of pages, each pairing a page runner with the steps to perform once the user goes on.
 * RunLesson walks the table in order and stops at the first answer other than 1. A step is a
 * character, a command code or an engine function, and it reaches the notebook through a
 * replaceable sink. The overrides span the whole walk, so the settings hold from page to page.
 */
#include "lessons/lesson_script.h"

#include <array>

#include "dialogs/dialog_items.h"
#include "dispatch/dispatch.h"
#include "dispatch/file_commands.h"
#include "gen/lesson_pages_gen.h"
#include "lessons/lesson_item.h"
#include "lessons/lesson_pages.h"
#include "lessons/lesson_run.h"
#include "math/store.h"
#include "notebook/notebook.h"

namespace qv {
namespace {

class NotebookSteps final : public LessonStepSink {
public:
    // Characters and menu commands share one code type, so 'y' and CMD_NEW_STATEMENT both arrive
    // here.
    void command(CommandCode code) override { DoCommand(code); }
    void engine(void (*step)()) override { DoEngineCommand(step); }
};

} // namespace

LessonStepSink& SeamDefault<LessonStepSink>::instance() {
    static NotebookSteps steps;
    return steps;
}

int32_t RunLesson(uint8_t overrides, std::span<const LessonPageSteps> pages) {
    // A notebook has to be there before the overrides are built, because their constructor skips
    // the recalculation setting when none is current.
    if (CurrentNotebook() == nullptr) {
        DoCommand(CMD_FILE_NEW);
    }
    // Put back on every way out: the end, a stopped page, an error, Escape in a pause.
    LessonOverrides set(overrides);
    LessonStepSink& sink = seam<LessonStepSink>();
    for (const LessonPageSteps& page : pages) {
        LessonPageRecord record;
        // The page's example notebook is its dialog object while it is shown, and goes with it.
        const OwnedObj example(page.example != nullptr ? page.example() : nullptr);
        int32_t answer = 0;
        {
            // The inner block ends this scope before the pauses and steps begin. The example is
            // declared outside it and so outlives the scope that points to it.
            const DialogObjScope shown(example.get());
            answer = page.page(record);
        }
        if (answer != 1) {
            // Leaves without finish(), so the destructor restores the settings but the notebook is
            // not refreshed.
            return 0;
        }
        // A page without steps, such as a closing remark, gets no pauses either: the next page or
        // the end follows at once.
        if (page.steps.size() == 0) {
            continue;
        }
        LessonPause();
        for (const LessonStep& step : page.steps) {
            // An engine function takes precedence; the code is looked at only when there is none.
            if (step.engine != nullptr) {
                sink.engine(step.engine);
            } else if (step.code == LESSON_STEP_PAUSE) {
                LessonPause();
            } else {
                sink.command(step.code);
            }
        }
        // Lets the user see the result before the next page opens. Page B25 of the integral lesson
        // pauses three times: before its first Tab, between the two limits, and here.
        LessonPause();
    }
    set.finish();
    return 1;
}

int32_t LessonA11() {
    // y = x^2, one key per page.
    const std::array<LessonPageSteps, 6> pages = {{
        {&RunA11Dialog, {CMD_NEW_STATEMENT}},
        {&RunA12Dialog, {'y'}},
        {&RunA13Dialog, {'='}},
        {&RunA14Dialog, {'x'}},
        {&RunA15Dialog, {'^'}},
        {&RunA16Dialog, {'2'}},
    }};
    return RunLesson(0, pages);
}

// The whole left side is selected before '=' is typed, since typing stopped inside the root.
int32_t LessonA21() {
    // sin(sqrt(x - 1)) = e^2
    const std::array<LessonPageSteps, 9> pages = {{
        {&RunA21Dialog, {CMD_NEW_STATEMENT}},
        {&RunA22Dialog, {'s', 'i', 'n', '('}},
        {&RunA23Dialog, {'\\'}},
        {&RunA24Dialog, {'('}},
        {&RunA25Dialog, {'x', '-', '1'}},
        {&RunA26Dialog, {QV_SELECT_EXPRESSION}},
        {&RunA27Dialog, {'='}},
        {&RunA28Dialog, {'e', '^', '2'}},
        {&RunA29Dialog, {}},
    }};
    return RunLesson(0, pages);
}

// Selects twice: first so that '/' takes all of 5 - x as the numerator, then so that '=' applies
// to the whole quotient.
int32_t LessonA31() {
    // (5 - x)/(2 + x) = ln(3)
    const std::array<LessonPageSteps, 9> pages = {{
        {&RunA31Dialog, {CMD_NEW_STATEMENT}},
        {&RunA32Dialog, {'5', '-', 'x'}},
        {&RunA33Dialog, {QV_SELECT_EXPRESSION}},
        {&RunA34Dialog, {'/'}},
        {&RunA35Dialog, {'('}},
        {&RunA36Dialog, {'2', '+', 'x'}},
        {&RunA37Dialog, {QV_SELECT_EXPRESSION}},
        {&RunA38Dialog, {'='}},
        {&RunA39Dialog, {'l', 'n', '(', '3'}},
    }};
    return RunLesson(0, pages);
}

int32_t LessonA41() {
    // pi - e + 30 degrees: an apostrophe before a letter types its symbol.
    const std::array<LessonPageSteps, 6> pages = {{
        {&RunA41Dialog, {CMD_NEW_STATEMENT}},
        {&RunA42Dialog, {'\'', 'p'}},
        {&RunA43Dialog, {'-', 'e', '+'}},
        {&RunA44Dialog, {'3', '0'}},
        {&RunA45Dialog, {'\'', 'o'}},
        {&RunA46Dialog, {}},
    }};
    return RunLesson(0, pages);
}

int32_t LessonB11() {
    // 13^2 - 5 sin(3), calculated.
    const std::array<LessonPageSteps, 4> pages = {{
        {&RunB11Dialog, {CMD_NEW_STATEMENT}},
        {&RunB12Dialog, {'1', '3', '^', '2', '-', '5', '*', 's', 'i', 'n', '(', '3'}},
        {&RunB13Dialog, {QV_SELECT_EXPRESSION}},
        {&RunB14Dialog, {CMD_CALCULATE}},
    }};
    return RunLesson(0, pages);
}

int32_t LessonB21() {
    // The integral of x sin(x) from 1 to 3, calculated; the next slot is reached by Tab.
    const std::array<LessonPageSteps, 7> pages = {{
        {&RunB21Dialog, {CMD_NEW_STATEMENT}},
        {&RunB22Dialog, {CMD_DEFINITE_INTEGRAL}},
        {&RunB23Dialog, {'(', 'x', '*', 's', 'i', 'n', '(', 'x'}},
        {&RunB24Dialog, {CMD_TAB, 'x'}},
        {&RunB25Dialog, {CMD_TAB, '1', LESSON_STEP_PAUSE, CMD_TAB, '3'}},
        {&RunB26Dialog, {QV_SELECT_EXPRESSION}},
        {&RunB27Dialog, {CMD_CALCULATE}},
    }};
    return RunLesson(0, pages);
}

int32_t LessonB31() {
    // sin(30 degrees), simplified to its exact value.
    const std::array<LessonPageSteps, 5> pages = {{
        {&RunB31Dialog, {CMD_NEW_STATEMENT}},
        {&RunB32Dialog, {'s', 'i', 'n', '('}},
        {&RunB33Dialog, {'3', '0', '\'', 'o'}},
        {&RunB34Dialog, {QV_SELECT_EXPRESSION}},
        {&RunB35Dialog, {CMD_SIMPLIFY}},
    }};
    return RunLesson(0, pages);
}

int32_t LessonC11() {
    // z^3 - 4z + 1 factored; typed as it stands, with re-simplification off.
    const std::array<LessonPageSteps, 4> pages = {{
        {&RunC11Dialog, {CMD_NEW_STATEMENT, 'z', '^', '3', '-', '4', '*', 'z', '+', '1'}},
        {&RunC12Dialog, {QV_SELECT_EXPRESSION}},
        {&RunC13Dialog, {CMD_FACTOR}},
        {&RunC14Dialog, {}},
    }};
    // The mask is 1 | 2 = 3, without the recalculation bit, so that notebook setting is neither
    // changed nor restored.
    return RunLesson(LESSON_FORTRANISH | LESSON_NO_RESIMPLIFY, pages);
}

// Each line defines a menu callback named after its item, such as EEnterA1CB, which discards the
// lesson's 0 or 1.
QV_LESSON_ITEM(EEnterA1, LessonA11)
QV_LESSON_ITEM(EEnterA2, LessonA21)
QV_LESSON_ITEM(EEnterA3, LessonA31)
QV_LESSON_ITEM(EEnterA4, LessonA41)
QV_LESSON_ITEM(ECalcB1, LessonB11)
QV_LESSON_ITEM(ECalcB2, LessonB21)
QV_LESSON_ITEM(ECalcB3, LessonB31)
QV_LESSON_ITEM(EManipC1, LessonC11)

} // namespace qv
