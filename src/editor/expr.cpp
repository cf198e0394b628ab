#include "editor/expr.h"

#include <algorithm>
#include <memory>

#include "app/assert_log.h"
#include "app/process_services.h"
#include "editor/paragraph.h"
#include "editor/text_items.h"

namespace qv {

eSelection _lastInsertion;

eExpr::eExpr(int32_t slotCount)
    : slots(static_cast<size_t>(std::max(slotCount, 0)), nullptr) {
}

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
    , slots(static_cast<size_t>(std::max(slotCount, 0)), nullptr) {
}

eExpr::~eExpr() {
    // Destructors never poll for an abort: a throw from here would end the program.
    for (eExpr*& item : slots) {
        eExpr* doomed = item;
        item = nullptr;
        delete doomed;
    }
    eRetargetSelections(this, nullptr);
}

void eDestroy(eExpr* item) noexcept {
    delete item;
}

eExpr* eExpr::copy() const {
    std::unique_ptr<eExpr> result(cloneEmpty());
    for (size_t i = 0; i < slots.size(); ++i) {
        if (slots[i] != nullptr) {
            result->setSlot(static_cast<int32_t>(i), slots[i]->copy());
        }
    }
    // Copying a large tree can be interrupted with Escape; the part copied so far goes.
    xCheckAbort();
    return result.release();
}

void eExpr::encode(ExprCodeWriter& /*writer*/) const {
}

eExpr* eExpr::getSlot(int32_t i) const {
    if (i < 0 || static_cast<size_t>(i) >= slots.size()) {
        return nullptr;
    }
    return slots[static_cast<size_t>(i)];
}

eExpr* eExpr::releaseSlot(int32_t i) {
    if (i < 0 || static_cast<size_t>(i) >= slots.size()) {
        return nullptr;
    }
    eExpr* item = slots[static_cast<size_t>(i)];
    slots[static_cast<size_t>(i)] = nullptr;
    if (item != nullptr) {
        item->parent = nullptr;
    }
    return item;
}

eExpr* eExpr::takeSlot(int32_t i) {
    if (i < 0 || static_cast<size_t>(i) >= slots.size()) {
        QV_CHECK(false, "ExT");
        return nullptr;
    }
    return releaseSlot(i);
}

void eExpr::replaceBy(eExpr* replacement) {
    eRetargetSelections(this, replacement);
    if (parent != nullptr) {
        parent->setSlot(index, replacement);
    } else {
        delete this;
    }
}

void eExpr::setSlot(int32_t i, eExpr* item) {
    if (i < 0 || static_cast<size_t>(i) >= slots.size()) {
        QV_CHECK(false, "ExS");
        return;
    }
    eExpr* previous = releaseSlot(i);
    if (previous == item) {
        previous = nullptr;
    }
    slots[static_cast<size_t>(i)] = item;
    if (item != nullptr) {
        item->parent = this;
        item->index = i;
    }
    delete previous;
}

int32_t eExpr::childSizeStep(int32_t /*slot*/) const {
    return 0;
}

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

eExpr* eExpr::extract(const eSelection& /*selection*/) const {
    return copy();
}

void eExpr::insert(const eSelection& /*selection*/, eExpr* /*item*/) {
}

int32_t eExpr::placeInString(const eSelection& range, eString* target) {
    // The item goes where replaceRange leaves its new slot, also for a range past the end.
    const int32_t at = std::clamp(range.start, 0, target->slotCount());
    eString* result = target->replaceRange(at, range.end, 1);
    result->setSlot(at, this);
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
    for (eExpr* item : slots) {
        if (item != nullptr) {
            item->unlinkOutside(root, invalidateCut);
        }
    }
}

void eExpr::expandAt(bool on, int32_t /*slot*/) {
    if (parent != nullptr) {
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
    eString* before = ring;
    while (before->ring != this) {
        before = before->ring;
    }
    before->ring = ring;
    ring = this;
}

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

eString* eString::replaceRange(int32_t from, int32_t to, int32_t n) {
    const int32_t count = slotCount();
    from = std::clamp(from, 0, count);
    to = std::clamp(to, from, count);
    n = std::max(n, 0);
    eString* result = newForReplace(from + n + (count - to));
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
    result->joinRing(this);
    replaceBy(result);
    return result;
}

void eString::insert(const eSelection& selection, eExpr* item) {
    if (item != nullptr) {
        item->placeInString(selection, this);
    }
}

int32_t eString::placeInString(const eSelection& range, eString* target) {
    const int32_t inserted = slotCount();
    const int32_t at = std::clamp(range.start, 0, target->slotCount());
    eString* result = eStringSplice(target, at, range.end, this);
    _lastInsertion = {result, at, at + inserted, 0, 0};
    return at;
}

eString* eStringSplice(eString* string, int32_t from, int32_t to, eExpr* insert) {
    if (insert == nullptr) {
        return string;
    }
    // The range is clamped as replaceRange clamps it, so the inserted items fill exactly the
    // slots it opens.
    from = std::clamp(from, 0, string->slotCount());
    to = std::clamp(to, from, string->slotCount());
    if (!insert->isString()) {
        eString* result = string->replaceRange(from, to, 1);
        result->setSlot(from, insert);
        return result;
    }
    auto* inserted = static_cast<eString*>(insert);
    if (inserted->isDxString() && !string->isDxString()) {
        return eDxSpliceIntoPlain(string, from, to, inserted);
    }
    const int32_t n = inserted->slotCount();
    eString* result = string->replaceRange(from, to, n);
    for (int32_t i = 0; i < n; ++i) {
        result->setSlot(from + i, inserted->takeSlot(i));
    }
    delete inserted;
    return result;
}

eSimpString::eSimpString(int32_t slotCount)
    : eString(slotCount) {
}

eSimpString::eSimpString(const eSimpString& source, int32_t slotCount)
    : eString(source, slotCount) {
}

eExpr* eSimpString::cloneEmpty() const {
    return new eSimpString(*this, slotCount());
}

eString* eSimpString::newForReplace(int32_t slotCount) const {
    return new eSimpString(slotCount);
}

eExpr* eSimpString::extract(const eSelection& selection) const {
    const int32_t from = std::clamp(selection.start, 0, slotCount());
    const int32_t to = std::clamp(selection.end, from, slotCount());
    if (from == to) {
        return nullptr;
    }
    auto* result = new eSimpString(to - from);
    for (int32_t i = from; i < to; ++i) {
        if (eExpr* item = getSlot(i)) {
            result->setSlot(i - from, item->copy());
        }
    }
    return result;
}

eSimpString* eNewEmptyString() {
    return new eSimpString(0);
}

eSimpString* eWrapInString(eExpr* item) {
    auto* s = new eSimpString(1);
    if (item != nullptr) {
        s->colour = item->colour;
    }
    s->setSlot(0, item);
    return s;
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
