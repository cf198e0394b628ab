// Layout and drawing of plain strings and the template base: the placement every container
// shares.

#include <algorithm>

#include "editor/expr.h"
#include "editor/layout.h"
#include "editor/templates.h"
#include "framework/graph_port.h"

namespace qv {

// A first pass measures, then a second pass places, because an item's vertical place depends on
// the tallest part above the reference line over the whole ring. With a gap of 3 and two items of
// height 12 and 10 whose reference lines are 8 and 5, above becomes 8 and below 5. The string is
// then 19 high with its reference line at 11, and the items go to y 3 and y 6.
void eString::layout() {
    // The starting size gives a string without items a usable size instead of zero.
    int32_t m = MIN_LAYOUT_SIZE * _lineScale;
    int32_t w = 0;
    int32_t below = 0;
    int32_t above = 0;
    for (int32_t i = 0; i < slotCount(); ++i) {
        eExpr* item = getSlot(i);
        if (item == nullptr) {
            continue;
        }
        item->ensureLayout();
        m = std::max(m, item->size);
        w += item->boxWidth();
        below = std::max(below, item->boxHeight() - item->referenceLine);
        above = std::max(above, item->referenceLine);
    }
    // Linked strings share their height and reference line.
    for (eString* other = nextInRing(); other != this; other = other->nextInRing()) {
        // Items of a linked string add to the size, above and below but not to w, since the
        // strings share height and not width. The walk ends when it is back at this string, so an
        // unlinked string has to be its own neighbour in the ring.
        for (int32_t i = 0; i < other->slotCount(); ++i) {
            eExpr* item = other->getSlot(i);
            if (item == nullptr) {
                continue;
            }
            if (!item->laidOut()) {
                item->ensureLayout();
            }
            m = std::max(m, item->size);
            below = std::max(below, item->boxBottom - item->boxTop - item->referenceLine);
            above = std::max(above, item->referenceLine);
        }
    }
    const int32_t gap = eGap(3);
    w += 2 * gap;
    below += gap;
    above += gap;
    int32_t x = gap;
    int32_t baseline = 0;
    for (int32_t i = 0; i < slotCount(); ++i) {
        eExpr* item = getSlot(i);
        if (item == nullptr) {
            continue;
        }
        item->offsetBox(x, above - item->referenceLine);
        x = item->boxRight;
        // This reads boxTop after offsetBox has moved the item, so the baseline is counted from
        // the string's top. Taken before the move it would leave out the item's vertical shift.
        baseline = std::max(baseline, item->boxTop + item->textBaseline);
    }
    setLaidOut(w, below + above, above, baseline, m);
}

// The frame comes after the base drawing and needs the structure option and a port. It is made of
// two strokes that both start at the bottom left corner, one by way of the top left and one by way
// of the bottom right.
void eString::draw() {
    eExpr::draw();
    if (!eDrawOption(OPTION_STRUCTURE) || _editPort == nullptr) {
        return;
    }
    int32_t left = _drawRect.left + eGap(1);
    int32_t top = _drawRect.top + eGap(1);
    int32_t right = _drawRect.right - eGap(2);
    int32_t bottom = _drawRect.bottom - eGap(2);
    if (_editPort->usePSMetrics) {
        // With PostScript metrics the inset turns into an outset: at one unit per gap step, the
        // left edge goes from 1 inside the box to 2 outside it.
        left -= eGap(3);
        top -= eGap(3);
        right += eGap(3);
        bottom += eGap(3);
    }
    _editPort->startLine(eGap(1));
    _editPort->moveTo(left, bottom);
    _editPort->lineTo(left, top);
    _editPort->lineTo(right, top);
    _editPort->endLine();
    _editPort->startLine(eGap(1));
    _editPort->moveTo(left, bottom);
    _editPort->lineTo(right, bottom);
    _editPort->lineTo(right, top);
    _editPort->endLine();
}

// A string with exactly one item reports that item's ink instead of the general extent, moved into
// the string's coordinates and widened by the side gap. As layout puts the first item one gap in,
// the left value comes out unchanged and the right one grows by two gaps.
void eString::getInkExtent(int32_t& left, int32_t& right, int32_t& extra) const {
    if (slotCount() != 1 || getSlot(0) == nullptr) {
        eExpr::getInkExtent(left, right, extra);
        return;
    }
    const eExpr* item = getSlot(0);
    item->getInkExtent(left, right, extra);
    left += item->boxLeft - eGap(3);
    right += item->boxLeft + eGap(3);
}

// The answer is returned by narrowing _drawRect, which must hold the string's own box on entry.
void eString::selectionRect(const eSelection& selection) const {
    if (eDrawOption(OPTION_STRUCTURE)) {
        _drawRect.top += eGap(3);
        _drawRect.bottom -= eGap(3);
    }
    const int32_t count = slotCount();
    if (count == 0) {
        // Without items there is no edge to measure from, so the caret is a zero-width rectangle
        // in the middle of the box.
        const int32_t middle = (_drawRect.left + _drawRect.right) / 2;
        _drawRect.left = middle;
        _drawRect.right = middle;
        if (!eDrawOption(OPTION_STRUCTURE)) {
            _drawRect.top -= 3;
            _drawRect.bottom += 3;
        }
        return;
    }
    auto edge = [this, count](int32_t at) {
        // A selection index names a boundary between items: index i is the left edge of item i,
        // and count or more is the right edge of the last one. With left edges 3 and 10 and a last
        // right edge of 18, selecting 1 to 2 covers 10 to 18, and 1 to 1 is a caret at 10.
        if (at >= count) {
            const eExpr* last = getSlot(count - 1);
            return last != nullptr ? last->boxRight : 0;
        }
        const eExpr* item = getSlot(std::max(at, 0));
        return item != nullptr ? item->boxLeft : 0;
    };
    // The old left edge is kept because both new edges are measured from it. Ordering start and
    // end lets a backward selection give the same rectangle.
    const int32_t left = _drawRect.left;
    const int32_t from = std::min(selection.start, selection.end);
    const int32_t to = std::max(selection.start, selection.end);
    _drawRect.right = left + edge(to);
    _drawRect.left = left + edge(from);
}

// Children are measured first, placeContents turns the measurements into positions, and only then
// are the boxes moved. An empty slot keeps default metrics, so the indexes still match the slots.
void eTemplate::layout() {
    eSlotMetrics metrics(static_cast<size_t>(slotCount()));
    for (int32_t i = 0; i < slotCount(); ++i) {
        eExpr* item = getSlot(i);
        if (item == nullptr) {
            continue;
        }
        item->ensureLayout();
        metrics[static_cast<size_t>(i)] =
            eChildMetrics{item->boxWidth(), item->boxHeight(), item->referenceLine,
                          item->textBaseline, item->size};
    }
    for (size_t i = 0; i < metrics.size() && i < _childMetrics.size(); ++i) {
        _childMetrics[i] = metrics[i];
    }
    const eTemplateGeometry g = placeContents(metrics);
    for (int32_t i = 0; i < slotCount(); ++i) {
        eExpr* item = getSlot(i);
        if (item != nullptr && static_cast<size_t>(i) < g.at.size()) {
            item->offsetBox(g.at[static_cast<size_t>(i)].x, g.at[static_cast<size_t>(i)].y);
        }
    }
    // A geometry that gives no positive size falls back to the minimum at the current line scale.
    setLaidOut(g.width, g.height, g.referenceLine, g.textBaseline,
               g.size > 0 ? g.size : MIN_LAYOUT_SIZE * _lineScale);
}

eTemplateGeometry eTemplate::placeContents(const eSlotMetrics& metrics) const {
    return eHeaderGeometry(metrics);
}

void eTemplate::draw() {
    // Drawing a child changes the shared _drawRect, so the template's box is kept here and put
    // back before the decorations are drawn from it.
    const eDrawBox box = _drawRect;
    for (int32_t i = 0; i < slotCount(); ++i) {
        eExpr* item = getSlot(i);
        if (item == nullptr) {
            continue;
        }
        eDrawItem(*item);
        // The records cover the first four slots; later children are still drawn. They are filled
        // before drawDecorations runs, so it can rely on them.
        if (i < 4) {
            // Placed boxes inside the template, relative to its left and top.
            _childBoxes[static_cast<size_t>(i)] =
                eDrawBox{item->boxLeft,   item->boxTop,        item->boxRight,
                         item->boxBottom, item->referenceLine, item->textBaseline};
            _childMetrics[static_cast<size_t>(i)] =
                eChildMetrics{item->boxWidth(), item->boxHeight(), item->referenceLine,
                              item->textBaseline, item->size};
        }
    }
    _drawRect = box;
    if (_editPort == nullptr) {
        return;
    }
    // The port's colours are saved after the children are drawn and restored by applyColours once
    // the decorations are done. In structure view the template's own colour is not used.
    savedForeground = eColourWord(_editPort->foreColor);
    savedBackground = eColourWord(_editPort->backColor);
    if (!eDrawOption(OPTION_STRUCTURE)) {
        oColor fore;
        oColor8ToRGBA(colour, fore);
        const oColor back = _editPort->backColor;
        _editPort->setColors(&fore, &back);
    }
    drawDecorations();
    applyColours();
}

void eTemplate::applyColours() {
    if (_editPort == nullptr) {
        return;
    }
    const oColor fore = eColourFromWord(savedForeground);
    const oColor back = eColourFromWord(savedBackground);
    _editPort->setColors(&fore, &back);
}

// Leaving _drawRect as it is makes the selection cover the template's whole box.
void eTemplate::selectionRect(const eSelection& /*selection*/) const {
}

// Packs red into the top byte and alpha into the lowest: 0x12, 0x34, 0x56, 0x78 give 0x12345678.
// The casts come before the shifts because a red of 128 or more, shifted as a signed int, would
// reach the sign bit.
uint32_t eColourWord(const oColor& c) {
    return (static_cast<uint32_t>(c.red) << 24) | (static_cast<uint32_t>(c.green) << 16) |
           (static_cast<uint32_t>(c.blue) << 8) | c.alpha;
}

// The inverse of eColourWord. Each cast keeps the low eight bits, so 0x12345678 shifted by 16 is
// 0x1234 and yields a green of 0x34.
oColor eColourFromWord(uint32_t word) {
    return oColor{static_cast<uint8_t>(word >> 24), static_cast<uint8_t>(word >> 16),
                  static_cast<uint8_t>(word >> 8), static_cast<uint8_t>(word)};
}

} // namespace qv
