/*
 * Carries a chosen part of a relation to the other side. MoveOverPart widens the part to the
 * expression that can move, flips the relation if the part is on the right, and lets
 * NormalizeMoveOver lift a buried factor up to its side; where that fails, the parent is isolated
 * first. MoveFrontierOver then handles one slot at a time, mostly by isolating what is left beside
 * the part, which pushes the part across. Results gather in the state's slots, whose frontiers
 * must point into the current tree after each rewrite.
 */
#include "math/move_over.h"

#include <utility>
#include <vector>

#include "base/error_codes.h"
#include "math/declarations.h"
#include "math/isolate.h"
#include "math/numbers.h"
#include "math/store.h"
#include "math/type_chars.h"
#include "math/types.h"
#include "math/value_class.h"
#include "math/wrap_core.h"

namespace qv {
namespace {

// Move Over rewrites the products around a factor at most this often to bring it up to a
// side.
constexpr int32_t MAX_NORMALIZE_ROUNDS = 5;

bool IsType(MathObj obj, char type) {
    return obj != nullptr && ObjType(obj) == type;
}

// Takes over side and returns an owned result. A two-part quotient is turned in place, a/b to b/a,
// which avoids a nested 1/(a/b).
MathObj Reciprocal(MathObj side) {
    if (ObjType(side) == OBJ_QUOTIENT && SubObjCount(side) == 2) {
        MathObj u = DetachSubObj(side, 0);
        MathObj v = DetachSubObj(side, 1);
        SetSubObj(side, 0, v);
        SetSubObj(side, 1, u);
        return side;
    }
    return NewReciprocalObj(side);
}

// Both sides of an equation turned upside down.
void InvertSides(MathObj rel) {
    // Other relations stay as they are, since reciprocals can reverse an order: 2 < 3, but 1/2 >
    // 1/3.
    if (!IsType(rel, OBJ_EQUAL)) {
        return;
    }
    for (int32_t side = 0; side < 2; ++side) {
        MathObj s = DetachSubObj(rel, side);
        SetSubObj(rel, side, Reciprocal(s));
    }
}

// Carries the frontier of the one slot in use across its relation.
void MoveFrontierOver(WrapState& st) {
    // A copy, so that the pointer to it given to WrapCore does not point into st.slots, which can
    // change meanwhile.
    const WrapSlot base = st.slots.front();
    MathObj f = base.frontier;
    MathObj p = ParentOf(f);
    if (IsWrapRelation(p)) {
        // A whole side: 0 on its place, the other side less it.
        OwnedObj other(DetachSubObj(p, 1));
        OwnedObj side(DetachSubObj(p, 0));
        OwnedObj negated(NewNegObj(side.release()));
        MathObj first = other.release();
        SetSubObj(p, 1, NewSumObj(first, negated.release()));
        SetSubObj(p, 0, NewZeroObj());
        // The old frontier has gone to the right side, so the slot now points at the new 0: a = b
        // has become 0 = b - a.
        st.slots.front().frontier = GetSubObj(p, 0);
        return;
    }
    const int32_t index = IndexInParent(f);
    MathObj rel = ParentOf(p);
    // The part was brought to the left side; anything else (a conjunction) has no side to
    // leave.
    if (!IsWrapRelation(rel) || IndexInParent(p) != 0) {
        return;
    }
    // The other half of the quotient is isolated. With F below, a/F = c gives a = c F and is done.
    // With F above, F/b = c gives b = F/c, and turning both sides over yields 1/b = c/F.
    if (ObjType(p) == OBJ_QUOTIENT && SubObjCount(p) == 2) {
        const bool denominator = index == 1;
        (void)WrapCore(st, GetSubObj(p, denominator ? 0 : 1), &base);
        if (!denominator) {
            for (WrapSlot& slot : st.slots) {
                MathObj r = SlotRelation(slot);
                InvertSides(r);
                // The old left side now sits inside its reciprocal.
                if (IsWrapRelation(r)) {
                    slot.frontier = GetSubObj(r, 0);
                }
            }
        }
        return;
    }
    if (ObjType(p) == OBJ_PRODUCT) {
        // Matrix factors do not commute, so a matrix at or before F is accepted just when F is the
        // first or last factor; a class above the matrices stops the move in either case. For x in
        // the middle of A x b, with A a matrix, the error is set and the relation stays unchanged.
        const int32_t count = SubObjCount(p);
        for (int32_t i = 0; i <= index; ++i) {
            const int32_t c = GetClass(GetSubObj(p, i));
            if (c > CLASS_MATRIX || (c == CLASS_MATRIX && index != 0 && index != count - 1)) {
                st.error = CantIsolateFurtherError;
                return;
            }
        }
    }
    // Other operators have no rest to split off. With two operands the sibling at 1 - index is
    // isolated, otherwise F itself.
    if (ObjType(p) != OBJ_PRODUCT && ObjType(p) != OBJ_SUM) {
        (void)WrapCore(st, SubObjCount(p) == 2 ? GetSubObj(p, 1 - index) : f, &base);
        return;
    }
    // The side becomes (rest, F) of the side's type, and the rest is isolated, which carries
    // F across. A matrix factor in front keeps its place in front.
    const bool front = ObjType(p) == OBJ_PRODUCT && index == 0 && GetClass(f) == CLASS_MATRIX;
    // Built from copies and owned until complete, so a throw on the way leaves the relation whole.
    // For b in a + b + c = d the side becomes (a + c) + b, and isolating a + c gives a + c = d -
    // b.
    OwnedObj rest(DupObj(p));
    DeleteSubObjs(rest.get(), index, index + 1);
    rest.reset(UnwrapTrivial(rest.release()));
    OwnedObj moved(DupObj(f));
    OwnedObj side(NewNaryObj(ObjType(p), 2));
    SetSubObj(side.get(), front ? 1 : 0, rest.release());
    SetSubObj(side.get(), front ? 0 : 1, moved.release());
    MathObj newSide = side.release();
    SetSubObj(rel, 0, newSide);
    (void)WrapCore(st, GetSubObj(newSide, front ? 1 : 0), &base);
}

} // namespace

// Each round removes one level between f and its side by rewriting the product, quotient or
// negation above. The caller must go on with the returned object, which may be a reciprocal now
// holding the old f. Null means f could not be brought up; rewrites from earlier rounds remain in
// the tree.
MathObj NormalizeMoveOver(MathObj f) {
    for (int32_t round = 0; round < MAX_NORMALIZE_ROUNDS; ++round) {
        MathObj p = ParentOf(f);
        if (p == nullptr || IsWrapRelation(p) || IsSide(p)) {
            return p != nullptr ? f : nullptr;
        }
        if (ObjType(p) != OBJ_PRODUCT && ObjType(p) != OBJ_QUOTIENT) {
            return nullptr;
        }
        MathObj g = ParentOf(p);
        if (!IsType(g, OBJ_PRODUCT) && !IsType(g, OBJ_NEG) && !IsType(g, OBJ_QUOTIENT)) {
            return nullptr;
        }
        if (ObjType(p) == OBJ_QUOTIENT) {
            if (SubObjCount(p) != 2) {
                return nullptr;
            }
            // u/v becomes u (1/v), so that the cases below deal with a product. If f was v, the
            // factor to follow is now the whole reciprocal.
            const bool denominator = IndexInParent(f) == 1;
            MathObj u = DetachSubObj(p, 0);
            MathObj reciprocal = NewReciprocalObj(DetachSubObj(p, 1));
            MathObj product = NewProductObj(u, reciprocal);
            ReplaceInParent(p, product);
            p = product;
            if (denominator) {
                f = reciprocal;
            }
        }
        const int32_t at = IndexInParent(p);
        switch (ObjType(g)) {
        case OBJ_NEG: {
            MathObj product = DetachSubObj(g, 0);
            // -(a b) becomes a b (-1), and the product takes the place of the negation.
            InsertSubObj(product, SubObjCount(product), NewMinusOneObj());
            ReplaceInParent(g, product);
            break;
        }
        case OBJ_QUOTIENT:
            if (at == 0) {
                // (a b)/c becomes a b (1/c), which leaves f a factor of the product one level
                // higher.
                MathObj product = DetachSubObj(g, 0);
                MathObj reciprocal = NewReciprocalObj(DetachSubObj(g, 1));
                InsertSubObj(product, SubObjCount(product), reciprocal);
                ReplaceInParent(g, product);
            } else {
                // The factor leaves the denominator: a/(f b) becomes (a/(1 b)) (1/f). The 1 fills
                // the vacated slot, and the reciprocal is what moves from here on.
                const int32_t fi = IndexInParent(f);
                MathObj factor = DetachSubObj(p, fi);
                SetSubObj(p, fi, NewOneObj());
                MathObj reciprocal = NewReciprocalObj(factor);
                MathObj holder = ParentOf(g);
                const int32_t gi = IndexInParent(g);
                MathObj quotient = DetachSubObj(holder, gi);
                SetSubObj(holder, gi, NewProductObj(quotient, reciprocal));
                f = reciprocal;
            }
            break;
        default: {
            // A product inside a product: its factors take its place.
            const int32_t n = SubObjCount(p);
            // The emptied slot is removed before the factors go in at the same place, so their
            // order holds: a (b f) c becomes a b f c.
            MathObj inner = DetachSubObj(g, at);
            DeleteSubObjs(g, at, at + 1);
            for (int32_t j = 0; j < n; ++j) {
                InsertSubObj(g, at + j, DetachSubObj(inner, j));
            }
            DisposeObj(inner);
            break;
        }
        }
    }
    // The last allowed round may have brought f up without another pass through the test at the
    // loop's top.
    return IsSide(ParentOf(f)) || IsSide(f) ? f : nullptr;
}

void MoveOverPart(WrapState& st, MathObj t) {
    MathObj rel = FindRelation(t);
    MathObj part = t;
    // Climbs through wrappers with one operand and out of function arguments, as these must move
    // whole. For x in sin(x) + 1 = y the part becomes sin(x), and the climb stops at the sum.
    for (MathObj p = ParentOf(part); p != nullptr && p != rel; p = ParentOf(part)) {
        const bool argument = ObjType(p) == OBJ_APPLY && IndexInParent(part) == 1;
        if (SubObjCount(p) != 1 && !argument) {
            break;
        }
        part = p;
    }
    // MoveFrontierOver accepts parts of child 0, so a part on the right is brought over by
    // flipping; the results are flipped back at the end.
    const bool flipped = SideOf(rel, part) != GetSubObj(rel, 0);
    if (flipped) {
        FlipRelational(rel);
    }
    if (st.target.mode != WRAP_MODE_ORDINARY) {
        (void)WrapCore(st, nullptr, nullptr);
        return;
    }
    MathObj f = part;
    if (ParentOf(f) != rel && !IsSide(ParentOf(f))) {
        MathObj normal = NormalizeMoveOver(f);
        f = normal != nullptr ? normal : f;
    }
    if (ParentOf(f) == rel || IsSide(ParentOf(f))) {
        st.slots.assign(1, WrapSlot{f, {}, {}});
    } else {
        MathObj p = ParentOf(f);
        // Type and index are noted before WrapCore can rebuild the tree, and they find the part
        // again afterwards. For a in sqrt(a + b) = c the sum is isolated first, then its child 0
        // becomes the frontier.
        const char type = ObjType(p);
        const int32_t index = IndexInParent(f);
        if (!WrapCore(st, p, nullptr)) {
            return;
        }
        for (WrapSlot& slot : st.slots) {
            if (IsType(slot.frontier, type) && SubObjCount(slot.frontier) > index) {
                slot.frontier = GetSubObj(slot.frontier, index);
            }
        }
    }
    // Each slot is carried over on its own; what one opens joins the rest.
    std::vector<WrapSlot> pending = std::move(st.slots);
    std::vector<WrapSlot> done;
    for (WrapSlot& slot : pending) {
        // MoveFrontierOver looks at the front slot alone, so the finished results wait in done and
        // finishedSlots tells how many there are. If the first slot yields two results, the second
        // runs with finishedSlots at 2.
        st.slots.assign(1, std::move(slot));
        st.finishedSlots = done.size();
        MoveFrontierOver(st);
        for (WrapSlot& result : st.slots) {
            done.push_back(std::move(result));
        }
    }
    st.finishedSlots = 0;
    st.slots = std::move(done);
    if (flipped) {
        for (const WrapSlot& slot : st.slots) {
            MathObj r = SlotRelation(slot);
            if (IsWrapRelation(r)) {
                FlipRelational(r);
            }
        }
    }
}

} // namespace qv
