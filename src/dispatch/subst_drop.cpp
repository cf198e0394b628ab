// The substitution drop: selected equations dragged onto an object that matches one of their
// sides (either way round), or onto a side of an equation row, which then has every match
// inside it replaced.

#include <algorithm>
#include <cstdint>

#include "commands/substitute.h"
#include "dispatch/drag_drop.h"
#include "display/disp_metrics.h"
#include "math/knowledge.h"
#include "math/match.h"
#include "math/statement.h"
#include "math/store.h"
#include "math/theory.h"
#include "math/type_chars.h"
#include "math/types.h"
#include "notebook/notebook.h"

namespace qv {

namespace {

// A search toggles at most this many rectangles; from THIN_FROM on only some are shown, the
// rest folded into one bounding rectangle toggled at the end.
constexpr int32_t MAX_FEEDBACK_RECTS = 16384;
constexpr int32_t THIN_FROM = 256;

bool IsVisible(MathObj obj) {
    return (Blk(obj).flags & OBJ_HIDDEN) == 0;
}

// The visible statement row under the point, searching theory rows under it too.
MathObj StatementRowAt(MathObj theory, oPoint point) {
    for (int32_t i = FirstProp(theory); i < SubObjCount(theory); ++i) {
        MathObj row = GetSubObj(theory, i);
        if (row == nullptr || !IsVisible(row) || !oPtInZone(ObjAbsBox(row), point)) {
            continue;
        }
        if (IsTheoryObj(row)) {
            if (MathObj inner = StatementRowAt(row, point); inner != nullptr) {
                return inner;
            }
            continue;
        }
        if (IsStatementObj(row)) {
            return row;
        }
    }
    return nullptr;
}

// The outermost visible object under the point, from obj down, that matches an equation.
MathObj MatchUnder(MathObj obj, oPoint point) {
    if (obj == nullptr || !IsVisible(obj) || !oPtInZone(ObjAbsBox(obj), point)) {
        return nullptr;
    }
    if (FindSubstEquation(obj) >= 0) {
        return obj;
    }
    if (IsSubstBoundIntegral(obj)) {
        return nullptr;
    }
    for (int32_t k = FirstSubObjIndex(obj); k < SubObjCount(obj); ++k) {
        if (MathObj hit = MatchUnder(GetSubObj(obj, k), point); hit != nullptr) {
            return hit;
        }
    }
    return nullptr;
}

// The rectangles of one feedback search.
struct MatchBoxes {
    int32_t count = 0;
    oZone bounds{};
    bool folded = false;

    void add(const oZone& zone) {
        if (count >= MAX_FEEDBACK_RECTS) {
            return;
        }
        const int32_t n = count++;
        if (n < THIN_FROM) {
            ToggleFeedback(zone);
            return;
        }
        bounds = folded ? oZone{std::min(bounds.left, zone.left),
                                std::min(bounds.top, zone.top),
                                std::max(bounds.right, zone.right),
                                std::max(bounds.bottom, zone.bottom),
                                0,
                                0}
                        : zone;
        folded = true;
        // Shown: 256, 257, 258, then with gaps growing by one (260, 263, 267, ...).
        int32_t shown = THIN_FROM;
        for (int32_t k = 1; shown < n; ++k) {
            shown += std::max(1, k - 1);
        }
        if (shown == n) {
            ToggleFeedback(zone);
        }
    }
    void finish() const {
        if (folded) {
            ToggleFeedback(bounds);
        }
    }
};

// The boxes of every visible match below obj.
void CollectMatchBoxes(MathObj obj, MatchBoxes& boxes) {
    if (obj == nullptr || !IsVisible(obj) || boxes.count >= MAX_FEEDBACK_RECTS) {
        return;
    }
    if (FindSubstEquation(obj) >= 0) {
        boxes.add(ObjAbsBox(obj));
        return;
    }
    if (IsSubstBoundIntegral(obj)) {
        return;
    }
    for (int32_t k = FirstSubObjIndex(obj); k < SubObjCount(obj); ++k) {
        CollectMatchBoxes(GetSubObj(obj, k), boxes);
    }
}

bool DropSubstOnObject(MathObj theory, oPoint point, bool perform) {
    MathObj row = StatementRowAt(theory, point);
    MathObj expr = row != nullptr ? StatementExpr(row) : nullptr;
    if (expr == nullptr || IsSubstEquation(expr)) {
        return false;
    }
    MathObj target = MatchUnder(expr, point);
    if (target == nullptr) {
        return false;
    }
    if (!perform) {
        ToggleFeedback(ObjAbsBox(target));
        return true;
    }
    const int32_t equation = FindSubstEquation(target);
    DropSubstOnTarget(target, equation);
    return true;
}

bool DropSubstOnSide(MathObj theory, oPoint point, bool perform) {
    MathObj row = StatementRowAt(theory, point);
    MathObj expr = row != nullptr ? StatementExpr(row) : nullptr;
    if (expr == nullptr || IsSubstEquation(expr)) {
        return false;
    }
    MathObj part = nullptr;
    if (ObjType(expr) == OBJ_EQUAL) {
        for (int32_t k = 0; k < SubObjCount(expr) && part == nullptr; ++k) {
            MathObj side = GetSubObj(expr, k);
            if (side != nullptr && oPtInZone(ObjAbsBox(side), point) && ContainsSubstMatch(side)) {
                part = side;
            }
        }
    }
    if (part == nullptr && ContainsSubstMatch(expr)) {
        part = expr;
    }
    if (part == nullptr) {
        return false;
    }
    if (perform) {
        DropSubstOnPart(part);
        return true;
    }
    const int32_t unit = _dispMetrics[M_UNIT];
    oZone box = ObjAbsBox(part == expr ? row : part);
    box.left += part == expr ? _dispMetrics[M_CELL] : unit;
    box.top += unit;
    box.right -= unit;
    box.bottom -= unit;
    ToggleFeedback(box);
    MatchBoxes boxes;
    CollectMatchBoxes(part, boxes);
    boxes.finish();
    return true;
}

} // namespace

bool SubstDropHandler(oPoint point, bool perform) {
    if (CurrentNotebook() == nullptr || CurrentSelList() == nullptr ||
        CurrentSelList()[0].obj == nullptr) {
        return false;
    }
    // The selection must hold equations and nothing else.
    if (!CollectSubstSelection() || SubstEquationCount() == 0) {
        ClearSubstArrays();
        return false;
    }
    MathObj root = CurrentNotebook()->root;
    const MathObj theory = _curTheory;
    bool accepted = false;
    for (const bool reverse : {false, true}) {
        SetSubstReverse(reverse);
        if (DropSubstOnObject(root, point, perform)) {
            accepted = true;
            break;
        }
    }
    if (!accepted) {
        SetSubstReverse(false);
        accepted = DropSubstOnSide(root, point, perform);
    }
    SetSubstReverse(false);
    ClearMatchBindings();
    if (!perform || !accepted) {
        SetTheoryImmature(theory);
    }
    return accepted;
}

} // namespace qv
