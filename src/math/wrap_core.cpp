#include "math/wrap_core.h"

#include <algorithm>
#include <utility>

#include "base/assert_log.h"
#include "base/error_codes.h"
#include "math/current_notebook.h"
#include "math/declarations.h"
#include "math/document_undo.h"
#include "math/equiv.h"
#include "math/error_obj.h"
#include "math/integration.h"
#include "math/isolate.h"
#include "math/knowledge.h"
#include "math/manip_driver.h"
#include "math/move_over.h"
#include "math/numbers.h"
#include "math/selected_part.h"
#include "math/statement.h"
#include "math/theory.h"
#include "math/type_chars.h"
#include "math/types.h"
#include "math/unwrap.h"
#include "math/view_services.h"

namespace qv {
namespace {

// The frontier index that stands for the special targets.
constexpr int32_t SPECIAL_QUADRATIC = -2;
constexpr int32_t SPECIAL_ABSOLUTE = -3;

bool IsType(MathObj obj, char type) {
    return obj != nullptr && ObjType(obj) == type;
}

size_t SlotsInUse(const WrapState& st) {
    return st.finishedSlots + st.slots.size();
}

bool RoomForCase(const WrapState& st) {
    return SlotsInUse(st) < static_cast<size_t>(WRAP_OPEN_CASE_LIMIT);
}

// The exponent is the number 2.
bool IsSquareExponent(MathObj e) {
    if (e == nullptr) {
        return false;
    }
    BindNumberOrName(e);
    if (ObjType(e) == OBJ_INT) {
        return IntObjValue(e) == 2;
    }
    return ObjType(e) == OBJ_REAL && RealObjValue(e) == 2.0;
}

// From obj up through products and negations to the first other ancestor: that ancestor and
// the position of the last object passed in it.
std::pair<MathObj, int32_t> TermOfSum(MathObj obj) {
    MathObj o = obj;
    while (ParentOf(o) != nullptr &&
           (ObjType(ParentOf(o)) == OBJ_PRODUCT || ObjType(ParentOf(o)) == OBJ_NEG)) {
        o = ParentOf(o);
    }
    return {ParentOf(o), IndexInParent(o)};
}

// Case k of n left `left` as the new left side of slot i's relation: case 0 carries the slot
// on, a later case goes into a new slot of its own while there is room for one.
void SetFrontier(WrapState& st, size_t i, MathObj left, int32_t k, int32_t n, bool reverse) {
    if (st.replay) {
        st.slots[i].frontier = left;
        return;
    }
    if (k > 0) {
        if (!RoomForCase(st)) {
            st.error = TooManyAutoCasesError;
            return;
        }
        WrapSlot slot;
        slot.frontier = left;
        slot.cases.push_back({k, n});
        slot.cases.insert(slot.cases.end(), st.slots[i].cases.begin(), st.slots[i].cases.end());
        slot.reverses.push_back(static_cast<uint8_t>(reverse));
        slot.reverses.insert(slot.reverses.end(), st.slots[i].reverses.begin(),
                             st.slots[i].reverses.end());
        st.slots.push_back(std::move(slot));
        return;
    }
    WrapSlot& slot = st.slots[i];
    slot.frontier = left;
    if (n >= 2) {
        slot.cases.insert(slot.cases.begin(), WrapCase{0, n});
        slot.reverses.insert(slot.reverses.begin(), static_cast<uint8_t>(reverse));
    }
}

// Case k of n of peeling the left side of rel at child a, for slot i.
void ApplyUnwrap(WrapState& st, MathObj rel, int32_t k, int32_t a, size_t i, int32_t n,
                 bool conditionReverse) {
    MathObj f = GetSubObj(rel, 0);
    MathObj q = GetSubObj(rel, 1);
    const char r = ObjType(rel);
    UnwrapResult u;
    if (a == SPECIAL_QUADRATIC) {
        u = QuadraticUnwrap(f, st.target.squareTerm, st.target.linearTerm, st.target.x.get(), q, k);
    } else if (a == SPECIAL_ABSOLUTE) {
        u = AbsUnwrap(f, q, k);
    } else {
        u = UnwrapApply(f, q, a, r, k);
    }
    MathObj left = nullptr;
    if (u.conjunction != nullptr) {
        // Both bounds of the relation now: the product of two relations takes its place and
        // nothing is left to peel.
        left = u.conjunction.release();
        ReplaceInParent(rel, left);
    } else {
        if (u.frontier == nullptr || u.other == nullptr) {
            return;
        }
        SetSubObj(rel, 0, u.frontier.release());
        SetSubObj(rel, 1, u.other.release());
        if (conditionReverse != u.reverse) {
            Blk(rel).type = FlipRelationChar(r);
        }
        ClearLaidOutUp(rel);
        left = GetSubObj(rel, 0);
    }
    SetFrontier(st, i, left, k, n, u.reverse);
}

// The number of cases of peeling the frontier f at child a (or the special target).
int32_t CaseCount(MathObj f, MathObj q, int32_t a, char r) {
    if (a == SPECIAL_QUADRATIC) {
        return IsType(f, OBJ_SUM) ? 2 : 0;
    }
    if (a == SPECIAL_ABSOLUTE) {
        return IsType(f, OBJ_ABS) ? 2 : 0;
    }
    return UnwrapCount(f, q, a, r);
}

// The condition row of case k of the frontier, inserted as the first row of theory; answers
// whether the case reverses the relation.
bool InsertCondition(MathObj f, MathObj q, int32_t a, char r, int32_t k, MathObj theory) {
    if (a < 0) {
        return false;
    }
    UnwrapCondition c = UnwrapCaseCondition(f, q, a, r, k);
    if (c.condition != nullptr && theory != nullptr) {
        OwnedObj row(NewStatementObj(c.condition.release()));
        Blk(row.get()).indent = 0;
        MathObj placed = row.release();
        InsertSubObj(theory, FirstProp(theory), placed);
    }
    return c.reverse;
}

// Knowledge for a new case sub-theory. A declaration made since the blocks were built (the
// name of a new integer constant) leaves the blocks above it stale too: then the whole tree
// is built again.
void BuildCaseKnowledge(MathObj sub) {
    MathObj top = sub;
    while (ParentTheory(top) != nullptr) {
        top = ParentTheory(top);
    }
    RebuildKnowledge(_knNeedsRebuild ? top : sub);
}

// Opens the cases of slot i: every case j > 0 goes into a copy of the slot's row inside a new
// sub-theory after the previous one; the row itself goes into a sub-theory in its own place
// for case 0. Each sub-theory starts with its case's condition.
void OpenCases(WrapState& st, size_t i, int32_t a, int32_t n) {
    MathObj rel = ParentOf(st.slots[i].frontier);
    MathObj row = RowOf(rel);
    MathObj theory = row != nullptr ? ParentOf(row) : nullptr;
    if (theory == nullptr) {
        return;
    }
    const char r = ObjType(rel);
    const uint8_t indent = Blk(row).indent;
    Blk(row).indent = 0;
    MathObj previous = row;
    for (int32_t j = 1; j < n; ++j) {
        // A case with no slot to carry it would stay half done: it is left out whole.
        if (!RoomForCase(st)) {
            st.error = TooManyAutoCasesError;
            break;
        }
        OwnedObj owned(NewSubTheoryObj());
        MathObj sub = owned.get();
        Blk(sub).indent = ROW_CONTINUES;
        InsertSubObj(theory, IndexInParent(previous) + 1, owned.release());
        st.caseTheories.push_back(sub);
        UndoSavePropIns(sub);
        OwnedObj copy(DupObj(row));
        MathObj copied = copy.get();
        AppendRow(copy.release(), sub);
        BuildCaseKnowledge(sub);
        SetTheoryImmature(sub);
        MathObj copyRel = InsideObj(row, rel, copied);
        const bool reverse =
            InsertCondition(GetSubObj(copyRel, 0), GetSubObj(copyRel, 1), a, r, j, sub);
        ApplyUnwrap(st, copyRel, j, a, i, n, reverse);
        previous = sub;
    }
    OwnedObj owned(NewSubTheoryObj());
    MathObj sub = owned.get();
    Blk(sub).indent = indent;
    const int32_t index = IndexInParent(row);
    MathObj detached = DetachSubObj(theory, index);
    SetSubObj(theory, index, owned.release());
    st.caseTheories.push_back(sub);
    AppendRow(detached, sub);
    BuildCaseKnowledge(sub);
    SetTheoryImmature(sub);
    const bool reverse = InsertCondition(GetSubObj(rel, 0), GetSubObj(rel, 1), a, r, 0, sub);
    ApplyUnwrap(st, rel, 0, a, i, n, reverse);
    InvalObj(theory);
}

// Peels one level, child a of every slot's frontier (the slots opened by this level are
// already peeled).
void UnWrapFrontier(WrapState& st, int32_t a) {
    const size_t count = st.slots.size();
    for (size_t i = 0; i < count; ++i) {
        MathObj f = st.slots[i].frontier;
        MathObj rel = f != nullptr ? ParentOf(f) : nullptr;
        if (!IsWrapRelation(rel) || IndexInParent(f) != 0) {
            continue;
        }
        // Each case reads the knowledge of its own sub-theory.
        SetTheoryImmature(TheoryOf(rel));
        MathObj q = GetSubObj(rel, 1);
        const char r = ObjType(rel);
        if (a != SPECIAL_QUADRATIC && UnwrapRuledOut(f, q, a, r)) {
            // sqrt(u) = -2 has no solution: squaring would make one up.
            ThrowErrorObj(CantIsolateFurtherError, rel);
        }
        const int32_t n = CaseCount(f, q, a, r);
        if (n == 0) {
            continue;
        }
        if (n < 2 || (!_arbitraryConstants && r == OBJ_EQUAL)) {
            ApplyUnwrap(st, rel, 0, a, i, 1, false);
            continue;
        }
        if (!st.replay) {
            OpenCases(st, i, a, n);
            continue;
        }
        QV_CHECK(count == 1, "UnWrapFrontier");
        WrapCase recorded;
        if (!st.replayCases.empty()) {
            recorded = st.replayCases.front();
            st.replayCases.erase(st.replayCases.begin());
        }
        const int32_t k = recorded.k;
        if (k >= n) {
            ThrowErrorObj(WrapCaseTooHighError, rel);
        }
        if (recorded.n != n && k == recorded.n - 1 && k != 0) {
            ThrowErrorObj(WrapCaseTooLowError, rel);
        }
        const bool reverse = a >= 0 && UnwrapCaseCondition(f, q, a, r, k).reverse;
        ApplyUnwrap(st, rel, k, a, i, n, reverse);
    }
}

// Isolation at target t.
void IsolatePart(WrapState& st, MathObj t) {
    MathObj rel = FindRelation(t);
    if (SideOf(rel, t) != GetSubObj(rel, 0)) {
        FlipRelational(rel);
    }
    if (st.target.mode != WRAP_MODE_ORDINARY) {
        (void)WrapCore(st, nullptr, nullptr);
        return;
    }
    if (ParentOf(t) == rel) {
        st.slots.assign(1, WrapSlot{t, {}, {}});
        return;
    }
    (void)WrapCore(st, t, nullptr);
}

// The target when the entry selects a run of terms of a sum or product: the run, grouped in
// place; a one-element block of a matrix: that element.
MathObj GroupedTarget(const SelRec& entry, MathObj target) {
    MathObj obj = entry.obj;
    if (obj != target || entry.pos < 0) {
        return target;
    }
    const char type = ObjType(obj);
    if (type == OBJ_MATRIX) {
        const SelBlock block = UnpackSelBlock(obj, entry.pos);
        const int32_t columns = GetMatrixDims(obj).columns;
        if (block.rowEnd - block.rowStart == 1 && block.colEnd - block.colStart == 1) {
            MathObj element = Child(obj, block.rowStart * columns + block.colStart);
            return element != nullptr ? element : target;
        }
        return target;
    }
    if (type != OBJ_SUM && type != OBJ_PRODUCT) {
        return target;
    }
    OwnedObj part(ExtractSelPart(obj, entry.pos, /*forManipulation=*/true));
    if (part == nullptr) {
        ThrowErrorObj(EmptyManipSelError, obj);
    }
    MathObj parent = ParentOf(obj);
    const int32_t index = IndexInParent(obj);
    MathObj group = part.release();
    MathObj placed = ReplaceSelPart(DetachFromParent(obj), entry.pos, group);
    SetSubObj(parent, index, placed);
    return group;
}

} // namespace

bool IsWrapRelation(MathObj obj) {
    if (obj == nullptr) {
        return false;
    }
    switch (ObjType(obj)) {
    case OBJ_LESS:
    case OBJ_EQUAL:
    case OBJ_GREATER:
    case OBJ_LESS_EQUAL:
    case OBJ_GREATER_EQUAL:
        return SubObjCount(obj) == 2;
    default:
        return false;
    }
}

// The child of rel on the path down to obj.
MathObj SideOf(MathObj rel, MathObj obj) {
    MathObj o = obj;
    while (o != nullptr && ParentOf(o) != rel) {
        o = ParentOf(o);
    }
    return o;
}

bool IsSide(MathObj obj) {
    return obj != nullptr && IsWrapRelation(ParentOf(obj));
}

// Peels every slot down to o (null: the special target), from its side inwards. A new walk
// starts from the slot `base` when given (its case record carries on), else afresh. False
// when o lies on no side of a relation.
bool WrapCore(WrapState& st, MathObj o, const WrapSlot* base) {
    MathObj p = nullptr;
    int32_t a = 0;
    if (o == nullptr) {
        p = st.target.special;
        a = st.target.mode == WRAP_MODE_QUADRATIC ? SPECIAL_QUADRATIC : SPECIAL_ABSOLUTE;
    } else {
        p = ParentOf(o);
        a = IndexInParent(o);
    }
    if (p == nullptr || IsRowObj(p) || IsWrapRelation(p)) {
        return false;
    }
    if (IsSide(p)) {
        WrapSlot slot;
        if (base != nullptr) {
            slot.cases = base->cases;
            slot.reverses = base->reverses;
        }
        slot.frontier = p;
        st.slots.clear();
        st.slots.push_back(std::move(slot));
    } else {
        // The levels above are peeled first; they dispose of p and o, so neither is read
        // again.
        if (!WrapCore(st, p, base) || st.error != 0) {
            return st.error == 0;
        }
    }
    UnWrapFrontier(st, a);
    return true;
}

void DropCaseTheories(WrapState& st) {
    MathObj top = CurrentTheoryRoot();
    for (auto it = st.caseTheories.rbegin(); it != st.caseTheories.rend(); ++it) {
        // A case inside another one went with it.
        MathObj sub = *it;
        if (top == nullptr || !LiesInTree(top, sub) || ParentOf(sub) == nullptr) {
            continue;
        }
        MathObj theory = ParentOf(sub);
        const int32_t index = IndexInParent(sub);
        ClearLaidOutUp(sub);
        DeleteSubObjs(theory, index, index + 1);
        InvalObj(theory);
    }
    st.caseTheories.clear();
    _knNeedsRebuild = true;
}

MathObj RelationAbove(MathObj obj) {
    for (MathObj o = obj != nullptr ? ParentOf(obj) : nullptr; o != nullptr && !IsRowObj(o);
         o = ParentOf(o)) {
        if (IsWrapRelation(o)) {
            return o;
        }
    }
    return nullptr;
}

MathObj FindRelation(MathObj obj) {
    MathObj rel = RelationAbove(obj);
    if (rel == nullptr) {
        ThrowErrorObj(IsolateNonEquationError, obj);
    }
    return rel;
}

MathObj SlotRelation(const WrapSlot& slot) {
    MathObj f = slot.frontier;
    if (f == nullptr) {
        return nullptr;
    }
    MathObj p = ParentOf(f);
    return IsWrapRelation(p) ? p : f;
}

WrapTarget FindWrapTarget(MathObj s, MathObj s2, bool thirdPresent) {
    WrapTarget t;
    if (s == nullptr || IsRowObj(s)) {
        return t;
    }
    for (MathObj p = ParentOf(s); IsType(p, OBJ_PAREN); p = ParentOf(s)) {
        if (IsType(ParentOf(p), OBJ_APPLY) && IndexInParent(p) == 1) {
            break;
        }
        s = p;
    }
    if (IsType(ParentOf(s), OBJ_ABS)) {
        t.obj = s;
        t.mode = WRAP_MODE_ABSOLUTE;
        t.special = ParentOf(s);
        return t;
    }
    if (s2 == nullptr) {
        t.obj = s;
        return t;
    }
    if (thirdPresent || IsRowObj(s2) || !SameObj(s, s2)) {
        return t;
    }
    const auto isSquared = [](MathObj o) {
        MathObj p = ParentOf(o);
        return IsType(p, OBJ_POWER) && SubObjCount(p) == 2 && GetSubObj(p, 0) == o &&
               IsSquareExponent(GetSubObj(p, 1));
    };
    MathObj square = nullptr;
    MathObj x = nullptr;
    if (isSquared(s)) {
        square = s;
        x = s2;
    } else if (isSquared(s2)) {
        square = s2;
        x = s;
    } else {
        return t;
    }
    const auto [sum, squareTerm] = TermOfSum(ParentOf(square));
    const auto [sum2, linearTerm] = TermOfSum(x);
    if (sum == nullptr || sum != sum2 || ObjType(sum) != OBJ_SUM || squareTerm == linearTerm) {
        return t;
    }
    t.obj = sum;
    t.mode = WRAP_MODE_QUADRATIC;
    t.special = sum;
    t.squareTerm = squareTerm;
    t.linearTerm = linearTerm;
    t.x.reset(DupObj(x));
    return t;
}

void WrapIsolate(WrapState& st, const SelRec& entry, bool isolate) {
    MathObj t = st.target.obj;
    if (t == nullptr) {
        return;
    }
    if (st.target.mode == WRAP_MODE_ORDINARY) {
        t = GroupedTarget(entry, t);
        if (IsType(t, OBJ_PAREN) && SubObjCount(t) == 1 && GetSubObj(t, 0) != nullptr) {
            t = GetSubObj(t, 0);
        }
        st.target.obj = t;
    }
    st.error = 0;
    MathObj row = RowOf(t);
    if (isolate) {
        IsolatePart(st, t);
    } else {
        MoveOverPart(st, t);
    }
    if (row != nullptr && IsStatementObj(row) &&
        (StatementFields(row).flags & STATEMENT_WORKING) != 0) {
        (void)SetStatementWorking(row, false, false);
    }
}

void FlipRelational(MathObj relation) {
    if (relation == nullptr || !IsRelationType(relation) || SubObjCount(relation) != 2) {
        QV_CHECK(false, "FlipRelational");
        return;
    }
    MathObj a = DetachSubObj(relation, 0);
    MathObj b = DetachSubObj(relation, 1);
    SetSubObj(relation, 0, b);
    SetSubObj(relation, 1, a);
    Blk(relation).type = FlipRelationChar(ObjType(relation));
    ClearLaidOutUp(relation);
}

} // namespace qv
