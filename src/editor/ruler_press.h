#pragma once

// Presses in a paragraph's ruler band: the icon row picks a line alignment or starts a new
// tab stop, the right margin and the stop markers are dragged. A drag shows an inverted
// outline that follows the pointer; its release edits the paragraph as one undo step.

#include "editor/layout.h"
#include "framework/zone.h"

namespace qv {

class eDxString;

// The paragraph whose own ruler band the last hit test found the press in, with its box in
// pane coordinates; null paragraph when the press was elsewhere.
struct eRulerHit {
    eDxString* paragraph = nullptr;
    eDrawBox box{};
};
extern eRulerHit _rulerHit;

// What a press in the band did.
enum class RulerPress : uint8_t {
    NOTHING,     // no icon, stop or margin under it
    BELL,        // a new stop was asked for and every stop is in use
    ALIGNED,     // an alignment icon set the paragraph's alignment
    DRAG_STOP,   // a stop marker (new or existing) is being dragged
    DRAG_MARGIN, // the right margin is being dragged
};

// A press at `at` in the ruler band of the paragraph whose box is `box`.
RulerPress eRulerPress(eDxString& paragraph, const eDrawBox& box, oPoint at);
// The pointer moved while a marker is dragged.
void eRulerDragTo(oPoint at);
// The button came up at `at`: the drag's edit is made. Nothing without a drag.
void eRulerRelease(oPoint at);
// True between a press that started a drag and its release.
[[nodiscard]] bool eRulerDragging();

} // namespace qv
