#pragma once

// The working state of one isolation or move-over, and the walk that peels the operators
// around the target one level at a time (the per-operator rules live in unwrap.h). Each case
// the walk splits into is a slot: the current frontier (the left side of its relation) and
// the record of which case it took at every level that split.

#include <cstdint>
#include <vector>

#include "math/forward.h"
#include "math/selection_record.h"
#include "math/store.h"

namespace qv {

// The mode word of a step: what kind of target was isolated.
constexpr int32_t WRAP_MODE_ORDINARY = 1;
constexpr int32_t WRAP_MODE_QUADRATIC = 2;
constexpr int32_t WRAP_MODE_ABSOLUTE = 3;

// Case k of n at one level that split. A record ends with the pair (0, 1) in step words.
struct WrapCase {
    int32_t k = 0;
    int32_t n = 1;
};

struct WrapSlot {
    // The left side of the slot's relation, or the conjunction that replaced the relation.
    MathObj frontier = nullptr;
    // Innermost level first; the terminator is not kept.
    std::vector<WrapCase> cases;
    std::vector<uint8_t> reverses;
};

// What the selection asks to isolate.
struct WrapTarget {
    MathObj obj = nullptr;
    int32_t mode = WRAP_MODE_ORDINARY;
    // Quadratic mode: the sum holding both terms, their positions and a copy of x. Absolute
    // value mode: the bars around the target.
    MathObj special = nullptr;
    int32_t squareTerm = -1;
    int32_t linearTerm = -1;
    OwnedObj x;
};

struct WrapState {
    WrapTarget target;
    std::vector<WrapSlot> slots;
    // Slots already finished elsewhere in the same command; they count against the limit.
    size_t finishedSlots = 0;
    int32_t error = 0;
    // A recorded step is applied again: no case is opened, the recorded one is taken.
    bool replay = false;
    // While replaying: the recorded cases, outermost level first, each taken once.
    std::vector<WrapCase> replayCases;
    // The case sub-theories opened, in the order they were made.
    std::vector<MathObj> caseTheories;
};

// Removes the case sub-theories st opened that are still in the front notebook, innermost
// first, when the command keeps nothing of its work.
void DropCaseTheories(WrapState& st);

// The target of a selection (first entry s, second s2, whether a third entry exists); a null
// object when the selection names none. Parentheses around s that are no function's argument
// are taken with it; a part directly inside absolute-value bars starts the absolute-value
// mode; two entries, the same variable once squared, in one sum start the quadratic mode.
[[nodiscard]] WrapTarget FindWrapTarget(MathObj s, MathObj s2, bool thirdPresent);

// A relation isolation works across: <, =, >, <=, >= with both sides.
[[nodiscard]] bool IsWrapRelation(MathObj obj);
// obj is a side of such a relation.
[[nodiscard]] bool IsSide(MathObj obj);
// The child of rel on the path down to obj.
[[nodiscard]] MathObj SideOf(MathObj rel, MathObj obj);

// Peels every slot down to o (null: the special target), level by level from its side. A new
// walk starts from the slot `base` when given (its case record carries on), else afresh. False
// when o lies on no side of a relation. The levels above o are disposed of as they are peeled.
bool WrapCore(WrapState& state, MathObj o, const WrapSlot* base);

// The nearest relation (<, =, >, <=, >=) strictly above obj before any row; null for none.
[[nodiscard]] MathObj RelationAbove(MathObj obj);
// The same, throwing 66261 naming obj when there is none.
[[nodiscard]] MathObj FindRelation(MathObj obj);

// Isolates or moves over the target after grouping a selected run of terms; the slots hold
// the results. Throws 66237 for an empty run, 66261 outside a relation.
void WrapIsolate(WrapState& state, const SelRec& entry, bool isolate);

// The relation of a slot (or the conjunction in its place).
[[nodiscard]] MathObj SlotRelation(const WrapSlot& slot);

} // namespace qv
