// Hit testing: which item a press and a drag fall in, and the paragraph's own test across
// its lines.

#include <algorithm>

#include "app/assert_log.h"
#include "editor/expr.h"
#include "editor/layout.h"
#include "editor/paragraph.h"
#include "x11/input.h"

namespace qv {

namespace {

bool inside(const eDrawBox& box, oPoint p) {
    return p.x >= box.left && p.x < box.right && p.y >= box.top && p.y < box.bottom;
}

} // namespace

void eExpr::pickAt(oPoint /*a*/, oPoint /*b*/, eSelection& /*out*/) {
}

bool ePickAtPoint(eExpr& item, oPoint a, oPoint b, eSelection& out) {
    const eDrawBox saved = _drawRect;
    _drawRect = eItemBoxIn(item, saved);
    const bool taken = inside(_drawRect, a) && inside(_drawRect, b);
    if (taken) {
        item.pickAt(a, b, out);
    }
    _drawRect = saved;
    return taken;
}

void eDxString::pickAt(oPoint a, oPoint b, eSelection& out) {
    if (lineTable == nullptr || lineTable->lineCount() == 0) {
        QV_CHECK(false, "dxsInfoNull");
        return;
    }
    if (eDrawOption(OPTION_RULER)) {
        const int32_t rulerBottom = _drawRect.top + (rulerInherited != 0 ? 0 : 2 * eResolution());
        if (a.y < rulerBottom) {
            // A press in the band belongs to the ruler, which takes no selection here.
            out.owner = nullptr;
            return;
        }
    }
    const int32_t count = slotCount();
    for (int32_t i = 0; i < count; ++i) {
        if (eExpr* item = getSlot(i); item != nullptr && ePickAtPoint(*item, a, b, out)) {
            return;
        }
    }
    out = eSelection{this, 0, 0, 0, 1};
    if (_doubleClick != 0 || count == 0) {
        out.end = count;
        return;
    }
    oPoint press{a.x - _drawRect.left, a.y - _drawRect.top};
    oPoint drag{b.x - _drawRect.left, b.y - _drawRect.top};
    if (press.x > drag.x) {
        std::swap(press, drag);
    }
    const std::vector<eDxStringInfo::Line>& lines = lineTable->lines;
    const int32_t n = lineTable->lineCount();
    const auto inLine = [&lines, n, this](int32_t k, oPoint p) {
        const int32_t top = k == 0 ? 0 : lines[static_cast<size_t>(k)].top;
        const int32_t bottom = k + 1 < n ? lines[static_cast<size_t>(k + 1)].top : boxHeight();
        return p.y >= top && p.y < bottom;
    };
    int32_t start = -1;
    int32_t end = -1;
    int32_t line = 0;
    for (int32_t m = 0; m < count; ++m) {
        while (line + 1 < n && lines[static_cast<size_t>(line + 1)].firstItem <= m) {
            ++line;
        }
        if (lines[static_cast<size_t>(line)].firstItem == m) {
            if (start < 0 && inLine(line, press)) {
                start = m;
            }
            if (end < 0 && inLine(line, drag)) {
                end = m;
            }
        }
        const eExpr* item = getSlot(m);
        if (item == nullptr) {
            continue;
        }
        const int32_t t = item->boxLeft;
        const int32_t u = item->boxRight;
        if (press.x > (t + 3 * u) / 4 && inLine(line, press)) {
            start = m + 1;
        }
        if (drag.x > (u + 3 * t) / 4 && inLine(line, drag)) {
            end = m + 1;
        }
    }
    const eExpr* last = getSlot(count - 1);
    if (last != nullptr) {
        if (press.x >= last->boxRight && press.y >= last->boxTop) {
            start = count;
        }
        if (drag.x >= last->boxRight && drag.y >= last->boxTop) {
            end = count;
        }
    }
    // A point on no line: above the first line it is the start, elsewhere the end.
    if (start < 0 || end < 0) {
        QV_CHECK(false, "DSClk");
    }
    if (start < 0) {
        start = press.y < 0 ? 0 : count;
    }
    if (end < 0) {
        end = drag.y < 0 ? 0 : count;
    }
    out.start = std::min(start, end);
    out.end = std::max(start, end);
}

} // namespace qv
