#pragma once

// What every lesson does around its pages: the settings it overrides while it runs, and the
// pause that lets the user follow each demonstration step.

#include <cstdint>

namespace qv {

class Notebook;

// The overrides a lesson uses (any combination).
enum LessonOverride : uint8_t {
    // Fortran-style input on.
    LESSON_FORTRANISH = 1,
    // Automatic re-simplification off, so typed expressions stay as typed.
    LESSON_NO_RESIMPLIFY = 2,
    // The front notebook's immediate recalculation on.
    LESSON_RECALC = 4,
};

// Saves and sets a lesson's overrides (and refreshes the notebook), and puts them back on
// every way out of the lesson: its end, a stop at a page, an error from a step and Escape in a
// pause. Only the end refreshes the notebook again: a stopped lesson ends at once, and a
// refresh would ask the user about the names the unfinished demonstration typed.
class LessonOverrides {
public:
    explicit LessonOverrides(uint8_t which);
    ~LessonOverrides();
    // After the last page: the overrides go back and the notebook is refreshed.
    void finish();
    LessonOverrides(const LessonOverrides&) = delete;
    LessonOverrides& operator=(const LessonOverrides&) = delete;
    LessonOverrides(LessonOverrides&&) = delete;
    LessonOverrides& operator=(LessonOverrides&&) = delete;

private:
    void restore() noexcept;

    uint8_t which = 0;
    bool restored = false;
    bool fortranish = false;
    bool autoReSimplify = false;
    // The notebook whose recalculation setting was changed, and its setting before.
    Notebook* notebook = nullptr;
    uint8_t immediateRecalc = 0;
};

// A pause of the whole-second clock that lasts more than 2 seconds.
constexpr int32_t LESSON_PAUSE_SECONDS = 2;

// Waits until a key or button press is queued or the clock has moved on by more than two
// whole seconds. A queued Escape throws 66117, looked for on every turn.
void LessonPause();

} // namespace qv
