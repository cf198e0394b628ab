#include "editor/ruler_press.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <utility>

#include "editor/edit_commands.h"
#include "editor/expr.h"
#include "editor/highlight.h"
#include "editor/paragraph.h"
#include "editor/ruler.h"
#include "editor/selection.h"
#include "editor/text_items.h"
#include "framework/graph_port.h"
#include "framework/measure_port.h"
#include "x11/process_services.h"

namespace qv {

eRulerHit _rulerHit;

namespace {

// A stop left alone in a paragraph whose stops were all removed.
constexpr int32_t FALLBACK_STOP = 36;
// Widths and positions are kept below the value that marks an unset stop.
constexpr int32_t LARGEST_POSITION = TAB_POSITION_UNSET - 1;
constexpr int32_t SMALLEST_WIDTH = 1;

struct RulerDrag {
    eDxString* paragraph = nullptr;
    eDrawBox box{};
    int32_t r = RESOLUTION_POINTS;
    int32_t lineScale = 1;
    // The right margin's offset from the paragraph's left.
    int32_t lineWidth = 0;
    eRulerMeasures m{};
    // The stop dragged, or -1 for the right margin.
    int32_t stop = -1;
    int32_t kind = 0;
    // The press's distance right of the marker's middle.
    int32_t grab = 0;
    // Where the feedback is drawn now.
    oZone shown{};
    bool drawn = false;
};

RulerDrag drag;

oGraphPort* feedbackPort() {
    return _editorPane;
}

// The feedback is inverted, so drawing it twice takes it away and leaves the text as it was.
void invertOutline(const oZone& zone) {
    if (oGraphPort* port = feedbackPort()) {
        port->frameZone(zone, drag.m.stroke, &port->foreColor, LineStyle::DASH_SOLID,
                        TransferMode::TM_INVERT);
    }
}

void hideFeedback() {
    if (drag.drawn) {
        invertOutline(drag.shown);
        drag.drawn = false;
    }
}

// The outline of the dragged marker with its middle at x (a stop hangs under the tick base
// at the pointer's height; the margin runs down the band).
oZone markerZone(int32_t x, int32_t y) {
    const eRulerMeasures& m = drag.m;
    if (drag.stop < 0) {
        return oZone{x - m.halfMarker / 2, drag.box.top, x + m.stroke, drag.box.top + m.band, 0, 0};
    }
    const int32_t top = std::max(drag.box.top, y - m.markerHeight / 2);
    return oZone{x - m.halfMarker,     top, x - m.halfMarker + m.markerWidth,
                 top + m.markerHeight, 0,   0};
}

void showFeedback(oPoint at) {
    hideFeedback();
    drag.shown = markerZone(at.x - drag.grab, at.y);
    invertOutline(drag.shown);
    drag.drawn = true;
}

// Device units from the paragraph's left to points: rounded to the nearest, and halved at
// double size.
int32_t toPoints(int32_t dx, int32_t r) {
    const int64_t points =
        (int64_t{dx} * RESOLUTION_POINTS + r / 2) / std::max(1, r) / std::max(1, drag.lineScale);
    return static_cast<int32_t>(std::clamp<int64_t>(points, 0, LARGEST_POSITION));
}

// The device offset of a stop from the paragraph's left.
int32_t stopOffset(uint16_t stop, int32_t r) {
    return (drag.lineScale * r * eTabPosition(stop) + RESOLUTION_POINTS / 2) / RESOLUTION_POINTS;
}

// The caret after a ruler edit: at the start of the paragraph's first leaf.
void caretAtFirstLeaf(eDxString& paragraph) {
    if (_editContext == nullptr) {
        return;
    }
    _editContext->clearSelections();
    eExpr* leaf = &paragraph;
    while (leaf->slotCount() > 0 && leaf->getSlot(0) != nullptr) {
        leaf = leaf->getSlot(0);
    }
    if (leaf == &paragraph) {
        eAddSelection(&paragraph, 0, 0, 0, 1);
    } else if (dynamic_cast<eWord*>(leaf) != nullptr) {
        eAddSelection(leaf, 0, 0, 0, 0);
    } else {
        eAddSelection(leaf->parent, leaf->index, leaf->index, 0, 1);
    }
}

// The end of every ruler edit: the caret, the laid-out tree dropped, the comment told.
void finishEdit(eDxString& paragraph) {
    caretAtFirstLeaf(paragraph);
    eInvalidateTree(paragraph);
    eRedrawInPlace(paragraph);
    kEndEdit();
}

// The stops re-sorted after stop i moved: left past larger positions, then right past
// smaller ones. Unset stops count as the largest.
void resort(std::array<uint16_t, TAB_STOP_COUNT>& stops, size_t i) {
    const auto position = [&stops](size_t k) {
        return eTabPosition(stops[k]);
    };
    while (i > 0 && position(i - 1) > position(i)) {
        std::swap(stops[i - 1], stops[i]);
        --i;
    }
    while (i + 1 < stops.size() && position(i + 1) < position(i)) {
        std::swap(stops[i + 1], stops[i]);
        ++i;
    }
}

void releaseMargin(eDxString& paragraph, oPoint at) {
    kBeginEdit(UNDO_ALWAYS);
    paragraph.width = std::max(SMALLEST_WIDTH, toPoints(at.x - drag.grab - drag.box.left, drag.r));
    finishEdit(paragraph);
}

void releaseStop(eDxString& paragraph, oPoint at) {
    kBeginEdit(UNDO_ALWAYS);
    const eRulerMeasures& m = drag.m;
    const int32_t middle = at.x - drag.grab;
    const int32_t iconMiddle = drag.box.top + m.iconTop + (m.band - m.iconTop) / 2;
    const bool removed = at.y < drag.box.top || at.y > iconMiddle || middle < drag.box.left ||
                         middle > drag.box.right;
    const auto i = static_cast<size_t>(drag.stop);
    paragraph.tabStops[i] = removed ? eTabStop(TAB_POSITION_UNSET, drag.kind)
                                    : eTabStop(toPoints(middle - drag.box.left, drag.r), drag.kind);
    resort(paragraph.tabStops, i);
    paragraph.alignment = 0;
    if (eTabPosition(paragraph.tabStops[0]) == TAB_POSITION_UNSET) {
        paragraph.tabStops[0] = eTabStop(FALLBACK_STOP, 0);
    }
    finishEdit(paragraph);
}

RulerPress pressIcon(eDxString& paragraph, oPoint at) {
    const eRulerMeasures& m = drag.m;
    const int32_t icon = (at.x - drag.box.left) / std::max(1, m.iconSpacing);
    if (at.x >= drag.box.left && icon >= 1 && icon <= RULER_TAB_KINDS) {
        // A new stop takes the first one that lies beyond the paragraph's width: an unset
        // one, or one the margin has passed.
        const auto slot = std::find_if(
            paragraph.tabStops.begin(), paragraph.tabStops.end(),
            [&paragraph](uint16_t stop) { return eTabPosition(stop) > paragraph.width; });
        if (slot == paragraph.tabStops.end()) {
            xBeep();
            return RulerPress::BELL;
        }
        drag.stop = static_cast<int32_t>(slot - paragraph.tabStops.begin());
        drag.kind = icon - 1;
        drag.grab = 0;
        return RulerPress::DRAG_STOP;
    }
    const int32_t alignment = icon - RULER_FIRST_ALIGNMENT_ICON;
    if (at.x < drag.box.left || alignment < 0 || alignment > 2) {
        return RulerPress::NOTHING;
    }
    if (oGraphPort* port = feedbackPort()) {
        const int32_t x = drag.box.left + icon * m.iconSpacing;
        const int32_t top = drag.box.top + m.iconTop;
        const std::array<oPoint, 4> corners{oPoint{x, top}, oPoint{x + m.markerWidth, top},
                                            oPoint{x + m.markerWidth, drag.box.top + m.band},
                                            oPoint{x, drag.box.top + m.band}};
        port->paintPolygon(corners, &port->foreColor, TransferMode::TM_INVERT, 0, 3);
    }
    kBeginEdit(UNDO_ALWAYS);
    paragraph.alignment = static_cast<uint8_t>(alignment);
    finishEdit(paragraph);
    return RulerPress::ALIGNED;
}

RulerPress pressAboveIcons(eDxString& paragraph, oPoint at) {
    const eRulerMeasures& m = drag.m;
    const int32_t margin = drag.box.left + drag.lineWidth;
    if (at.x >= margin - m.halfMarker && at.x <= margin + m.stroke) {
        drag.stop = -1;
        drag.grab = at.x - margin;
        return RulerPress::DRAG_MARGIN;
    }
    if (paragraph.alignment != 0) {
        return RulerPress::NOTHING;
    }
    for (size_t i = 0; i < paragraph.tabStops.size(); ++i) {
        const uint16_t stop = paragraph.tabStops[i];
        if (eTabPosition(stop) == TAB_POSITION_UNSET) {
            continue;
        }
        const int32_t x = drag.box.left + stopOffset(stop, drag.r);
        if (std::abs(x - at.x) < m.markerWidth) {
            drag.stop = static_cast<int32_t>(i);
            drag.kind = eTabKind(stop);
            drag.grab = at.x - x;
            return RulerPress::DRAG_STOP;
        }
    }
    return RulerPress::NOTHING;
}

} // namespace

RulerPress eRulerPress(eDxString& paragraph, const eDrawBox& box, oPoint at) {
    hideFeedback();
    drag = RulerDrag{};
    drag.box = box;
    {
        // Measured as the paragraph was laid out: in the editor's pane, with its options.
        const DrawStateSaver saved;
        if (_editorPane != nullptr) {
            _editPane = _editorPane;
        }
        if (_editContext != nullptr) {
            const std::array<uint8_t, 4>& o = _editContext->drawingOptions;
            eSetDrawOptions(o[0], o[1], o[2], o[3]);
        }
        drag.r = eResolution();
        drag.lineScale = _lineScale;
        drag.lineWidth = eLineWidth(paragraph);
    }
    drag.m = eRulerMeasuresFor(drag.r);
    const RulerPress press = at.y >= box.top + drag.m.iconTop ? pressIcon(paragraph, at)
                                                              : pressAboveIcons(paragraph, at);
    if (press == RulerPress::DRAG_STOP || press == RulerPress::DRAG_MARGIN) {
        drag.paragraph = &paragraph;
        showFeedback(at);
    }
    return press;
}

void eRulerDragTo(oPoint at) {
    if (drag.paragraph != nullptr) {
        showFeedback(at);
    }
}

void eRulerRelease(oPoint at) {
    eDxString* paragraph = std::exchange(drag.paragraph, nullptr);
    hideFeedback();
    if (paragraph == nullptr) {
        return;
    }
    if (drag.stop < 0) {
        releaseMargin(*paragraph, at);
    } else {
        releaseStop(*paragraph, at);
    }
}

bool eRulerDragging() {
    return drag.paragraph != nullptr;
}

} // namespace qv
