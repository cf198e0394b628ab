#pragma once

// A caret that holds still for a window test: drawn, and no blink while the scope lives. A
// blinking caret changes the view's pixels on its own, so two readings of the same picture, or
// a picture and a screenshot kept to compare, would differ by its line whenever a blink fell
// between them.

#include <cstdint>
#include <limits>

#include "display/draw.h"
#include "display/file_view.h"
#include "display/selection_hilite.h"
#include "x11/window.h"

namespace qv::test {

class SteadyCaret {
public:
    // Shows the caret of the current notebook in `view` (an expose draws it shown) and holds
    // the next blink off.
    explicit SteadyCaret(FileView* view)
        : savedBlinkTime_(_nextBlinkTime) {
        _nextBlinkTime = std::numeric_limits<int32_t>::max();
        SetCurPort(view);
        if (!_caretOn) {
            ToggleCaret();
        }
    }
    ~SteadyCaret() { _nextBlinkTime = savedBlinkTime_; }
    SteadyCaret(const SteadyCaret&) = delete;
    SteadyCaret& operator=(const SteadyCaret&) = delete;
    SteadyCaret(SteadyCaret&&) = delete;
    SteadyCaret& operator=(SteadyCaret&&) = delete;

private:
    int32_t savedBlinkTime_;
};

} // namespace qv::test
