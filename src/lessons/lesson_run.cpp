#include "lessons/lesson_run.h"

#include <optional>

#include "base/error_codes.h"
#include "base/error_stack.h"
#include "display/settings_apply.h"
#include "math/simplify.h"
#include "notebook/edit_modes.h"
#include "notebook/notebook.h"
#include "x11/input.h"
#include "x11/process_services.h"

namespace qv {
namespace {

constexpr int32_t TICKS_PER_SECOND = 100;
// Sleep between two turns of a pause, so that it does not spin.
constexpr int32_t PAUSE_TURN_MS = 20;

// The recalculation setting of the current notebook, applied.
void SetRecalc(uint8_t on) {
    _curSettings->immediateRecalc = on;
    ApplyNotebookSettings();
}

} // namespace

LessonOverrides::LessonOverrides(uint8_t which)
    : which(which)
    , fortranish(_fortranish)
    , autoReSimplify(_autoReSimplify) {
    // Applying the settings copies the notebook's own options into the globals, so the
    // recalculation goes first and the globals after it.
    if ((which & LESSON_RECALC) != 0 && CurrentNotebook() != nullptr && _curSettings != nullptr) {
        notebook = CurrentNotebook();
        immediateRecalc = _curSettings->immediateRecalc;
        SetRecalc(1);
    }
    if ((which & LESSON_FORTRANISH) != 0) {
        _fortranish = true;
    }
    if ((which & LESSON_NO_RESIMPLIFY) != 0) {
        _autoReSimplify = false;
    }
    RefreshNotebook();
}

LessonOverrides::~LessonOverrides() {
    restore();
}

void LessonOverrides::finish() {
    restore();
    RefreshNotebook();
}

void LessonOverrides::restore() noexcept {
    if (restored) {
        return;
    }
    restored = true;
    try {
        // A notebook closed during the lesson has nothing left to restore.
        if (notebook != nullptr && IsOpenNotebook(notebook)) {
            if (notebook == CurrentNotebook()) {
                SetRecalc(immediateRecalc);
            } else {
                notebook->settings.immediateRecalc = immediateRecalc;
            }
        }
    } catch (...) {
        // Restoring may run while an error leaves the lesson: applying the settings is best
        // effort, the setting itself is back.
    }
    if ((which & LESSON_FORTRANISH) != 0) {
        _fortranish = fortranish;
    }
    if ((which & LESSON_NO_RESIMPLIFY) != 0) {
        _autoReSimplify = autoReSimplify;
    }
}

void LessonPause() {
    const int32_t start = xTickCount() / TICKS_PER_SECOND;
    for (;;) {
        // A window uncovered meanwhile (the page's dialog gone) is drawn before the user is
        // asked to look at it.
        xDrawExposedWindows();
        // Every turn looks at the queue itself: a queued Escape always stops the lesson and
        // is never taken for the press that ends the pause.
        const std::optional<bool> escape = seam<KeyEventSource>().takeEscape();
        if (escape.value_or(false)) {
            xThrowError(oUserInterruptError);
        }
        if (escape.has_value() || seam<KeyEventSource>().pressPending()) {
            return;
        }
        if (xTickCount() / TICKS_PER_SECOND - start > LESSON_PAUSE_SECONDS) {
            return;
        }
        xSleepMs(PAUSE_TURN_MS);
    }
}

} // namespace qv
