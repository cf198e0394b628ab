/*
 * Measures a tree of math objects from the leaves up and keeps the boxes in the objects' headers.
 * ResizeObj sets the starting level; SizeObj then reuses the stored box or calls the type's size
 * routine, which can size children through SizeChildAt and move them with OffsetObj. Results
 * travel up in the shared M words, so a caller must read them before it sizes another object.
 * StoreLayout puts the width of an object's parentheses into its box, and ShrinkForParens takes it
 * out once the parent has placed it. GetObjBox adds up the parent-relative boxes to get absolute
 * positions.
 */
#include "display/layout.h"

#include <algorithm>

#include "base/assert_log.h"
#include "display/disp_metrics.h"
#include "display/math_text.h"
#include "display/needs_parens.h"
#include "display/notebook_fonts.h"
#include "math/store.h"
#include "math/theory.h"
#include "math/type_chars.h"
#include "math/types.h"
#include "notebook/settings.h"
#include "x11/process_services.h"

namespace qv {
namespace {

bool IsTermList(char type) {
    return type == OBJ_SUM || type == OBJ_PRODUCT;
}

bool IsTheoryType(char type) {
    return (TypeClassBits(type) & CLASS_THEORY) != 0;
}

void ShrinkChildren(MathObj obj, int32_t from) {
    const int32_t count = SubObjCount(obj);
    for (int32_t i = from; i < count; ++i) {
        const MathObj child = GetSubObj(obj, i);
        if (child != nullptr) {
            ShrinkForParens(obj, child);
        }
    }
}

void HideChildren(MathObj obj) {
    const int32_t count = SubObjCount(obj);
    for (int32_t i = 0; i < count; ++i) {
        const MathObj child = GetSubObj(obj, i);
        if (child != nullptr) {
            Blk(child).flags |= OBJ_HIDDEN;
        }
    }
}

bool CachedAt(MathObj obj, int32_t level) {
    const ObjBlock& b = Blk(obj);
    return (b.flags & OBJ_LAID_OUT) != 0 && ObjSizeLevel(obj) == level;
}

bool AutoCollapseOn() {
    return _curSettingsRec != nullptr && _curSettingsRec->autoCollapse != 0;
}

// Both limits follow the scale: at a scale of 16, an object 513 wide or 257 high is too large, one
// of 512 by 256 is not.
bool TooLarge() {
    const int32_t s = M[M_SCALE];
    return M[M_WIDTH] > COLLAPSE_WIDTH_SCALES * s || M[M_HEIGHT] > COLLAPSE_HEIGHT_SCALES * s;
}

// Sets the size level for a scope; the level comes back also when the layout is stopped by
// an error or the user.
class LevelScope {
public:
    explicit LevelScope(int32_t level)
        : saved(_sizeLevel) {
        _sizeLevel = level;
    }
    ~LevelScope() { _sizeLevel = saved; }
    LevelScope(const LevelScope&) = delete;
    LevelScope& operator=(const LevelScope&) = delete;
    LevelScope(LevelScope&&) = delete;
    LevelScope& operator=(LevelScope&&) = delete;

private:
    int32_t saved = 0;
};

void StoreLayout(MathObj obj, bool parens) {
    ObjBlock& b = Blk(obj);
    b.box[BOX_TOP] = 0;
    b.box[BOX_BOTTOM] = M[M_HEIGHT];
    b.box[BOX_BASELINE] = M[M_BASELINE];
    b.display = static_cast<uint8_t>(((_sizeLevel << DISPLAY_LEVEL_SHIFT) & DISPLAY_LEVEL_MASK) |
                                     (M[M_PAREN_STYLE] & DISPLAY_PAREN_STYLE_MASK));
    // Adds the parentheses on both sides: for contents 100 wide and 32 high and a quarter scale of
    // 4, each takes 32 / 16 + 4 = 6 and the width becomes 112. M keeps the wide value for the
    // parent to place the object by.
    if (parens) {
        M[M_WIDTH] += 2 * (M[M_HEIGHT] / PAREN_HEIGHT_DIVISOR + M[M_QUARTER_SCALE]);
    }
    b.box[BOX_LEFT] = 0;
    b.box[BOX_RIGHT] = M[M_WIDTH];
    b.flags = static_cast<uint8_t>((b.flags | OBJ_LAID_OUT) & ~OBJ_HIDDEN);
}

void SizeCollapsed(MathObj obj) {
    const int32_t l = _sizeLevel;
    M[M_WIDTH] = 2 * FontPx(l);
    M[M_HEIGHT] = FontPx(l);
    M[M_BASELINE] = FontPx(l) / 2;
    HideChildren(obj);
}

// Returns true when the object was laid out again as collapsed (and stored by that call).
bool SizeExpression(MathObj obj, bool parens) {
    // The contents are sized with the next style, and the step of 2 below goes back to obj's own
    // style before StoreLayout records it. The two steps add up to 3, so they cancel only while
    // PAREN_STYLES divides 3.
    if (parens) {
        M[M_PAREN_STYLE] = (M[M_PAREN_STYLE] + 1) % PAREN_STYLES;
    }
    // Trees deeper than the stack allows (a pathological file or result) stop the layout
    // with an error instead of overflowing the stack.
    CheckStackDepth(obj);
    SizeByType(obj);
    xCheckAbort();
    if (parens) {
        M[M_PAREN_STYLE] = (M[M_PAREN_STYLE] + 2) % PAREN_STYLES;
    }
    if ((Blk(obj).flags & OBJ_CHECK_SIZE) != 0) {
        // Cleared before the nested SizeObj call, so that call cannot collapse the object again
        // and recurse without end.
        Blk(obj).flags &= static_cast<uint8_t>(~OBJ_CHECK_SIZE);
        if (AutoCollapseOn() && TooLarge() && !IsRelationType(obj)) {
            Blk(obj).flags |= OBJ_COLLAPSED;
            SizeObj(obj);
            return true;
        }
    }
    ShrinkChildren(obj, 0);
    return false;
}

} // namespace

int32_t ObjSizeLevel(MathObj obj) {
    return (Blk(obj).display & DISPLAY_LEVEL_MASK) >> DISPLAY_LEVEL_SHIFT;
}

int32_t ObjParenStyle(MathObj obj) {
    return Blk(obj).display & DISPLAY_PAREN_STYLE_MASK;
}

void SizeObj(MathObj obj) {
    if (obj == nullptr) {
        QV_CHECK(false, "obj");
        return;
    }
    const MathObj parent = ParentOf(obj);
    const char type = ObjType(obj);
    const bool parens = NeedsParens(parent, obj);
    if (CachedAt(obj, _sizeLevel)) {
        // The stored width must already be free of parentheses, because StoreLayout adds them
        // again: a box from 6 to 106 gives 100 here and 112 after storing.
        const ObjBlock& b = Blk(obj);
        M[M_HEIGHT] = b.box[BOX_BOTTOM] - b.box[BOX_TOP];
        M[M_WIDTH] = b.box[BOX_RIGHT] - b.box[BOX_LEFT];
        M[M_BASELINE] = b.box[BOX_BASELINE];
    } else if (IsRowType(type)) {
        SizeByType(obj);
        if (!IsTheoryType(type)) {
            ShrinkChildren(obj, FirstSubObjIndex(obj));
        }
    } else if ((Blk(obj).flags & OBJ_COLLAPSED) != 0 && !IsTermList(type)) {
        SizeCollapsed(obj);
    } else if (SizeExpression(obj, parens)) {
        // The nested call has already stored the collapsed box; storing it again would add the
        // parentheses twice.
        return;
    }
    StoreLayout(obj, parens);
}

void ResizeObj(MathObj obj, int32_t level) {
    if (obj == nullptr) {
        QV_CHECK(false, "obj");
        return;
    }
    {
        const LevelScope scope(level);
        M[M_PAREN_STYLE] = 0;
        SizeObj(obj);
    }
    // A parent takes its child's parentheses out of the child's box once it has placed the
    // child; an object without a parent (a matrix shown alone in a dialog or a picture) does
    // it here, or its cells would start at the left parenthesis and the right one stand off
    // by the width of both.
    ShrinkForParens(ParentOf(obj), obj);
}

// The baseline stays as it is because it counts from the box's top, and the children follow along
// since their boxes are relative to this one.
void OffsetObj(MathObj obj, int32_t dx, int32_t dy) {
    ObjBlock& b = Blk(obj);
    b.box[BOX_LEFT] += dx;
    b.box[BOX_RIGHT] += dx;
    b.box[BOX_TOP] += dy;
    b.box[BOX_BOTTOM] += dy;
}

void GetObjBox(MathObj obj) {
    int32_t dx = 0;
    int32_t dy = 0;
    bool laidOut = obj != nullptr;
    // Sums the corners of the ancestors and stops at the first object not laid out. An object at
    // left 5 in a parent at 20 under a root at 48 ends up at 73.
    for (MathObj o = obj; o != nullptr && laidOut; o = ParentOf(o)) {
        laidOut = (Blk(o).flags & OBJ_LAID_OUT) != 0;
        if (o != obj) {
            dx += Blk(o).box[BOX_LEFT];
            dy += Blk(o).box[BOX_TOP];
        }
    }
    if (!laidOut) {
        // A right edge left of the left edge marks the box as empty. The baseline and second words
        // keep their former values, so callers must test the box before they read those.
        M[M_ABS_LEFT] = 1;
        M[M_ABS_TOP] = 1;
        M[M_ABS_RIGHT] = -1;
        M[M_ABS_BOTTOM] = -1;
        return;
    }
    const ObjBlock& b = Blk(obj);
    M[M_ABS_LEFT] = b.box[BOX_LEFT] + dx;
    M[M_ABS_TOP] = b.box[BOX_TOP] + dy;
    M[M_ABS_RIGHT] = b.box[BOX_RIGHT] + dx;
    M[M_ABS_BOTTOM] = b.box[BOX_BOTTOM] + dy;
    M[M_ABS_BASELINE] = b.box[BOX_BASELINE];
    M[M_ABS_SECOND] = b.box[BOX_SECOND];
}

int32_t ParenWidth(MathObj parent, MathObj child) {
    if (!NeedsParens(parent, child)) {
        return 0;
    }
    const ObjBlock& b = Blk(child);
    return (b.box[BOX_BOTTOM] - b.box[BOX_TOP]) / PAREN_HEIGHT_DIVISOR + M[M_QUARTER_SCALE];
}

void ShrinkForParens(MathObj parent, MathObj child) {
    const int32_t w = ParenWidth(parent, child);
    // Each call narrows the box again, so it has to run once per stored layout. The height is left
    // alone, so ParenWidth gives the same answer before and after.
    if (w != 0) {
        Blk(child).box[BOX_LEFT] += w;
        Blk(child).box[BOX_RIGHT] -= w;
    }
}

Measure LastMeasure() {
    return Measure{M[M_HEIGHT], M[M_WIDTH], M[M_BASELINE]};
}

void SetMeasure(const Measure& m) {
    M[M_HEIGHT] = m.height;
    M[M_WIDTH] = m.width;
    M[M_BASELINE] = m.baseline;
}

Measure SizeChildAt(MathObj obj, int32_t index, int32_t level) {
    const MathObj child = Child(obj, index);
    if (child == nullptr) {
        return Measure{};
    }
    const LevelScope scope(level);
    SizeObj(child);
    return LastMeasure();
}

bool NeedsProductDot(MathObj factor) {
    if (factor == nullptr) {
        return false;
    }
    if (IsNumberType(factor)) {
        return true;
    }
    const char type = ObjType(factor);
    const auto childIsNumber = [factor](int32_t i) {
        return SubObjCount(factor) > i && GetSubObj(factor, i) != nullptr &&
               IsNumberType(GetSubObj(factor, i));
    };
    if (type == OBJ_POWER) {
        // 3^x needs the dot after a 2, which would otherwise read as 23^x; x^3 does not.
        return childIsNumber(0);
    }
    return type == OBJ_QUOTIENT && childIsNumber(0) && childIsNumber(1);
}

} // namespace qv
