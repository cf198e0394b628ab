/*
 * Lays out trees of items and draws them, working through globals that hold the port, the options,
 * the running text size and the running box. Each item keeps its box relative to its container:
 * layout sizes it at the origin with setLaidOut, and offsetBox moves it from there. Drawing
 * depends on finished layout, since eDrawItem descends the tree by adding each item's box to
 * _drawRect and puts the old box back for the next sibling. DrawStateSaver guards the drawing part
 * of this state for a caller that must keep it.
 */
#include "editor/layout.h"

#include <algorithm>

#include "base/assert_log.h"
#include "editor/expr.h"
#include "framework/colour.h"
#include "framework/graph_port.h"
#include "framework/measure_port.h"

namespace qv {

eDrawBox _drawRect;
oMeasurePort* _editPane = nullptr;
oGraphPort* _editPort = nullptr;
// Tracks the foreground that eDrawItem last set on the port, so that an item of the same colour
// does not set it again.
uint8_t _paneColour = 0;
std::array<uint8_t, 4> _drawOptions{};
std::array<int32_t, 3> _drawGaps{};
int32_t _lineScale = 1;
bool _editorDrawing = false;
bool _drawingIntoPicture = false;
int32_t _drawWidth = 0;
int32_t _drawHeight = 0;
// Its size is the running text size: ensureLayout steps it on the way down the tree and puts it
// back on the way up.
TextStyle _layoutStyle;
oPoint _editOrigin;
std::array<eDrawBox, 4> _childBoxes{};
std::array<eChildMetrics, 4> _childMetrics{};
std::string _prevWordText;
bool _transposed = false;
int32_t _rescaleNum = RESCALE_UNITY;
int32_t _rescaleDen = RESCALE_UNITY;

// A port whose resolution is zero or negative counts as having none.
int32_t eResolution() {
    return _editPane != nullptr && _editPane->resolution > 0 ? _editPane->resolution
                                                             : RESOLUTION_POINTS;
}

int32_t ePaneResolution() {
    return _editPort != nullptr && _editPort->resolution > 0 ? _editPort->resolution
                                                             : eResolution();
}

// The gaps follow from o1 and the line scale from o2, so writing to _drawOptions directly would
// leave them out of step.
int32_t eSetDrawOptions(uint8_t o1, uint8_t o2, uint8_t o3, uint8_t o4) {
    _drawOptions = {o1, o2, o3, o4};
    _drawGaps = o1 != 0
                    ? std::array<int32_t, 3>{STRUCTURE_GAP, 2 * STRUCTURE_GAP, 3 * STRUCTURE_GAP}
                    : std::array<int32_t, 3>{0, 0, 0};
    _lineScale = o2 != 0 ? 2 : 1;
    return _lineScale;
}

// Adds up the steps from the item to the root and applies only the total, so a step of -1 and one
// of +1 cancel. It starts from the stored plain style, whatever _layoutStyle held before.
void applyAncestorSizeSteps(const eExpr& item) {
    _layoutStyle = _storedStyles[STYLE_PLAIN];
    int32_t steps = 0;
    for (const eExpr* at = &item; at->parent != nullptr; at = at->parent) {
        steps += at->parent->childSizeStep(at->index);
    }
    for (; steps < 0; ++steps) {
        _layoutStyle.size = tsSmallerSize(_layoutStyle.size);
    }
    for (; steps > 0; --steps) {
        _layoutStyle.size = tsLargerSize(_layoutStyle.size);
    }
}

// Calls layout() directly, so the item is laid out even if it is already flagged. In the default
// layout, flagged contents keep their old measures, so a change of port or options calls for
// eInvalidateTree first.
void eLayoutIn(eExpr& item, oMeasurePort& port, uint8_t o1, uint8_t o2, uint8_t o3, uint8_t o4) {
    _editPane = &port;
    eSetDrawOptions(o1, o2, o3, o4);
    applyAncestorSizeSteps(item);
    _prevWordText.clear();
    item.layout();
}

// Both lines are measured from the box's top, so they stay valid when the box is moved. This must
// come before offsetBox, which scales the nudges by size.
void eExpr::setLaidOut(int32_t width, int32_t height, int32_t reference, int32_t baseline,
                       int32_t itemSize) {
    boxLeft = 0;
    boxTop = 0;
    boxRight = width;
    boxBottom = height;
    referenceLine = reference;
    textBaseline = baseline;
    size = itemSize;
    flags |= EXPR_LAID_OUT | EXPR_PLACED;
}

void eExpr::ensureLayout() {
    // A finished item goes back to the origin with its extent kept: 10..50 becomes 0..40.
    // Otherwise the next offsetBox would add to the old position. Right and bottom are changed
    // first because they need the old left and top.
    if (laidOut()) {
        boxRight -= boxLeft;
        boxBottom -= boxTop;
        boxLeft = 0;
        boxTop = 0;
        return;
    }
    // The step is relative to the running size, which must be the container's at this point.
    // Putting it back keeps the next sibling from starting at this item's size.
    const int32_t saved = _layoutStyle.size;
    if (parent != nullptr) {
        int32_t steps = parent->childSizeStep(index);
        for (; steps < 0; ++steps) {
            _layoutStyle.size = tsSmallerSize(_layoutStyle.size);
        }
        for (; steps > 0; --steps) {
            _layoutStyle.size = tsLargerSize(_layoutStyle.size);
        }
    }
    layout();
    _layoutStyle.size = saved;
}

// Takes 64 bits so that the caller's sum is formed without overflow before it is cut to the range
// of plus or minus 2^28.
int32_t eBoxClamp(int64_t value) {
    return static_cast<int32_t>(std::clamp(value, -BOX_LIMIT, BOX_LIMIT));
}

// A nudge of 16 on an item of size 12 adds 16 * 12 / 64 = 3; dividing first would give 0.
void eExpr::offsetBox(int32_t dx, int32_t dy) {
    // Nudges are in 1/64 of the item's size; the division comes last.
    const int64_t x = int64_t{dx} + int64_t{nudgeX} * size / 64;
    const int64_t y = int64_t{dy} + int64_t{nudgeY} * size / 64;
    boxLeft = eBoxClamp(boxLeft + x);
    boxRight = eBoxClamp(boxRight + x);
    boxTop = eBoxClamp(boxTop + y);
    boxBottom = eBoxClamp(boxBottom + y);
}

// The default gives the item an empty box, which eDrawItem does not draw, and leaves its contents
// at their own origin.
void eExpr::layout() {
    for (int32_t i = 0; i < slotCount(); ++i) {
        if (eExpr* item = getSlot(i)) {
            item->ensureLayout();
        }
    }
    setLaidOut(0, 0, 0, 0, MIN_LAYOUT_SIZE * _lineScale);
}

void eExpr::rescale() {
    const int32_t reference = boxTop + referenceLine;
    const int32_t baseline = boxTop + textBaseline;
    boxLeft = eRescaleValue(boxLeft);
    boxTop = eRescaleValue(boxTop);
    boxRight = eRescaleValue(boxRight);
    boxBottom = eRescaleValue(boxBottom);
    // Both lines are measured from the scaled reference line so that items stay aligned.
    const int32_t scaledReference = eRescaleValue(reference);
    referenceLine = scaledReference - boxTop;
    textBaseline = scaledReference + eRescaleValue(baseline - reference) - boxTop;
    size = eRescaleValue(size);
    for (int32_t i = 0; i < slotCount(); ++i) {
        if (eExpr* item = getSlot(i)) {
            item->rescale();
        }
    }
}

// Adding half the denominator rounds values of zero or more to the nearest: at 100/72, 10 gives
// (36 + 1000) / 72 = 14. A zero denominator leaves the value alone.
int32_t eRescaleValue(int32_t v) {
    if (_rescaleDen == 0) {
        return v;
    }
    return (_rescaleDen / 2 + v * _rescaleNum) / _rescaleDen;
}

void eExpr::draw() {
    for (int32_t i = 0; i < slotCount(); ++i) {
        if (eExpr* item = getSlot(i)) {
            eDrawItem(*item);
        }
    }
}

void eExpr::selectionRect(const eSelection& /*selection*/) const {
    // A selected structure is highlighted whole: the box on entry is the item's own.
}

// The extent is measured from the item's own left edge, so it does not change when the box is
// moved.
void eExpr::getInkExtent(int32_t& left, int32_t& right, int32_t& extra) const {
    left = 0;
    right = boxWidth();
    extra = 0;
}

namespace {

// setColors takes both colours, so the current background is passed along unchanged. The caller
// must have checked _editPort.
void setPaneForeground(uint8_t colour8) {
    oColor fore;
    oColor8ToRGBA(colour8, fore);
    const oColor back = _editPort->backColor;
    _editPort->setColors(&fore, &back);
}

// Edges that only touch do not count: a box ending at 10 misses a clip starting at 10. Without a
// port nothing meets the zone.
bool meetsUpdateZone(const eDrawBox& box) {
    if (_editPort == nullptr) {
        return false;
    }
    const oZone& clip = _editPort->clip;
    return box.left < clip.right && clip.left < box.right && box.top < clip.bottom &&
           clip.top < box.bottom;
}

} // namespace

// The two lines are copied unshifted because they count from the box's top. In a container at left
// 100, an item at 5..25 comes out at 105..125.
eDrawBox eItemBoxIn(const eExpr& item, const eDrawBox& container) {
    return eDrawBox{
        container.left + item.boxLeft,  container.top + item.boxTop, container.left + item.boxRight,
        container.top + item.boxBottom, item.referenceLine,          item.textBaseline};
}

// Sets up colour and box for one item, lets it draw, then undoes both so that the next sibling
// starts from the same container. With OPTION_STRUCTURE on, the items' own colours are ignored.
void eDrawItem(eExpr& item) {
    const bool keepColour = eDrawOption(OPTION_STRUCTURE);
    const uint8_t previous = _paneColour;
    if (!keepColour && item.colour != _paneColour && _editPort != nullptr) {
        setPaneForeground(item.colour);
        _paneColour = item.colour;
    }
    const eDrawBox saved = _drawRect;
    const int32_t savedWidth = _drawWidth;
    const int32_t savedHeight = _drawHeight;
    _drawRect = eItemBoxIn(item, saved);
    // Skipping an item skips everything in it, so contents that reach outside its box are not
    // drawn once the box itself is outside the clip.
    if (item.boxWidth() > 0 && item.boxHeight() > 0 && meetsUpdateZone(_drawRect)) {
        _drawWidth = item.boxWidth();
        _drawHeight = item.boxHeight();
        item.draw();
    }
    _drawRect = saved;
    _drawWidth = savedWidth;
    _drawHeight = savedHeight;
    if (!keepColour && previous != _paneColour && _editPort != nullptr) {
        setPaneForeground(previous);
        _paneColour = previous;
    }
}

// Uses the boxes as they stand, so the tree must be laid out first. Since _paneColour starts at 0,
// the pane's foreground must already be colour 0. The pane pointers and options remain set on
// return.
void drawAt(eExpr& root, oGraphPort& pane, uint8_t o1, uint8_t o2, uint8_t o3, uint8_t o4,
            int32_t x, int32_t y) {
    _editorDrawing = true;
    _editPort = &pane;
    _editPane = &pane;
    _paneColour = 0;
    eSetDrawOptions(o1, o2, o3, o4);
    // An empty box at (x, y) serves as the container, and eDrawItem adds the root's own box to it.
    _drawRect = eDrawBox{x, y, x, y, 0, 0};
    eDrawItem(root);
    _editorDrawing = false;
}

void eInvalidateTree(eExpr& item) {
    item.invalidate();
    for (int32_t i = 0; i < item.slotCount(); ++i) {
        if (eExpr* child = item.getSlot(i)) {
            eInvalidateTree(*child);
        }
    }
}

void eComputeScreenBox(eExpr& item) {
    // The outermost item that is not laid out is laid out in its place; that lays out
    // everything below it.
    eExpr* outer = nullptr;
    // The climb goes on to the root after a hit, so the last item noted is the outermost.
    for (eExpr* at = &item; at != nullptr; at = at->parent) {
        if (!at->laidOut()) {
            outer = at;
        }
    }
    if (outer != nullptr) {
        applyAncestorSizeSteps(*outer);
        outer->layout();
    }
    // Boxes are relative to their containers, so the position is the sum of the offsets up to the
    // root plus _editOrigin.
    int32_t left = _editOrigin.x;
    int32_t top = _editOrigin.y;
    for (const eExpr* at = &item; at != nullptr; at = at->parent) {
        left += at->boxLeft;
        top += at->boxTop;
    }
    _drawRect = eDrawBox{left,
                         top,
                         left + item.boxWidth(),
                         top + item.boxHeight(),
                         item.referenceLine,
                         item.textBaseline};
}

void eTSwap(int32_t& a, int32_t& b) {
    std::swap(a, b);
}

// With _transposed set, (3, 7) becomes (7, 3), so one drawing routine can serve both directions.
// This helper and those below use _editPort untested, so it must be set.
void eTMoveTo(int32_t x, int32_t y) {
    if (_transposed) {
        std::swap(x, y);
    }
    _editPort->moveTo(x, y);
}

void eTLineTo(int32_t x, int32_t y) {
    if (_transposed) {
        std::swap(x, y);
    }
    _editPort->lineTo(x, y);
}

void eTLine(int32_t dx, int32_t dy) {
    if (_transposed) {
        std::swap(dx, dy);
    }
    _editPort->line(dx, dy);
}

// Only the zone's edges are exchanged; width and quarter pass unchanged, and the last argument
// tells the port which case it is.
void eTPaintHorn(const oZone& zone, int32_t width, int32_t quarter) {
    if (_transposed) {
        const oZone swapped{zone.top, zone.left, zone.bottom, zone.right, 0, 0};
        _editPort->paintHorn(swapped, width, quarter, 1);
        return;
    }
    _editPort->paintHorn(zone, width, quarter, 0);
}

// Takes the points as given, whatever _transposed says.
void eStroke(int32_t width, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    _editPort->startLine(width);
    _editPort->moveTo(x1, y1);
    _editPort->lineTo(x2, y2);
    _editPort->endLine();
}

DrawStateSaver::DrawStateSaver()
    : rect(_drawRect)
    , pane(_editPane)
    , port(_editPort)
    , colour(_paneColour)
    , options(_drawOptions)
    , gaps(_drawGaps)
    , scale(_lineScale)
    , drawing(_editorDrawing)
    , width(_drawWidth)
    , height(_drawHeight)
    , transposed(_transposed) {
}

// Runs on every way out of the scope, exceptions included. It restores the globals only: the
// port's real foreground, _layoutStyle and _editOrigin are not covered.
DrawStateSaver::~DrawStateSaver() {
    _drawRect = rect;
    _editPane = pane;
    _editPort = port;
    _paneColour = colour;
    _drawOptions = options;
    _drawGaps = gaps;
    _lineScale = scale;
    _editorDrawing = drawing;
    _drawWidth = width;
    _drawHeight = height;
    _transposed = transposed;
}

} // namespace qv
