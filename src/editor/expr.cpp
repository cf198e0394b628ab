/*
 * Implements the tree that the edited text is made of: items own their children in slots, and each
 * child knows its parent and its index there. Changes go through setSlot, releaseSlot and
 * replaceBy, which keep those links right and free what is displaced. Strings are items whose
 * slots can grow or shrink; a range edit builds a new string and puts it in the old one's place,
 * so callers go on with the returned pointer. Strings can also be linked in rings, circular lists
 * that must be left before a member is freed.
 */
#include "editor/expr.h"

#include <algorithm>
#include <memory>

#include "base/assert_log.h"
#include "editor/paragraph.h"
#include "editor/text_items.h"
#include "x11/process_services.h"

namespace qv {

// Set by placeInString to the range just inserted, in the string that holds it after the edit.
eSelection _lastInsertion;

eExpr::eExpr(int32_t slotCount)
    : slots(static_cast<size_t>(std::max(slotCount, 0))) {
}

// Takes over the box and style but not the children or the parent: the slots start empty, and the
// laid-out flag is cleared so that the new item is measured again.
eExpr::eExpr(const eExpr& source, int32_t slotCount)
    : boxLeft(source.boxLeft)
    , boxTop(source.boxTop)
    , boxRight(source.boxRight)
    , boxBottom(source.boxBottom)
    , referenceLine(source.referenceLine)
    , textBaseline(source.textBaseline)
    , size(source.size)
    , flags(static_cast<uint8_t>(source.flags & ~EXPR_LAID_OUT))
    , colour(source.colour)
    , nudgeX(source.nudgeX)
    , nudgeY(source.nudgeY)
    , savedForeground(source.savedForeground)
    , savedBackground(source.savedBackground)
    , slots(static_cast<size_t>(std::max(slotCount, 0))) {
}

eExpr::~eExpr() {
    // Destructors never poll for an abort: a throw from here would end the program.
    for (OwnedItem& item : slots) {
        item.reset();
    }
    eRetargetSelections(this, nullptr);
}

// Works recursively: cloneEmpty supplies an item with empty slots, and setSlot links each copied
// child to it. An override of cloneEmpty must give at least as many slots as the source, or
// setSlot refuses the rest.
OwnedItem eExpr::copy() const {
    OwnedItem result = cloneEmpty();
    for (size_t i = 0; i < slots.size(); ++i) {
        if (slots[i] != nullptr) {
            result->setSlot(static_cast<int32_t>(i), slots[i]->copy());
        }
    }
    // Copying a large tree can be interrupted with Escape; the part copied so far goes.
    xCheckAbort();
    return result;
}

void eExpr::encode(ExprCodeWriter& /*writer*/) const {
}

// An index out of range is an ordinary question here and gives null, whereas takeSlot and setSlot
// report it through QV_CHECK.
eExpr* eExpr::getSlot(int32_t i) const {
    if (i < 0 || static_cast<size_t>(i) >= slots.size()) {
        return nullptr;
    }
    return slots[static_cast<size_t>(i)].get();
}

// The slot stays, now null, so the count and the indices of the other children do not change.
OwnedItem eExpr::releaseSlot(int32_t i) {
    if (i < 0 || static_cast<size_t>(i) >= slots.size()) {
        return nullptr;
    }
    OwnedItem item = std::move(slots[static_cast<size_t>(i)]);
    if (item != nullptr) {
        item->parent = nullptr;
    }
    return item;
}

OwnedItem eExpr::takeSlot(int32_t i) {
    if (i < 0 || static_cast<size_t>(i) >= slots.size()) {
        QV_CHECK(false, "ExT");
        return nullptr;
    }
    return releaseSlot(i);
}

// Selections are moved to the replacement while this item still exists. With a parent, setSlot
// then frees this item, so nothing may use it after the call.
void eExpr::replaceBy(OwnedItem replacement) {
    eRetargetSelections(this, replacement.get());
    if (parent == nullptr) {
        // Callers change an item no container holds in place; giving up the replacement
        // here would free what the caller is about to use.
        QV_CHECK(false, "ExRB");
        static_cast<void>(replacement.release());
        return;
    }
    parent->setSlot(index, std::move(replacement));
}

void eExpr::adoptSlots(eExpr& source) {
    // The move assignment frees the children this item held before; the ones taken over still name
    // the source as parent until the loop relinks them.
    slots = std::move(source.slots);
    source.slots.clear();
    for (size_t i = 0; i < slots.size(); ++i) {
        if (slots[i] != nullptr) {
            slots[i]->parent = this;
            slots[i]->index = static_cast<int32_t>(i);
        }
    }
    flags = 0;
    invalidate();
    eRetargetSelections(this, this);
}

// Takes ownership of the item; null empties the slot. With a bad index the item is not stored and
// is freed with the parameter.
void eExpr::setSlot(int32_t i, OwnedItem item) {
    if (i < 0 || static_cast<size_t>(i) >= slots.size()) {
        QV_CHECK(false, "ExS");
        return;
    }
    if (item != nullptr) {
        item->parent = this;
        item->index = i;
    }
    // The previous item goes only after the slot holds the new one.
    OwnedItem previous = std::move(slots[static_cast<size_t>(i)]);
    slots[static_cast<size_t>(i)] = std::move(item);
    // The displaced item is unlinked before it is freed, but a parent it has gained elsewhere is
    // left alone.
    if (previous != nullptr && previous->parent == this) {
        previous->parent = nullptr;
    }
}

int32_t eExpr::childSizeStep(int32_t /*slot*/) const {
    return 0;
}

// The caret lands just after this item in its parent: index 2 gives 3 to 3. A root has no parent
// to hold a caret, so it asks its first slot.
void eExpr::getEndSelection(eSelection& out) const {
    if (parent != nullptr) {
        out = {parent, index + 1, index + 1, 0, 0};
        return;
    }
    if (!slots.empty() && slots[0] != nullptr) {
        slots[0]->getEndSelection(out);
        return;
    }
    QV_CHECK(false, "ExgES");
}

void eExpr::getWholeSelection(eSelection& out) const {
    out.owner = parent;
    out.start = index;
    out.end = index + 1;
}

void eExpr::invalidate() {
    flags &= static_cast<uint8_t>(~EXPR_LAID_OUT);
}

OwnedItem eExpr::extract(const eSelection& /*selection*/) const {
    return copy();
}

void eExpr::insert(const eSelection& /*selection*/, OwnedItem /*item*/) {
}

// Returns a slot position that depends on the item. With range 2 to 4, a string of three items
// gives 2 and records 2 to 5; a single item gives 3 and records 2 to 3. The target may be freed on
// the way, so callers find the surviving string in _lastInsertion.
int32_t eExpr::placeInString(OwnedItem item, const eSelection& range, eString* target) {
    const int32_t at = std::clamp(range.start, 0, target->slotCount());
    if (item->isString()) {
        // Read before the move below gives the item away.
        const int32_t inserted = item->slotCount();
        eString* result = eStringSplice(target, at, range.end, std::move(item));
        _lastInsertion = {result, at, at + inserted, 0, 0};
        return at;
    }
    // The item goes where replaceRange leaves its new slot, also for a range past the end.
    eString* result = target->replaceRange(at, range.end, 1);
    result->setSlot(at, std::move(item));
    _lastInsertion = {result, at, at + 1, 0, 0};
    return at + 1;
}

void eExpr::keystroke() {
    QV_CHECK(false, "eExpr::keystroke");
}

void eExpr::backspace(int32_t /*direction*/) {
}

void eExpr::dissolve(int32_t /*slot*/) {
}

void eExpr::unlinkOutside(const eExpr* root, bool invalidateCut) {
    for (const OwnedItem& item : slots) {
        if (item != nullptr) {
            item->unlinkOutside(root, invalidateCut);
        }
    }
}

void eExpr::expandAt(bool on, int32_t /*slot*/) {
    if (parent != nullptr) {
        // Each level passes its own index, so the ancestor that handles the call learns which of
        // its direct slots the request came from.
        parent->expandAt(on, index);
    } else {
        // No expandable template holds the item.
        xBeep();
    }
}

bool eIsAncestorOrSelf(const eExpr* a, const eExpr* b) {
    for (const eExpr* at = b; at != nullptr; at = at->parent) {
        if (at == a) {
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------- strings

eString::eString(int32_t slotCount)
    : eExpr(slotCount) {
}

eString::eString(const eString& source, int32_t slotCount)
    : eExpr(source, slotCount) {
}

eString::~eString() {
    // The ring neighbour still points here; left in place, that pointer would dangle once the
    // string is freed.
    leaveRing();
    eRetargetSelections(this, nullptr);
}

void eString::getEndSelection(eSelection& out) const {
    out = {const_cast<eString*>(this), slotCount(), slotCount(), 0, 0};
}

void eString::getWholeSelection(eSelection& out) const {
    out.owner = const_cast<eString*>(this);
    out.start = 0;
    out.end = slotCount();
}

// A string alone points to itself. Swapping the two next pointers merges separate rings: A-B
// joined with C becomes A-C-B. The same swap within one ring would split it, so the loop first
// checks that the other string is not already a member.
void eString::joinRing(eString* other) {
    if (other == nullptr || other == this) {
        return;
    }
    for (const eString* at = ring; at != this; at = at->ring) {
        if (at == other) {
            return;
        }
    }
    std::swap(ring, other->ring);
}

void eString::leaveRing() {
    if (ring == this) {
        return;
    }
    // Links run one way, so the predecessor is found by walking the whole ring.
    eString* before = ring;
    while (before->ring != this) {
        before = before->ring;
    }
    before->ring = ring;
    ring = this;
}

// Puts this string directly before `next`: X linked before N in the ring A-N gives A-X-N. As in
// joinRing, nothing happens when both already share a ring.
void eString::linkBefore(eString* next) {
    if (next == nullptr || next == this) {
        return;
    }
    for (const eString* at = ring; at != this; at = at->ring) {
        if (at == next) {
            return;
        }
    }
    eString* before = next;
    while (before->ring != next) {
        before = before->ring;
    }
    std::swap(ring, before->ring);
}

void eString::unlinkOutside(const eExpr* root, bool invalidateCut) {
    eString* cutRing = nullptr;
    eString* at = ring;
    while (at != this) {
        // Read first, because leaveRing makes the string point to itself and the walk would lose
        // its way.
        eString* next = at->ring;
        if (!eIsAncestorOrSelf(root, at)) {
            at->leaveRing();
            if (cutRing == nullptr) {
                cutRing = at;
            } else {
                cutRing->joinRing(at);
            }
        }
        at = next;
    }
    if (cutRing != nullptr && invalidateCut) {
        cutRing->invalidate();
        invalidate();
    }
    eExpr::unlinkOutside(root, invalidateCut);
}

// Opens n empty slots in place of from..to. With 5 slots, from 1, to 3 and n 4, the new string has
// 1 + 4 + 2 = 7 slots: old slot 3 moves to 5, old slot 4 to 6, and 1 to 4 are null for the caller
// to fill. The items in the range are freed with the old slots.
eString* eString::replaceRange(int32_t from, int32_t to, int32_t n) {
    const int32_t count = slotCount();
    from = std::clamp(from, 0, count);
    to = std::clamp(to, from, count);
    n = std::max(n, 0);
    Owned<eString> owned = newForReplace(from + n + (count - to));
    eString* result = owned.get();
    result->boxLeft = boxLeft;
    result->boxTop = boxTop;
    result->boxRight = boxRight;
    result->boxBottom = boxBottom;
    result->referenceLine = referenceLine;
    result->textBaseline = textBaseline;
    result->colour = colour;
    for (int32_t i = 0; i < from; ++i) {
        result->setSlot(i, releaseSlot(i));
    }
    for (int32_t i = to; i < count; ++i) {
        result->setSlot(i - to + from + n, releaseSlot(i));
    }
    if (parent == nullptr) {
        // A string without a parent cannot be replaced in a container, so it takes the new slots
        // itself and stays valid.
        adoptSlots(*result);
        return this;
    }
    // Must come before replaceBy, which frees this string and so takes it out of the ring; the new
    // one then keeps its place there.
    result->joinRing(this);
    replaceBy(std::move(owned));
    return result;
}

void eString::insert(const eSelection& selection, OwnedItem item) {
    if (item != nullptr) {
        placeInString(std::move(item), selection, this);
    }
}

eString* eStringSplice(eString* string, int32_t from, int32_t to, OwnedItem insert) {
    if (insert == nullptr) {
        return string;
    }
    // The range is clamped as replaceRange clamps it, so the inserted items fill exactly the
    // slots it opens.
    from = std::clamp(from, 0, string->slotCount());
    to = std::clamp(to, from, string->slotCount());
    if (!insert->isString()) {
        eString* result = string->replaceRange(from, to, 1);
        result->setSlot(from, std::move(insert));
        return result;
    }
    auto inserted = oOwnedCast<eString>(std::move(insert));
    if (inserted->isDxString() && !string->isDxString()) {
        return eDxSpliceIntoPlain(string, from, to, std::move(inserted));
    }
    // An empty inserted string gives n = 0, which just deletes the range.
    const int32_t n = inserted->slotCount();
    eString* result = string->replaceRange(from, to, n);
    for (int32_t i = 0; i < n; ++i) {
        result->setSlot(from + i, inserted->takeSlot(i));
    }
    return result;
}

eSimpString::eSimpString(int32_t slotCount)
    : eString(slotCount) {
}

eSimpString::eSimpString(const eSimpString& source, int32_t slotCount)
    : eString(source, slotCount) {
}

OwnedItem eSimpString::cloneEmpty() const {
    return oMake<eSimpString>(*this, slotCount());
}

Owned<eString> eSimpString::newForReplace(int32_t slotCount) const {
    return oMake<eSimpString>(slotCount);
}

// A null result means an empty or reversed range: start 4 and end 2 are clamped to 4 and 4. The
// items are copied, so the source stays as it was.
OwnedItem eSimpString::extract(const eSelection& selection) const {
    const int32_t from = std::clamp(selection.start, 0, slotCount());
    const int32_t to = std::clamp(selection.end, from, slotCount());
    if (from == to) {
        return nullptr;
    }
    auto result = oMake<eSimpString>(to - from);
    for (int32_t i = from; i < to; ++i) {
        if (eExpr* item = getSlot(i)) {
            result->setSlot(i - from, item->copy());
        }
    }
    return result;
}

Owned<eSimpString> eNewEmptyString() {
    return oMake<eSimpString>(0);
}

Owned<eSimpString> eWrapInString(OwnedItem item) {
    auto s = oMake<eSimpString>(1);
    if (item != nullptr) {
        // The colour is read before the item is moved into the slot. A null item gives a string
        // with one empty slot.
        s->colour = item->colour;
    }
    s->setSlot(0, std::move(item));
    return s;
}

Owned<eString> eAsString(OwnedItem item) {
    if (item != nullptr && item->isString()) {
        return oOwnedCast<eString>(std::move(item));
    }
    return eWrapInString(std::move(item));
}

// ---------------------------------------------------------------- templates

eTemplate::eTemplate(int32_t slotCount, int32_t templateOption)
    : eExpr(slotCount)
    , option(templateOption) {
}

eTemplate::eTemplate(const eTemplate& source, int32_t slotCount)
    : eExpr(source, slotCount)
    , option(source.option) {
}

int32_t eTemplate::getTemplateCode() const {
    QV_CHECK(false, "TmgTC");
    return 0;
}

} // namespace qv
