// Layout and drawing of a paragraph: lines broken at the width and at tab stops, aligned
// left, centred or right, the items of a line aligned by the vertical mode.

#include <algorithm>
#include <array>

#include "editor/layout.h"
#include "editor/paragraph.h"
#include "editor/text_items.h"
#include "editor/where_char.h"
#include "framework/measure_port.h"

namespace qv {

// Left by selectionRect for a selection over several lines: how far it starts from the left, the
// first line's height, how far it ends from the right, the last line's height. All four are zero
// when one rectangle is enough.
std::array<int32_t, 4> _lineInsets{};

namespace {

constexpr int32_t RIGHT_ROOM = 20;
constexpr int32_t MIN_CARET_HEIGHT = 6;
// The relation characters a relation tab aligns on, tried in this order.
constexpr std::array<char, 6> RELATIONS = {'=', '<', '>', '\xA3', '\xB3', '\xB9'};

// The state of the line being broken.
struct LineState {
    // The width taken so far. Spaces at the end are held in pending and join it once something
    // other than a space follows, so they never push a line over its width.
    int32_t x = 0;
    int32_t pending = 0;
    // The tab whose width the items after it use up while they are aligned on its stop.
    eExpr* lastTab = nullptr;
    // Halves of an item that go left of the stop: 0, 1 or 2. The decimal and relation kinds fall
    // to 0 once their character is found.
    int32_t tabKind = 0;
    int32_t largest = 0;
    // The line's extent on either side of the line its items are aligned on; the two add up to its
    // height.
    int32_t above = 0;
    int32_t below = 0;
};

void setWidth(eExpr& item, int32_t w) {
    item.boxRight = item.boxLeft + w;
}

int32_t stopPixels(uint16_t stop) {
    return (_lineScale * eResolution() * eTabPosition(stop) + RESOLUTION_POINTS / 2) /
           RESOLUTION_POINTS;
}

// Returns how much of the item lies left of the tab stop. For an item 30 wide, a centred stop
// gives 15 and a right one 30; with no tab on the line the kind is 0 and so is the result.
int32_t alignmentPart(const eExpr& item, LineState& line) {
    const int32_t w = item.boxWidth();
    switch (line.tabKind) {
    case static_cast<int32_t>(TabKind::DECIMAL): {
        const int32_t at = eWhereChar(item, '.');
        // Without the character the whole item goes left of the stop and the kind stays, so the
        // search goes on in the next item.
        if (at == WHERE_CHAR_ABSENT) {
            return w;
        }
        line.tabKind = 0;
        return at;
    }
    case static_cast<int32_t>(TabKind::RELATION):
        // The order of RELATIONS decides, not the place in the item: a '=' is taken even when a
        // '<' stands before it.
        for (const char c : RELATIONS) {
            const int32_t at = eWhereChar(item, c);
            if (at != WHERE_CHAR_ABSENT) {
                line.tabKind = 0;
                return at;
            }
        }
        return w;
    default:
        return w * line.tabKind / 2;
    }
}

} // namespace

// The distance from an item's top to the line it is aligned on: top, middle, bottom, baseline, or
// its reference line for other modes.
int32_t eAlignOffset(const eExpr& item, int32_t verticalMode) {
    switch (verticalMode) {
    case 0:
        return 0;
    case 1:
        return item.boxHeight() / 2;
    case 2:
        return item.boxHeight();
    case 4:
        return item.textBaseline;
    default:
        return item.referenceLine;
    }
}

namespace {

// A width read from a file can be any number: the pixels are computed in 64 bits and kept to
// a width no screen or page reaches.
constexpr int64_t MAX_LINE_PIXELS = int64_t{1} << 24;

// Fits item i into the line that starts at `first`; false when it goes to the next line.
bool fitItem(eDxString& p, int32_t i, int32_t first, int32_t lineWidth, LineState& line) {
    const auto& tabStops = p.tabStops;
    eExpr& item = *p.getSlot(i);
    const LineState before = line;
    // Kept apart from the copied state because this width lives in the tab item itself.
    const int32_t tabWidthBefore = line.lastTab != nullptr ? line.lastTab->boxWidth() : 0;
    if (item.isTab()) {
        setWidth(item, 0);
        int32_t k = 0;
        // Finds the first stop strictly right of x; a tab standing exactly on a stop goes to the
        // next one.
        while (k < TAB_STOP_COUNT && line.x >= stopPixels(tabStops[static_cast<size_t>(k)])) {
            ++k;
        }
        const bool usable = k < TAB_STOP_COUNT &&
                            eTabPosition(tabStops[static_cast<size_t>(k)]) != TAB_POSITION_UNSET;
        if (!usable || stopPixels(tabStops[static_cast<size_t>(k)]) > lineWidth) {
            if (i != first) {
                return false;
            }
            // The first item of a line always fits: a tab with no stop ahead takes no room,
            // so breaking moves on instead of starting the same line again.
            if (!usable) {
                line.largest = std::max(line.largest, item.size);
                return true;
            }
        }
        const int32_t stop = stopPixels(tabStops[static_cast<size_t>(k)]);
        setWidth(item, stop - line.x);
        line.x = stop;
        line.lastTab = &item;
        line.tabKind = eTabKind(tabStops[static_cast<size_t>(k)]);
    } else {
        // The part e is taken out of the tab's width and only b widens the line. With a tab from 0
        // to a stop at 100 and a centred item 30 wide, the tab shrinks to 85 and x becomes 115.
        const int32_t e = alignmentPart(item, line);
        const int32_t b = item.boxWidth() - e;
        if (item.isSpace()) {
            line.pending += b;
        } else {
            line.x += line.pending + b;
            line.pending = 0;
        }
        if (line.lastTab != nullptr) {
            int32_t tab = line.lastTab->boxWidth() - e;
            // The tab has no room left, so the excess pushes the line right: a tab 10 wide before
            // a right-aligned item of 30 drops to 0 and x grows by 20.
            if (tab < 0) {
                line.x -= tab;
                tab = 0;
            }
            setWidth(*line.lastTab, tab);
        }
        if (i != first && line.x > lineWidth) {
            // The refused item has already shrunk the tab, which stays on this line, so its width
            // is put back along with the state.
            if (line.lastTab != nullptr) {
                setWidth(*line.lastTab, tabWidthBefore);
            }
            line = before;
            return false;
        }
    }
    line.largest = std::max(line.largest, item.size);
    const int32_t offset = eAlignOffset(item, p.verticalMode);
    line.above = std::max(line.above, offset);
    line.below = std::max(line.below, item.boxHeight() - offset);
    return true;
}

} // namespace

// The paragraph's width in pixels at the current scale and resolution; a negative width gives 0.
int32_t eLineWidth(const eDxString& p) {
    const int64_t pixels = int64_t{_lineScale} * p.width * eResolution() / RESOLUTION_POINTS;
    return static_cast<int32_t>(std::clamp<int64_t>(pixels, 0, MAX_LINE_PIXELS));
}

void eDxString::layout() {
    // The ruler is copied before the width is computed and before the items are laid out, so
    // paragraphs nested further in can take it over in turn.
    if (const eExpr* holder = parent != nullptr ? parent->parent : nullptr;
        inheritRuler != 0 && holder != nullptr && holder->isDxString()) {
        const auto& outer = static_cast<const eDxString&>(*holder);
        alignment = outer.alignment;
        width = outer.width;
        tabStops = outer.tabStops;
        rulerInherited = 1;
    } else {
        rulerInherited = 0;
    }
    const int32_t r = eResolution();
    const int32_t lineWidth = eLineWidth(*this);
    const bool ruler = eDrawOption(OPTION_RULER);
    const int32_t rulerBand = rulerInherited != 0 ? 0 : 2 * r;
    const int32_t gap = eGap(3);
    auto table = std::make_unique<eDxStringInfo>();
    const int32_t count = slotCount();
    if (count == 0) {
        const int32_t sz = (r * _layoutStyle.size + RESOLUTION_POINTS / 2) / RESOLUTION_POINTS;
        int32_t bottom = sz;
        if (ruler) {
            bottom += 3 + rulerBand;
        }
        int32_t right = alignment != 0 ? lineWidth : 0;
        int32_t reference = bottom / 2;
        int32_t baseline = bottom / 2 + bottom / 4;
        if (eDrawOption(OPTION_STRUCTURE)) {
            baseline = sz / 2;
            bottom = sz / 2 + 2 * gap;
            reference = gap;
            right += 2 * gap;
        }
        // One empty line and the closing entry, in the same form as for a paragraph with items.
        table->lines = {{0, 0}, {1, bottom}};
        lineTable = std::move(table);
        setLaidOut(right, bottom, reference, baseline, sz);
        return;
    }
    // Breaking and aligning read the items' boxes, so these must be laid out first.
    for (int32_t i = 0; i < count; ++i) {
        getSlot(i)->ensureLayout();
    }
    int32_t y = ruler ? rulerBand : gap;
    int32_t widest = alignment != 0 || (ruler && (parent == nullptr || parent->parent == nullptr))
                         ? lineWidth
                         : 0;
    table->lines.reserve(static_cast<size_t>(count / 8 + 3));
    int32_t lastLargest = 0;
    int32_t lastFirst = 0;
    int32_t first = 0;
    while (first < count) {
        table->lines.push_back({first, y});
        LineState line;
        line.largest = MIN_LAYOUT_SIZE * _lineScale;
        int32_t end = first;
        // Stops at the first item that does not fit; that item is tried again as the first of the
        // next line, where it is accepted.
        while (end < count && fitItem(*this, end, first, lineWidth, line)) {
            ++end;
        }
        if (end < count) {
            // Spaces and closing punctuation stay at the end of the line, unmeasured.
            while (end < count && (getSlot(end)->isSpace() || getSlot(end)->isPunctuation())) {
                ++end;
            }
        } else {
            line.x += line.pending;
        }
        end = std::max(end, first + 1);
        // A line is about nine eighths of its largest size high at least: size 16 gives 18, which
        // the default mode splits into 9 above and 9 below.
        const int32_t h = line.largest + line.largest / 8;
        if (line.above + line.below < h) {
            switch (verticalMode) {
            case 0:
                line.above = std::max(line.above, h / 8);
                line.below = std::max(line.below, h);
                break;
            case 2:
                line.above = std::max(line.above, h);
                line.below = std::max(line.below, h / 8);
                break;
            case 4:
                line.above = std::max(line.above, 3 * h / 4);
                line.below = std::max(line.below, h / 4);
                break;
            default:
                line.above = std::max(line.above, h / 2);
                line.below = std::max(line.below, h / 2);
                break;
            }
        }
        // The room left beside x is shared out by the alignment: a line of 300 in a width of 400
        // moves right by 0, 50 or 100 for alignment 0, 1 or 2, plus the gap.
        int32_t x = line.x;
        if (eDrawOption(OPTION_STRUCTURE)) {
            x += 2 * gap;
        }
        // The alignment byte is read from a file as any value; 64 bits hold its product.
        int32_t x0 = static_cast<int32_t>(std::clamp<int64_t>(
            gap + int64_t{alignment} * (int64_t{lineWidth} - x) / 2, 0, MAX_LINE_PIXELS));
        // Includes the spaces and punctuation taken in after the break, which get a place though
        // they were not measured.
        for (int32_t i = first; i < end; ++i) {
            eExpr& item = *getSlot(i);
            const int32_t w = item.boxWidth();
            item.offsetBox(x0, line.above + y - eAlignOffset(item, verticalMode));
            x0 = static_cast<int32_t>(std::min<int64_t>(int64_t{x0} + w, MAX_LINE_PIXELS));
        }
        y += line.above + line.below;
        widest = std::max(widest, x);
        lastLargest = line.largest;
        lastFirst = first;
        first = end;
    }
    // The closing entry holds the bottom of the last line. Its count + 1 lets the position after
    // the last item, count, still fall within that line.
    table->lines.push_back({count + 1, y});
    const int32_t lines = table->lineCount();
    if (lines > 1) {
        widest = std::max(widest, lineWidth);
    }
    int32_t reference = 0;
    // With three lines the reference is that of the first item of the middle one; with four it is
    // the boundary between the second and third.
    if (lines % 2 == 1) {
        const eExpr* item = getSlot(table->lines[static_cast<size_t>(lines / 2)].firstItem);
        reference = item->boxTop + item->referenceLine;
    } else {
        reference = table->lines[static_cast<size_t>(lines / 2)].top;
    }
    int32_t baseline = 0;
    // The baseline is the lowest one among the items of the last line.
    for (int32_t i = lastFirst; i < count; ++i) {
        const eExpr* item = getSlot(i);
        baseline = std::max(baseline, item->boxTop + item->textBaseline);
    }
    lineTable = std::move(table);
    setLaidOut(widest + RIGHT_ROOM, gap + y, reference, baseline, lastLargest);
}

// The line tops must scale together with the boxes, or selections would be placed by the old
// heights; item indices stay as they are.
void eDxString::rescale() {
    if (lineTable != nullptr) {
        for (eDxStringInfo::Line& line : lineTable->lines) {
            line.top = eRescaleValue(line.top);
        }
    }
    eExpr::rescale();
}

// Expects the paragraph's box in _drawRect and narrows it to the selection, using the line table
// that layout built.
void eDxString::selectionRect(const eSelection& selection) const {
    _lineInsets = {};
    const int32_t count = slotCount();
    const bool structure = eDrawOption(OPTION_STRUCTURE);
    if (count == 0 || lineTable == nullptr || lineTable->lineCount() == 0) {
        const int32_t left = structure ? _drawRect.left + 3 : _drawRect.left;
        const int32_t right = structure ? _drawRect.right - 3 : _drawRect.right;
        // Puts the caret by alignment: between 10 and 110 it stands at 10, 60 or 110.
        const int32_t x = ((2 - alignment) * left + alignment * right) / 2;
        _drawRect.left = x;
        _drawRect.right = x;
        if (eDrawOption(OPTION_RULER) && rulerInherited == 0) {
            _drawRect.top += 2 * eResolution();
        }
        if (_drawRect.bottom - _drawRect.top < MIN_CARET_HEIGHT && !structure) {
            const int32_t middle = (_drawRect.top + _drawRect.bottom) / 2;
            _drawRect.top = middle - MIN_CARET_HEIGHT / 2;
            _drawRect.bottom = _drawRect.top + MIN_CARET_HEIGHT;
        }
        return;
    }
    const std::vector<eDxStringInfo::Line>& lines = lineTable->lines;
    const int32_t n = lineTable->lineCount();
    const int32_t from = std::min(selection.start, selection.end);
    const int32_t to = std::max(selection.start, selection.end);
    // Finds the line holding a position. With lines starting at items 0, 5 and 9, position 5
    // belongs to the second line, not to the end of the first.
    auto lineOf = [&lines, n](int32_t index, bool forEnd) {
        int32_t found = 0;
        for (int32_t k = 0; k < n; ++k) {
            const int32_t firstItem = lines[static_cast<size_t>(k)].firstItem;
            const int32_t next = lines[static_cast<size_t>(k + 1)].firstItem;
            if (forEnd ? (firstItem <= index && index < next) : firstItem <= index) {
                found = k;
            }
        }
        return found;
    };
    // Positions lie between items: each is the left edge of the item after it, and the one past
    // the end is the last item's right edge.
    auto xAt = [this, count](int32_t index) {
        if (index >= count) {
            return getSlot(count - 1)->boxRight;
        }
        return getSlot(std::max(index, 0))->boxLeft;
    };
    const int32_t b = lineOf(from, false);
    const int32_t c = lineOf(to, true);
    const int32_t left = _drawRect.left;
    const int32_t top = _drawRect.top;
    auto lineTop = [&lines](int32_t k) {
        return lines[static_cast<size_t>(k)].top;
    };
    if (b == c) {
        _drawRect.left = left + xAt(from);
        _drawRect.right = left + xAt(to);
        _drawRect.top = top + lineTop(b);
        _drawRect.bottom = top + lineTop(b + 1);
        return;
    }
    // The rectangle covers whole lines at the paragraph's full width, and the insets tell what to
    // leave out: in a box 400 wide, a selection from x 120 to x 300 gives 120 at the start and 100
    // at the end.
    _drawRect.top = top + lineTop(b);
    _drawRect.bottom = top + lineTop(c + 1);
    _lineInsets = {xAt(from), lineTop(b + 1) - lineTop(b), boxWidth() - xAt(to),
                   lineTop(c + 1) - lineTop(c)};
}

} // namespace qv
