#include "support/infix_key_replay.h"

#include "app/error_stack.h"
#include "math/numbers.h"
#include "math/store.h"
#include "notebook/notebook.h"
#include "notebook/selection.h"
#include "support/expr_text.h"

namespace qv::test {

InfixKeyReplay::InfixKeyReplay()
    : installed(*this) {
}

bool InfixKeyReplay::continuing(MathObj selected) const {
    return slotParent != nullptr && slotIndex < SubObjCount(slotParent) &&
           GetSubObj(slotParent, slotIndex) == selected;
}

void InfixKeyReplay::nextSlot() {
    MathObj row = slotParent;
    int32_t next = slotIndex + 1;
    if (next >= SubObjCount(row)) {
        next = FirstSubObjIndex(row);
    }
    slotParent = nullptr;
    UnselectAll();
    if (GetSubObj(row, next) != nullptr) {
        SelectObj(GetSubObj(row, next), SEL_WHOLE);
    }
}

void InfixKeyReplay::typeKey(int32_t ch) {
    typed.push_back(static_cast<char>(ch));
    MathObj selected = _curSelList != nullptr ? _curSelList[0].obj : nullptr;
    if (ch == '\n' || ch == ' ' || selected == nullptr) {
        return;
    }
    if (ch == ':' && depth == 0 && continuing(selected)) {
        nextSlot();
        return;
    }
    if (!continuing(selected)) {
        if (!IsPlaceholderObj(selected) || ParentOf(selected) == nullptr) {
            return;
        }
        slotParent = ParentOf(selected);
        slotIndex = IndexInParent(selected);
        text.clear();
        depth = 0;
    }
    text.push_back(static_cast<char>(ch));
    depth += ch == '(' ? 1 : (ch == ')' ? -1 : 0);
    MathObj obj = nullptr;
    try {
        obj = ReadExpr(text);
    } catch (const QvError&) {
        // Incomplete text: the slot keeps what it has until the text reads.
        return;
    }
    UnselectAll();
    SetSubObj(slotParent, slotIndex, obj);
    SelectObj(obj, SEL_WHOLE);
}

} // namespace qv::test
