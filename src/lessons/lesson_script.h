#pragma once

// A lesson of several pages: each page, when the user goes on, is followed by the steps the
// program then carries out in the front notebook while the user watches.

#include <cstdint>
#include <initializer_list>
#include <span>

#include "base/command_codes.h"
#include "base/seam.h"
#include "math/forward.h"

namespace qv {

struct LessonPageRecord;

// Where a lesson's steps go: DoCommand in the program, a recorder in tests.
class LessonStepSink {
public:
    LessonStepSink() = default;
    virtual ~LessonStepSink() = default;
    LessonStepSink(const LessonStepSink&) = delete;
    LessonStepSink& operator=(const LessonStepSink&) = delete;
    LessonStepSink(LessonStepSink&&) = delete;
    LessonStepSink& operator=(LessonStepSink&&) = delete;

    virtual void command(CommandCode code) = 0;
    // A step the palette or a menu runs without a command code (a new graph of a kind, a
    // selection the lesson makes), run in the dispatcher's frame as engine commands are.
    virtual void engine(void (*step)()) = 0;
};

template <>
struct SeamDefault<LessonStepSink> {
    static LessonStepSink& instance();
};

// In a page's steps: selects the row's expression, as a click on it would.
#define QV_SELECT_EXPRESSION CMD_SELECT_ROW, CMD_SELECT_IN

// In a page's steps: a pause between two steps.
constexpr CommandCode LESSON_STEP_PAUSE = -1;

// One step: a command code (a typed character among them), LESSON_STEP_PAUSE, or an engine
// step.
struct LessonStep {
    // NOLINTNEXTLINE(google-explicit-constructor): most steps are written as bare codes
    constexpr LessonStep(CommandCode code)
        : code(code) {}
    // NOLINTNEXTLINE(google-explicit-constructor): engine steps stand among the codes
    constexpr LessonStep(void (*engine)())
        : engine(engine) {}
    CommandCode code = 0;
    void (*engine)() = nullptr;
};

struct LessonPageSteps {
    int32_t (*page)(LessonPageRecord&) = nullptr;
    // The steps after the page, LESSON_STEP_PAUSE marking a pause between them.
    std::initializer_list<LessonStep> steps;
    // Builds the example notebook the page shows (a notebook root made for display only, owned
    // by the caller); null for a page without one.
    MathObj (*example)() = nullptr;
};

// Runs the pages in order with the lesson's overrides (LessonOverride bits): a page with an
// example notebook shows it as its dialog object; after a page the user went on from, a
// pause, the page's steps and another pause. A stopped page ends the lesson at once. Answers 1 when
// every page was gone on from, else 0. Without a current notebook the lesson first opens a new one
// to work in.
int32_t RunLesson(uint8_t overrides, std::span<const LessonPageSteps> pages);

// The lessons of the Examples menu: entering expressions, calculating, manipulating, solving,
// 2-D and 3-D graphs, and the G lessons on working statements, sub-theories, rules, user
// functions and graph lines.
int32_t LessonA11();
int32_t LessonA21();
int32_t LessonA31();
int32_t LessonA41();
int32_t LessonB11();
int32_t LessonB21();
int32_t LessonB31();
int32_t LessonC11();
int32_t LessonC21();
int32_t LessonC31();
int32_t LessonD11();
int32_t LessonD21();
int32_t LessonD31();
int32_t LessonE11();
int32_t LessonE21();
int32_t LessonE31();
int32_t LessonF11();
int32_t LessonF21();
int32_t LessonF31();
int32_t LessonF41();
int32_t LessonG11();
int32_t LessonG21();
int32_t LessonG31();
int32_t LessonG41();
int32_t LessonG51();

} // namespace qv
