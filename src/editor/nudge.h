#pragma once

// Nudging: an item moved by a small amount from where layout puts it, kept in its two
// nudges in 1/64 of its size and never more than half its size either way. Arrow commands
// step about one point, a Control-drag moves in whole steps with inverted frames as
// feedback, and the reset commands and Control+Shift+click clear nudges.

#include <cstdint>

#include "editor/forward.h"
#include "framework/zone.h"

namespace qv {

struct eSelection;

// Nudges stay within -NUDGE_LIMIT..NUDGE_LIMIT (half the item's size).
constexpr int32_t NUDGE_LIMIT = 32;

// What a nudge does to each item it visits.
struct eNudgeRequest {
    int32_t dx = 0;
    int32_t dy = 0;
    bool reset = false;
    // A reset also clears the items inside the visited structures.
    bool deep = false;
};

// The nudge units of about one point for an item of `size` at `resolution`: at least 1, and
// an item never laid out (size 0) steps by max(size, 1) instead of dividing by zero.
[[nodiscard]] int32_t eNudgeStep(int32_t size, int32_t resolution);
// The whole steps a drag of `distance` pane units makes at `resolution`.
[[nodiscard]] int32_t eNudgeDragSteps(int32_t distance, int32_t resolution);

// Applies the request to one item and redraws it.
void kNudgeItem(eExpr& item, const eNudgeRequest& request);
// Applies the request to what the record covers, splitting a partly selected word so that
// only its selected characters move; with `readd` the record left by the walk is put back
// into the selection table.
void kNudgeRecord(const eSelection& record, const eNudgeRequest& request, bool readd);

// The arrow commands: (a, b) in steps of about one point, for the record being processed.
void eNudgeBy(const eSelection& record, int32_t a, int32_t b);
// The reset commands; `deep` also clears inside selected structures.
void eResetNudges(const eSelection& record, bool deep);

// A press with Control held: feedback frames are drawn and, when the pane is a widget, the
// pointer is followed until the release. With Shift too, the release resets instead.
void kStartMouseNudge(oPoint p);
// The pointer at q: the frames follow in whole steps.
void kMouseNudgeMove(oPoint q);
// The release: the frames are erased and every record nudged by the steps (or reset).
void kMouseNudgeEnd();
// The release of a nudge drag: every record moves by the step counts.
void kNudgeSelectionBySteps(int32_t stepX, int32_t stepY);
// The release of a Control+Shift press: every record's nudges are cleared.
void kResetSelectionNudges(bool deep);

} // namespace qv
