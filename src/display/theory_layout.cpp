// Stacking the rows of a theory for the display.

#include "display/theory_layout.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <unordered_map>
#include <vector>

#include "base/assert_log.h"
#include "display/disp_metrics.h"
#include "display/draw.h"
#include "display/layout.h"
#include "display/notebook_fonts.h"
#include "framework/graph_port.h"
#include "framework/zone.h"
#include "math/row_horizon.h"
#include "math/store.h"
#include "math/theory.h"
#include "math/types.h"
#include "x11/pane.h"

namespace qv {
namespace {

// No row is indented this deep, so nothing is hidden until a collapsed row lowers it.
constexpr int32_t NO_COLLAPSE = 250;
// A collapsed row's line keeps room for the mark under it.
constexpr int32_t COLLAPSED_LINE_EXTRA = 3;
constexpr int32_t SUB_THEORY_EXTRA_STEP = 2;
// Sub-theories are as wide as a multiple of 32 pixels with 2 to spare.
constexpr int32_t THEORY_WIDTH_ROUND = 32;
// Theories report this baseline.
constexpr int32_t THEORY_BASELINE = 8;

// Rows laid out by the stacking (each SizeObj of a row), for tests.
uint64_t _rowsLaidOut = 0;

void HideRow(MathObj row) {
    ObjBlock& b = Blk(row);
    b.flags = static_cast<uint8_t>((b.flags | OBJ_HIDDEN) & ~OBJ_LAID_OUT);
    b.box = {};
}

struct RowStack {
    int32_t left = 0;
    int32_t lineTop = 0;
    int32_t lineHeight = 0;
    int32_t lineLevel = 0;
    int32_t x = 0;
    int32_t widest = 0;
    int32_t threshold = NO_COLLAPSE;
    int32_t extra = 0;
    bool firstLine = true;
};

void StartLine(RowStack& s, MathObj row, int32_t level, bool firstRow) {
    if (!s.firstLine) {
        s.lineTop += s.lineHeight;
    }
    s.widest = std::max(s.widest, s.x);
    // The extra step of a framed sub-theory ends at its first level-0 row after the first.
    if (s.extra != 0 && level == 0 && !firstRow) {
        s.extra = 0;
    }
    s.x = s.left + level * _dispMetrics[M_CELL] + s.extra;
    s.lineHeight = Blk(row).box[BOX_BOTTOM] - Blk(row).box[BOX_TOP];
    s.lineLevel = level;
    s.threshold = NO_COLLAPSE;
    if ((Blk(row).flags & OBJ_COLLAPSED) != 0) {
        s.lineHeight += COLLAPSED_LINE_EXTRA;
        s.threshold = level;
    }
    s.firstLine = false;
}

} // namespace

namespace {

// What one row does to the stack, and where the stack stands after it.
void LayRow(RowStack& s, MathObj row, bool firstRow) {
    const bool continues = Blk(row).indent == ROW_CONTINUES && !s.firstLine;
    const int32_t level = continues ? s.lineLevel : Blk(row).indent % ROW_CONTINUES;
    if (level > s.threshold) {
        // Rows continuing a hidden row are hidden with it.
        if (!continues) {
            s.lineLevel = level;
        }
        HideRow(row);
        return;
    }
    Blk(row).flags &= static_cast<uint8_t>(~OBJ_HIDDEN);
    ++_rowsLaidOut;
    SizeObj(row);
    if (continues) {
        s.lineHeight = std::max(s.lineHeight, Blk(row).box[BOX_BOTTOM] - Blk(row).box[BOX_TOP]);
    } else {
        StartLine(s, row, level, firstRow);
    }
    const int32_t width = Blk(row).box[BOX_RIGHT] - Blk(row).box[BOX_LEFT];
    OffsetObj(row, s.x, s.lineTop);
    s.x += width;
}

// The last complete stacking of a theory's rows, so that an edit lays out only the rows it
// changed: the stack before each row, each row's right end, and which rows changed since.
struct RowLayoutCache {
    int32_t left = 0;
    int32_t top = 0;
    int32_t extra = 0;
    int32_t cell = 0;
    int32_t level = 0;
    std::vector<MathObj> rows;
    // before[i]: the stack before row i; before[rows.size()]: after the last row.
    std::vector<RowStack> before;
    // Where the row ends on the right; NO_RIGHT for a hidden row.
    std::vector<int32_t> right;
    // How many rows end at each right end: the widest gives the theory's width, and stays
    // known when a row shrinks or goes.
    std::map<int32_t, int32_t> rightEnds;
    // Rows whose layout was cleared since (in any order, maybe twice).
    std::vector<size_t> dirty;
    // Everything must be laid out again.
    bool whole = true;
    // A stacking stopped (by an error or the user) before it was complete.
    bool broken = false;
    // Rows from rows.size() on were left hidden, below the horizon of a first layout.
    bool deferred = false;
};

constexpr int32_t NO_RIGHT = INT32_MIN;

// No horizon: every row is laid out.
constexpr int32_t NO_HORIZON = INT32_MAX;
// How deep a notebook root laid out from scratch is laid out now; the rows below wait.
int32_t _rowHorizon = NO_HORIZON;

std::unordered_map<MathObj, RowLayoutCache>& LayoutCaches() {
    static std::unordered_map<MathObj, RowLayoutCache> caches;
    return caches;
}

RowStack InitialStack(MathObj theory, const RowsBox& box) {
    RowStack s;
    s.left = box.left;
    s.lineTop = box.top;
    s.x = box.left;
    if (ObjType(theory) == OBJ_SUB_THEORY && (_modeFramed || _modeIcons)) {
        s.extra = _dispMetrics[M_CELL] + SUB_THEORY_EXTRA_STEP;
    }
    return s;
}

void AddRight(RowLayoutCache& c, int32_t right) {
    if (right != NO_RIGHT) {
        ++c.rightEnds[right];
    }
}

void DropRight(RowLayoutCache& c, int32_t right) {
    const auto at = right != NO_RIGHT ? c.rightEnds.find(right) : c.rightEnds.end();
    if (at != c.rightEnds.end() && --at->second == 0) {
        c.rightEnds.erase(at);
    }
}

// The widest right end, the left edge, or 0.
int32_t WidestOf(const RowLayoutCache& c) {
    const int32_t widest = std::max(0, c.left);
    return c.rightEnds.empty() ? widest : std::max(widest, c.rightEnds.rbegin()->first);
}

void FinishBox(MathObj theory, const RowStack& s, int32_t widest, RowsBox& box) {
    box.bottom = s.lineTop + s.lineHeight;
    box.right = widest;
    if (ObjType(theory) == OBJ_SUB_THEORY) {
        box.right = (box.right + THEORY_WIDTH_ROUND + 2) / THEORY_WIDTH_ROUND * THEORY_WIDTH_ROUND;
    }
    box.baseline = THEORY_BASELINE;
}

// Every row, from the first.
void LayAllRows(MathObj theory, RowsBox& box, RowLayoutCache& c) {
    c = RowLayoutCache{};
    c.left = box.left;
    c.top = box.top;
    c.cell = _dispMetrics[M_CELL];
    c.level = _sizeLevel;
    RowStack s = InitialStack(theory, box);
    c.extra = s.extra;
    const int32_t first = FirstProp(theory);
    const auto n = static_cast<size_t>(std::max(0, SubObjCount(theory) - first));
    c.rows.reserve(n);
    c.before.reserve(n + 1);
    c.right.reserve(n);
    const int32_t horizon = ObjType(theory) == OBJ_NOTEBOOK_ROOT ? _rowHorizon : NO_HORIZON;
    int32_t i = first;
    for (; i < SubObjCount(theory); ++i) {
        const MathObj row = GetSubObj(theory, i);
        if (row != nullptr && !s.firstLine && s.lineTop + s.lineHeight > horizon &&
            Blk(row).indent != ROW_CONTINUES) {
            break;
        }
        c.rows.push_back(row);
        c.before.push_back(s);
        if (row == nullptr) {
            c.right.push_back(NO_RIGHT);
            continue;
        }
        LayRow(s, row, i == first);
        c.right.push_back((Blk(row).flags & OBJ_HIDDEN) != 0 ? NO_RIGHT : s.x);
        AddRight(c, c.right.back());
    }
    c.before.push_back(s);
    c.whole = false;
    FinishBox(theory, s, WidestOf(c), box);
    if (i < SubObjCount(theory)) {
        // The rows below the horizon stay hidden until laid out; meanwhile the theory is as
        // deep as if they were as high as the rows above them on average, so that a scroll
        // bar shows about the extent it will have.
        c.deferred = true;
        for (int32_t k = i; k < SubObjCount(theory); ++k) {
            if (const MathObj row = GetSubObj(theory, k)) {
                HideRow(row);
            }
        }
        const int64_t laid = i - first;
        const int64_t waiting = SubObjCount(theory) - i;
        const int64_t depth = box.bottom - box.top;
        box.bottom += static_cast<int32_t>(
            std::min<int64_t>(depth * waiting / std::max<int64_t>(laid, 1), INT32_MAX / 2));
    }
}

// Whether the row stands where the last stacking left it, with the same stack before it but
// for a vertical move: then it and every row after it only move.
bool OnlyMovesFrom(const RowLayoutCache& c, size_t i, MathObj row, const RowStack& s, int32_t& dy) {
    const RowStack& was = c.before[i];
    if (row == nullptr || c.rows[i] != row || Blk(row).indent == ROW_CONTINUES || s.firstLine ||
        was.firstLine || s.threshold != was.threshold || s.lineLevel != was.lineLevel ||
        s.extra != was.extra || s.left != was.left) {
        return false;
    }
    dy = (s.lineTop + s.lineHeight) - (was.lineTop + was.lineHeight);
    return true;
}

// Rows [from, to] to lay out again.
struct Span {
    size_t from = 0;
    size_t to = 0;
};

bool Continues(MathObj theory, size_t k) {
    const MathObj row = GetSubObj(theory, FirstProp(theory) + static_cast<int32_t>(k));
    return row != nullptr && Blk(row).indent == ROW_CONTINUES;
}

// Each changed row from the start of the line before its own: a row's collapse mark and
// height act from its line on, and a command may change the mark of one row while it marks
// only the next line changed.
std::vector<Span> ChangedSpans(MathObj theory, std::vector<size_t> dirty, size_t count) {
    std::sort(dirty.begin(), dirty.end());
    std::vector<Span> spans;
    for (const size_t d : dirty) {
        size_t k = std::min(d, count);
        for (int32_t line = 0; line < 2 && k > 0; ++line) {
            while (k > 0 && k < count && Continues(theory, k)) {
                --k;
            }
            if (line == 0 && k > 0) {
                --k;
            }
        }
        if (!spans.empty() && k <= spans.back().to + 1) {
            spans.back().to = std::max(spans.back().to, d);
        } else {
            spans.push_back(Span{k, d});
        }
    }
    return spans;
}

// The changed rows, each with the rows after it on its lines; the rows between that the
// stack reaches as it left them, but for a vertical move, are only moved.
void LayChangedRows(MathObj theory, RowsBox& box, RowLayoutCache& c) {
    const int32_t first = FirstProp(theory);
    const size_t count = static_cast<size_t>(std::max(0, SubObjCount(theory) - first));
    const size_t kept = c.rows.size();
    const std::vector<Span> spans = ChangedSpans(theory, c.dirty, count);
    // Rows marked while these are laid out are laid out the next time.
    c.dirty.clear();
    c.broken = true; // until the stacking is complete
    c.rows.resize(std::max(kept, count));
    c.right.resize(std::max(kept, count), NO_RIGHT);
    c.before.resize(std::max(kept, count) + 1);
    size_t i = spans.empty() ? kept : std::min(spans.front().from, kept);
    RowStack s = c.before[i];
    size_t next = 0;
    while (i < count) {
        while (next < spans.size() && spans[next].to < i) {
            ++next;
        }
        const bool marked = next < spans.size() && spans[next].from <= i;
        const MathObj row = GetSubObj(theory, first + static_cast<int32_t>(i));
        int32_t dy = 0;
        if (!marked && i < kept && OnlyMovesFrom(c, i, row, s, dy)) {
            const size_t stop = std::min(next < spans.size() ? spans[next].from : count, kept);
            for (size_t k = i; k < stop; ++k) {
                const MathObj moved = c.rows[k];
                if (moved != nullptr && (Blk(moved).flags & OBJ_HIDDEN) == 0) {
                    OffsetObj(moved, 0, dy);
                }
                c.before[k].lineTop += dy;
            }
            s = c.before[stop];
            s.lineTop += dy;
            i = stop;
            continue;
        }
        c.before[i] = s;
        c.rows[i] = row;
        const int32_t oldRight = i < kept ? c.right[i] : NO_RIGHT;
        if (row != nullptr) {
            LayRow(s, row, i == 0);
        }
        const int32_t newRight =
            row == nullptr || (Blk(row).flags & OBJ_HIDDEN) != 0 ? NO_RIGHT : s.x;
        c.right[i] = newRight;
        DropRight(c, oldRight);
        AddRight(c, newRight);
        ++i;
    }
    for (size_t k = count; k < c.right.size(); ++k) {
        DropRight(c, c.right[k]);
    }
    c.rows.resize(count);
    c.right.resize(count);
    c.before.resize(count + 1);
    c.before[count] = s;
    c.broken = false;
    c.deferred = false;
    FinishBox(theory, s, WidestOf(c), box);
}

bool CacheFits(const RowLayoutCache& c, const RowsBox& box, const RowStack& start) {
    return !c.whole && !c.broken && c.left == box.left && c.top == box.top &&
           c.extra == start.extra && c.cell == _dispMetrics[M_CELL] && c.level == _sizeLevel &&
           !c.before.empty();
}

#ifdef QV_CHECK_ROW_LAYOUT
// The test build lays every row out again after each partial layout of a theory that is not
// large, and compares.
constexpr int32_t CHECK_ROWS = 4096;

void CheckAgainstWholeLayout(MathObj theory, const RowsBox& given, const RowsBox& got) {
    if (SubObjCount(theory) > CHECK_ROWS) {
        return;
    }
    std::vector<std::array<int32_t, OBJ_BOX_WORDS>> boxes;
    for (int32_t i = FirstProp(theory); i < SubObjCount(theory); ++i) {
        const MathObj row = GetSubObj(theory, i);
        boxes.push_back(row != nullptr ? Blk(row).box : std::array<int32_t, OBJ_BOX_WORDS>{});
    }
    const uint64_t laidOut = _rowsLaidOut;
    RowLayoutCache whole;
    RowsBox box = given;
    LayAllRows(theory, box, whole);
    _rowsLaidOut = laidOut;
    bool same = box.right == got.right && box.bottom == got.bottom;
    for (int32_t i = FirstProp(theory); i < SubObjCount(theory); ++i) {
        const MathObj row = GetSubObj(theory, i);
        const size_t k = static_cast<size_t>(i - FirstProp(theory));
        same = same && (row == nullptr || Blk(row).box == boxes[k]);
    }
    QV_CHECK(same, "partial row layout differs from the whole");
}
#endif

} // namespace

void LayoutTheoryRows(MathObj theory, RowsBox& box) {
    const RowsBox given = box;
    RowLayoutCache& c = LayoutCaches()[theory];
    if (!CacheFits(c, box, InitialStack(theory, box))) {
        LayAllRows(theory, box, c);
        return;
    }
    LayChangedRows(theory, box, c);
#ifdef QV_CHECK_ROW_LAYOUT
    CheckAgainstWholeLayout(theory, given, box);
#else
    (void)given;
#endif
}

void NoteRowUnlaid(MathObj row) {
    MathObj theory = row != nullptr ? ParentOf(row) : nullptr;
    if (theory == nullptr || !IsTheoryObj(theory)) {
        return;
    }
    const auto at = LayoutCaches().find(theory);
    const int32_t index = IndexInParent(row) - FirstProp(theory);
    if (at == LayoutCaches().end() || index < 0) {
        return;
    }
    RowLayoutCache& c = at->second;
    if (c.dirty.size() > c.rows.size()) {
        // Marked far more often than laid out: all of them, then.
        c.whole = true;
        c.dirty.clear();
        return;
    }
    c.dirty.push_back(static_cast<size_t>(index));
}

void NoteTheoryUnlaid(MathObj theory) {
    const auto at = LayoutCaches().find(theory);
    if (at != LayoutCaches().end()) {
        at->second.whole = true;
    }
}

void NoteRowSlotChanged(MathObj theory, int32_t index) {
    const auto at = LayoutCaches().find(theory);
    if (at == LayoutCaches().end()) {
        return;
    }
    RowLayoutCache& c = at->second;
    const int32_t k = index - FirstProp(theory);
    if (k < 0) {
        return;
    }
    // The rows from there on are other rows now: what was kept of them goes.
    const auto from = static_cast<size_t>(k);
    if (from < c.rows.size()) {
        for (size_t r = from; r < c.right.size(); ++r) {
            DropRight(c, c.right[r]);
        }
        c.rows.resize(from);
        c.right.resize(from);
        c.before.resize(from + 1);
    }
    c.dirty.push_back(from);
}

RowLayoutHorizon::RowLayoutHorizon(int32_t bottom)
    : saved(_rowHorizon) {
    _rowHorizon = bottom;
}

RowLayoutHorizon::~RowLayoutHorizon() {
    _rowHorizon = saved;
}

bool RowLayoutHorizonSet() noexcept {
    return _rowHorizon != NO_HORIZON;
}

bool HasDeferredRows(MathObj theory) noexcept {
    const auto at = LayoutCaches().find(theory);
    return at != LayoutCaches().end() && at->second.deferred && !at->second.whole;
}

int32_t DeferredRowsTop(MathObj theory) noexcept {
    if (!HasDeferredRows(theory)) {
        return INT32_MAX;
    }
    const RowStack& s = LayoutCaches().find(theory)->second.before.back();
    return s.lineTop + s.lineHeight;
}

bool ResumeDeferredRows(MathObj theory) noexcept {
    if (!HasDeferredRows(theory)) {
        return false;
    }
    // Laid out again, the theory lays out the rows its stacking has not reached yet.
    Blk(theory).flags &= static_cast<uint8_t>(~OBJ_LAID_OUT);
    return true;
}

void ForgetRowLayout(MathObj theory) noexcept {
    LayoutCaches().erase(theory);
}

// Marks rather than erases: a layout under way may hold one of them.
void ForgetRowLayouts() noexcept {
    for (auto& [theory, c] : LayoutCaches()) {
        c.whole = true;
    }
}

uint64_t TheoryRowsLaidOut() noexcept {
    return _rowsLaidOut;
}

void DrawTheoryRows(MathObj theory) {
    if (theory == nullptr || _curPort == nullptr) {
        return;
    }
    const oColor fore = _curPort->foreColor;
    const oColor back = _curPort->backColor;
    for (int32_t i = FirstProp(theory); i < SubObjCount(theory); ++i) {
        const MathObj row = GetSubObj(theory, i);
        if (row != nullptr && (Blk(row).flags & OBJ_HIDDEN) == 0) {
            DrawObj(row);
        }
    }
    _curPort->setColors(&fore, &back);
}

void InvalidateTheoryRows(const oZone& zone, MathObj theory) {
    auto* pane = dynamic_cast<oPane*>(_curPort);
    if (theory == nullptr || pane == nullptr) {
        return;
    }
    for (int32_t i = FirstProp(theory); i < SubObjCount(theory); ++i) {
        const MathObj row = GetSubObj(theory, i);
        if (row == nullptr || (Blk(row).flags & OBJ_HIDDEN) != 0) {
            continue;
        }
        GetObjBox(row);
        const auto& m = _dispMetrics;
        const oZone box{m[M_ABS_LEFT], m[M_ABS_TOP], m[M_ABS_RIGHT], m[M_ABS_BOTTOM], 0, 0};
        oZone overlap;
        if (oZoneIntersect(box, zone, overlap)) {
            pane->invalidate(&box);
        }
    }
}

} // namespace qv
