/*
 * Feeds typed characters into selected placeholders by reading the whole text again after each
 * key. typeKey takes its slots from the selection, appends to the text, and puts a fresh copy of
 * the parsed expression into every slot. Slots are kept as parent and index, because the object in
 * them changes with each key that parses. The selection must still match the slots for typing to
 * go on; otherwise it starts afresh.
 */
#include "support/infix_key_replay.h"

#include "app/error_stack.h"
#include "math/numbers.h"
#include "math/store.h"
#include "notebook/notebook.h"
#include "notebook/selection.h"
#include "support/expr_text.h"

namespace qv::test {

namespace {

InfixKeyReplay* active = nullptr;

} // namespace

InfixKeyReplay::InfixKeyReplay()
    : installed(*this) {
    active = this;
}

InfixKeyReplay::~InfixKeyReplay() {
    // A replay created later may have taken over, and its registration must stay.
    if (active == this) {
        active = nullptr;
    }
}

void InfixKeyReplay::forgetSlots() {
    if (active != nullptr) {
        active->slots.clear();
        active->text.clear();
        active->depth = 0;
    }
}

namespace {

std::vector<MathObj> Selected() {
    std::vector<MathObj> objs;
    for (int32_t i = 0; _curSelList != nullptr && _curSelList[i].obj != nullptr; ++i) {
        objs.push_back(_curSelList[i].obj);
    }
    return objs;
}

} // namespace

bool InfixKeyReplay::continuing() const {
    const std::vector<MathObj> selected = Selected();
    if (slots.empty() || selected.size() != slots.size()) {
        return false;
    }
    for (size_t i = 0; i < slots.size(); ++i) {
        const Slot& slot = slots[i];
        // The index is checked first, since the parent may have lost children since the last key.
        if (slot.index >= SubObjCount(slot.parent) ||
            GetSubObj(slot.parent, slot.index) != selected[i]) {
            return false;
        }
    }
    return true;
}

void InfixKeyReplay::reselect() {
    UnselectAll();
    for (const Slot& slot : slots) {
        if (GetSubObj(slot.parent, slot.index) != nullptr) {
            SelectObj(GetSubObj(slot.parent, slot.index), SEL_WHOLE);
        }
    }
}

void InfixKeyReplay::nextSlot() {
    for (Slot& slot : slots) {
        // With children 0 to 2, a slot at 1 moves to 2, and one at 2 wraps to 0.
        slot.index = slot.index + 1 < SubObjCount(slot.parent) ? slot.index + 1
                                                               : FirstSubObjIndex(slot.parent);
    }
    reselect();
    // With no slots left, the next key takes them from the new selection and starts a new text.
    slots.clear();
}

void InfixKeyReplay::typeKey(int32_t ch) {
    typed.push_back(static_cast<char>(ch));
    if (ch == '\n' || ch == ' ') {
        return;
    }
    // Inside parentheses a colon is part of the text.
    if (ch == ':' && depth == 0 && continuing()) {
        nextSlot();
        return;
    }
    if (!continuing()) {
        slots.clear();
        for (MathObj obj : Selected()) {
            // One selected object that is no placeholder, or has no parent, drops the key for all.
            if (!IsPlaceholderObj(obj) || ParentOf(obj) == nullptr) {
                slots.clear();
                return;
            }
            slots.push_back(Slot{ParentOf(obj), IndexInParent(obj)});
        }
        text.clear();
        depth = 0;
    }
    text.push_back(static_cast<char>(ch));
    depth += ch == '(' ? 1 : (ch == ')' ? -1 : 0);
    MathObj parsed = nullptr;
    try {
        parsed = ReadExpr(text);
    } catch (const QvError&) {
        // Incomplete text: the slots keep what they have until the text reads.
        return;
    }
    const OwnedObj owned(parsed);
    // The selection refers to the objects about to be replaced. After "1", typing "2" reads "12"
    // and replaces the 1.
    UnselectAll();
    for (const Slot& slot : slots) {
        SetSubObj(slot.parent, slot.index, DupObj(parsed));
    }
    reselect();
}

} // namespace qv::test
