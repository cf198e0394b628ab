/*
 * Changes the nudges of selected items, from commands for one record or from a mouse drag over the
 * whole selection. A drag keeps its press point and steps in _nudgeDrag, which the inverted frames
 * are drawn from, so the frames must be erased before those steps change. On release the steps are
 * turned into units for each record, and both routes meet in kNudgeRecord, which walks the record
 * and has kNudgeItem change each visited item.
 */
#include "editor/nudge.h"

#include <algorithm>

#include "editor/edit_commands.h"
#include "editor/edit_host.h"
#include "editor/expr.h"
#include "editor/highlight.h"
#include "editor/layout.h"
#include "editor/selection.h"
#include "editor/text_items.h"
#include "editor/traverse.h"
#include "framework/graph_port.h"
#include "framework/measure_port.h"
#include "x11/key_codes.h"
#include "x11/pane.h"

namespace qv {

namespace {

// Nudge units of one point are 64 / size; a point is a sixteenth of the resolution.
constexpr int32_t POINT_RESOLUTION_FACTOR = 4;
constexpr int32_t FEEDBACK_FRAMES = 5;
constexpr int32_t FEEDBACK_GROWTH = 5;
constexpr int32_t FEEDBACK_STEP_FACTOR = 3;

// The drag being followed: its press point and the steps made so far.
struct NudgeDrag {
    oPoint press;
    int32_t stepX = 0;
    int32_t stepY = 0;
    // Shift was held at the press: the release resets instead.
    bool reset = false;
};
NudgeDrag _nudgeDrag;

// Falls back to RESOLUTION_POINTS when there is no pane or its resolution is not positive, since
// callers scale by the result.
int32_t paneResolution() {
    return _editorPane != nullptr && _editorPane->resolution > 0 ? _editorPane->resolution
                                                                 : RESOLUTION_POINTS;
}

// Takes 64 bits so that a sum or product too large for int32_t is still cut correctly to the
// limits.
int32_t clampNudge(int64_t value) {
    return static_cast<int32_t>(std::clamp<int64_t>(value, -NUDGE_LIMIT, NUDGE_LIMIT));
}

// Inverts the five feedback frames of every record, moved by the current steps; drawing
// them twice leaves the pane as it was.
void drawNudgeFrames() {
    if (_editorPane == nullptr || _editContext == nullptr) {
        return;
    }
    const DrawStateSaver saved;
    _editPane = _editorPane;
    const int32_t pen = std::max(oScaleForResolution(paneResolution()), 1);
    for (const eSelection& record : _editContext->records()) {
        if (record.owner == nullptr) {
            continue;
        }
        eComputeScreenBox(*record.owner);
        record.owner->selectionRect(record);
        oZone frame{_drawRect.left, _drawRect.top, _drawRect.right, _drawRect.bottom, 0, 0};
        // Each frame starts from the one before, so shift and growth add up. With stepX 2, edges
        // 100 and 140 become 101 and 151, then 102 and 162, and 105 and 195 at the fifth frame.
        for (int32_t k = 0; k < FEEDBACK_FRAMES; ++k) {
            const int32_t mx = FEEDBACK_STEP_FACTOR * _nudgeDrag.stepX;
            const int32_t my = FEEDBACK_STEP_FACTOR * _nudgeDrag.stepY;
            frame = {frame.left + mx - FEEDBACK_GROWTH,
                     frame.top + my - FEEDBACK_GROWTH,
                     frame.right + mx + FEEDBACK_GROWTH,
                     frame.bottom + my + FEEDBACK_GROWTH,
                     0,
                     0};
            _editorPane->frameZone(frame, pen, nullptr, LineStyle::DASH_SOLID,
                                   TransferMode::TM_INVERT);
        }
    }
}

} // namespace

int32_t eNudgeStep(int32_t size, int32_t resolution) {
    const int64_t s = std::max(size, 1);
    // Adding s / 2 rounds to nearest. At resolution 16, size 12 gives (6 + 64) / 12 = 5, while
    // size 200 gives 0 and is raised to 1.
    const int64_t step = (s / 2 + int64_t{POINT_RESOLUTION_FACTOR} * resolution) / s;
    return static_cast<int32_t>(std::clamp<int64_t>(step, 1, NUDGE_LIMIT * 2));
}

int32_t eNudgeDragSteps(int32_t distance, int32_t resolution) {
    // Division truncates towards zero, so at resolution 16 a distance of 25 is 1 step, -25 is -1,
    // and anything within 15 either way is none.
    return distance / std::max(resolution, 1);
}

void kNudgeItem(eExpr& item, const eNudgeRequest& request) {
    if (request.reset) {
        item.nudgeX = 0;
        item.nudgeY = 0;
    } else {
        // The sum is clamped, not the request: 30 plus 5 stops at 32, and a following -5 gives 27.
        item.nudgeX = clampNudge(int64_t{item.nudgeX} + request.dx);
        item.nudgeY = clampNudge(int64_t{item.nudgeY} + request.dy);
    }
    eInvalidateUp(item);
    eRedrawInPlace(item);
}

void kNudgeRecord(const eSelection& record, const eNudgeRequest& request, bool readd) {
    if (record.owner == nullptr) {
        return;
    }
    eTraversal walk;
    walk.split = true;
    // The walk goes inside structures for a deep reset alone; an ordinary nudge ignores deep.
    walk.recurse = request.reset && request.deep;
    walk.pre = [&request](eExpr& item) {
        kNudgeItem(item, request);
    };
    // Set before the walk, which may replace it when it splits a word; if nothing changes it, the
    // original record is what gets put back.
    _lastInsertion = record;
    eTraverseSel(record, walk);
    const eSelection left = _lastInsertion;
    if (readd && left.owner != nullptr) {
        eAddSelectionRecord(&left);
    }
    if (left.owner != nullptr) {
        eInvalidateUp(*left.owner);
        eRedrawInPlace(*left.owner);
    }
}

void eNudgeBy(const eSelection& record, int32_t a, int32_t b) {
    if (record.owner == nullptr) {
        return;
    }
    const int32_t c = eNudgeStep(record.owner->size, paneResolution());
    kNudgeRecord(record, {a * c, b * c, false, false}, true);
}

void eResetNudges(const eSelection& record, bool deep) {
    kNudgeRecord(record, {0, 0, true, deep}, true);
}

void kNudgeSelectionBySteps(int32_t stepX, int32_t stepY) {
    // Tested before the edit is begun, so a press released without a full step changes nothing.
    if (_editContext == nullptr || (stepX == 0 && stepY == 0)) {
        return;
    }
    kBeginEdit(UNDO_ALWAYS);
    const int64_t r = paneResolution();
    {
        // The records are taken out and put back one by one: a split word retargets the
        // records of the taken copy, so none is left naming a word that went away.
        SelectionTaken taken;
        for (const eSelection& record : taken.records()) {
            if (record.owner == nullptr) {
                continue;
            }
            const int64_t s = std::max(record.owner->size, 1);
            // The product is formed in 64 bits because r is, then truncated: at resolution 16 and
            // size 12, two steps give 128 / 12 = 10 units.
            const auto units = [&](int32_t steps) {
                return clampNudge(r * steps * POINT_RESOLUTION_FACTOR / s);
            };
            kNudgeRecord(record, {units(stepX), units(stepY), false, false}, true);
        }
    }
    // Runs once the loop is over, since joining words earlier could remove one that a waiting
    // record still names.
    eMergeAdjacentWords();
    seam<EditHost>().showCaret();
}

void kResetSelectionNudges(bool deep) {
    if (_editContext == nullptr) {
        return;
    }
    kBeginEdit(UNDO_ALWAYS);
    {
        SelectionTaken taken;
        for (const eSelection& record : taken.records()) {
            kNudgeRecord(record, {0, 0, true, deep}, true);
        }
    }
    eMergeAdjacentWords();
    seam<EditHost>().showCaret();
}

void kStartMouseNudge(oPoint p) {
    // Must be filled in before the first drawing, which reads the steps from it.
    _nudgeDrag = {p, 0, 0, _shiftKeyDown != 0};
    drawNudgeFrames();
    auto* widget = dynamic_cast<oWidget*>(_editorPane);
    if (widget == nullptr) {
        return;
    }
    widget->trackDrag([](oPoint q) { kMouseNudgeMove(q); },
                      [](oPoint /*q*/) {
                          kMouseNudgeEnd();
                          return 0;
                      },
                      [](oPoint /*q*/) { drawNudgeFrames(); });
}

void kMouseNudgeMove(oPoint q) {
    if (_nudgeDrag.reset) {
        // A reset only shows where it acts: the frames stay put.
        return;
    }
    const int32_t r = paneResolution();
    // Measured from the press point and not from the last position, so truncated remainders do not
    // pile up over many small moves.
    const int32_t bx = eNudgeDragSteps(q.x - _nudgeDrag.press.x, r);
    const int32_t by = eNudgeDragSteps(q.y - _nudgeDrag.press.y, r);
    if (bx == _nudgeDrag.stepX && by == _nudgeDrag.stepY) {
        return;
    }
    // Erases the frames with the old steps; changing the steps first would invert different pixels
    // and leave the old frames behind.
    drawNudgeFrames();
    _nudgeDrag.stepX = bx;
    _nudgeDrag.stepY = by;
    drawNudgeFrames();
}

void kMouseNudgeEnd() {
    drawNudgeFrames();
    // The frames needed the steps for erasing, so the drag is cleared after that, and the edit
    // works from this copy.
    const NudgeDrag done = _nudgeDrag;
    _nudgeDrag = {};
    if (done.reset) {
        // Whether to reset was settled at the press, but how deep it goes depends on the keys held
        // at the release.
        kResetSelectionNudges(_controlKeyDown != 0 && _shiftKeyDown != 0 && _optionKeyDown != 0);
    } else {
        kNudgeSelectionBySteps(done.stepX, done.stepY);
    }
}

} // namespace qv
