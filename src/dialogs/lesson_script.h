#pragma once

// A lesson of several pages: each page, when the user goes on, is followed by the steps the
// program then carries out in the front notebook while the user watches.

#include <cstdint>
#include <initializer_list>
#include <span>

#include "display/command_codes.h"
#include "framework/seam.h"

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
};

template <>
struct SeamDefault<LessonStepSink> {
    static LessonStepSink& instance();
};

// In a page's steps: a pause between two steps.
constexpr CommandCode LESSON_STEP_PAUSE = -1;

struct LessonPageSteps {
    int32_t (*page)(LessonPageRecord&) = nullptr;
    // The commands after the page, LESSON_STEP_PAUSE marking a pause between them.
    std::initializer_list<CommandCode> steps;
};

// Runs the pages in order with the lesson's overrides (LessonOverride bits): after a page the
// user went on from, a pause, the page's steps and another pause. A stopped page ends the
// lesson at once. Answers 1 when every page was gone on from, else 0. Without a current
// notebook the lesson first opens a new one to work in.
int32_t RunLesson(uint8_t overrides, std::span<const LessonPageSteps> pages);

// The lessons of the Examples menu built so far: entering expressions, calculating, and
// factoring.
int32_t LessonA11();
int32_t LessonA21();
int32_t LessonA31();
int32_t LessonA41();
int32_t LessonB11();
int32_t LessonB21();
int32_t LessonB31();
int32_t LessonC11();

} // namespace qv
