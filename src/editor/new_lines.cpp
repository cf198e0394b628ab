// Return and the field key: the text is broken at the caret. A word splits itself and asks
// its string, a string asks its container, and the container splits the slot: a template
// turns it into a display matrix of two rows (or columns), a matrix adds a row (or a
// column), an expandable template a slot.

#include <algorithm>

#include "base/assert_log.h"
#include "editor/edit_commands.h"
#include "editor/expr.h"
#include "editor/matrix.h"
#include "editor/selection.h"
#include "editor/templates.h"
#include "editor/text_items.h"
#include "x11/process_services.h"

namespace qv {

namespace {

enum class Split : uint8_t { LINE, FIELD };

// Interactive growth of tensors and trees stops here: their code keeps one index flag per
// slot in eight option bits.
constexpr int32_t EXPANDABLE_GROWTH_LIMIT = 8;

eSelection& record() {
    return *_curSelection;
}

void passUp(eExpr& item, Split kind) {
    if (item.parent == nullptr) {
        return;
    }
    if (kind == Split::LINE) {
        item.parent->newLine(item.index);
    } else {
        item.parent->newField(item.index);
    }
}

// The string of a slot cut at the caret: the slot keeps the items before it, and the answer
// (a copy of the string's class and settings) holds the items from it on.
Owned<eString> splitAtCaret(eExpr& container, int32_t slot) {
    auto* string = static_cast<eString*>(container.getSlot(slot));
    const int32_t c = std::clamp(record().start, 0, string->slotCount());
    auto tail = oOwnedCast<eString>(eCopyDetached(*string));
    (void)tail->replaceRange(0, c, 0);
    (void)string->replaceRange(c, string->slotCount(), 0);
    return tail;
}

void wordSplit(eWord& word, Split kind) {
    if (_curSelection == nullptr) {
        return;
    }
    eSelection& r = record();
    eWord* w = word.replaceChars(std::min(r.start, r.end), std::max(r.start, r.end), "");
    eExpr* parent = w->parent;
    if (parent == nullptr || !parent->isString()) {
        return;
    }
    auto* string = static_cast<eString*>(parent);
    const int32_t at = w->index;
    const int32_t c = std::clamp(std::min(r.start, r.end), 0, w->length());
    eString* result = string;
    if (w->length() == 0) {
        result = string->replaceRange(at, at + 1, 0);
        r.start = r.end = at;
    } else if (c == w->length()) {
        r.start = r.end = at + 1;
    } else if (c == 0) {
        r.start = r.end = at;
    } else {
        OwnedItem copy = w->copy();
        auto* tail = static_cast<eWord*>(copy.get());
        (void)tail->replaceChars(0, c, "");
        (void)w->replaceChars(c, w->length(), "");
        result = string->replaceRange(at + 1, at + 1, 1);
        result->setSlot(at + 1, std::move(copy));
        r.start = r.end = at + 1;
    }
    passUp(*result, kind);
}

void stringSplit(eString& string, int32_t slot, Split kind) {
    eString* s = &string;
    if (slot < 0 && _curSelection != nullptr) {
        eSelection& r = record();
        const int32_t from = std::min(r.start, r.end);
        s = string.replaceRange(from, std::max(r.start, r.end), 0);
        r.owner = s;
        r.start = r.end = from;
    }
    passUp(*s, kind);
}

void templateSplit(eTemplate& t, int32_t slot, Split kind) {
    if (slot < 0) {
        // A template never owns a record: the request names no slot to split.
        QV_CHECK(false, kind == Split::LINE ? "ExNL" : "ExNF");
        return;
    }
    if (_curSelection == nullptr || t.getSlot(slot) == nullptr || !t.getSlot(slot)->isString()) {
        return;
    }
    Owned<eString> tail = splitAtCaret(t, slot);
    OwnedItem head = t.takeSlot(slot);
    const bool line = kind == Split::LINE;
    auto matrix = oMake<eDxMatrix>(line ? 2 : 1, line ? 1 : 2, nullptr);
    matrix->horizontalAlignment = tail->isDxString() ? 0 : 1;
    matrix->ownRowHeights = 1;
    matrix->ownColumnWidths = 1;
    matrix->tight = line ? 1 : 0;
    matrix->colour = head->colour;
    auto holder = oOwnedCast<eString>(eCopyDetached(*tail));
    (void)holder->replaceRange(0, holder->slotCount(), 1);
    eExpr* tailItem = tail.get();
    matrix->setSlot(0, std::move(head));
    matrix->setSlot(1, std::move(tail));
    holder->setSlot(0, std::move(matrix));
    t.setSlot(slot, std::move(holder));
    eAddSelection(tailItem, 0, 0, 0, 1);
    eRedrawInPlace(t);
}

OwnedItem placeholderLike(const eMatrix& m, bool caretStyle) {
    return eNewPlaceholder(m.colour, caretStyle);
}

void matrixNewLine(eMatrix& m, int32_t slot) {
    if (_curSelection == nullptr) {
        return;
    }
    const int32_t columns = m.columnCount();
    eSelection& r = record();
    OwnedItem tail;
    eMatrix* at = &m;
    int32_t n = 0;
    int32_t removedFrom = 0;
    int32_t removedTo = 0;
    if (slot >= 0) {
        tail = splitAtCaret(m, slot);
        n = slot / columns + 1;
    } else {
        Owned<eSimpString> empty = eNewEmptyString();
        empty->colour = m.colour;
        tail = std::move(empty);
        if (r.start != 0 || r.end != columns) {
            n = r.rowEnd;
        } else {
            // The selected rows give way to the new one in one step, so the matrix never
            // passes through having no rows.
            removedFrom = r.rowStart;
            removedTo = r.rowEnd;
            n = r.rowStart;
        }
    }
    const bool caretStyle = slot < 0;
    at = removedTo > removedFrom ? at->replaceRows(removedFrom, removedTo, 1)
                                 : at->replaceRows(n, n, 1);
    eExpr* tailItem = tail.get();
    at->setCell(n, 0, std::move(tail));
    for (int32_t j = 1; j < columns; ++j) {
        at->setCell(n, j, placeholderLike(*at, caretStyle));
    }
    eAddSelection(tailItem, 0, 0, 0, 1);
    eRedrawInPlace(*at);
}

void matrixNewField(eMatrix& m, int32_t slot) {
    if (_curSelection == nullptr) {
        return;
    }
    const int32_t columns = m.columnCount();
    eSelection& r = record();
    Owned<eString> tail;
    eMatrix* at = &m;
    int32_t column = 0;
    int32_t row = 0;
    int32_t removedFrom = 0;
    int32_t removedTo = 0;
    if (slot >= 0) {
        tail = splitAtCaret(m, slot);
        row = slot / columns;
        if (m.rowCount() > 1 && slot % columns != columns - 1) {
            // The rest moves to the start of the next cell, which is selected whole.
            auto* next = static_cast<eString*>(m.getSlot(slot + 1));
            const int32_t count = tail->slotCount();
            eString* grown = next->replaceRange(0, 0, count);
            for (int32_t i = 0; i < count; ++i) {
                grown->setSlot(i, tail->takeSlot(i));
            }
            eAddSelection(grown, 0, grown->slotCount(), 0, 1);
            eRedrawInPlace(m);
            return;
        }
        column = slot % columns + 1;
    } else {
        tail = eNewEmptyString();
        tail->colour = m.colour;
        if (r.rowStart != 0 || r.rowEnd != m.rowCount()) {
            column = std::max(r.end - 1, 0);
            row = std::max(r.rowEnd - 1, 0);
        } else {
            removedFrom = r.start;
            removedTo = r.end;
            column = r.start;
            row = 0;
        }
    }
    const bool caretStyle = slot < 0;
    at = removedTo > removedFrom ? at->replaceColumns(removedFrom, removedTo, 1)
                                 : at->replaceColumns(column, column, 1);
    eString* tailItem = tail.get();
    at->setCell(row, column, std::move(tail));
    for (int32_t i = 0; i < at->rowCount(); ++i) {
        if (i != row) {
            at->setCell(i, column, placeholderLike(*at, caretStyle));
        }
    }
    eAddSelection(tailItem, 0, tailItem->slotCount(), 0, 1);
    eRedrawInPlace(*at);
}

} // namespace

void eExpr::newLine(int32_t /*slot*/) {
}

void eExpr::newField(int32_t /*slot*/) {
}

void eWord::newLine(int32_t slot) {
    QV_CHECK(slot < 0, "WoNL");
    wordSplit(*this, Split::LINE);
}

void eWord::newField(int32_t slot) {
    QV_CHECK(slot < 0, "WoNF");
    wordSplit(*this, Split::FIELD);
}

void eString::newLine(int32_t slot) {
    stringSplit(*this, slot, Split::LINE);
}

void eString::newField(int32_t slot) {
    stringSplit(*this, slot, Split::FIELD);
}

void eTemplate::newLine(int32_t slot) {
    templateSplit(*this, slot, Split::LINE);
}

void eTemplate::newField(int32_t slot) {
    templateSplit(*this, slot, Split::FIELD);
}

void eMatrix::newLine(int32_t slot) {
    matrixNewLine(*this, slot);
}

void eMatrix::newField(int32_t slot) {
    matrixNewField(*this, slot);
}

void eExpandable::newField(int32_t slot) {
    if (slot < 0) {
        QV_CHECK(false, "ExNF");
        return;
    }
    if (slotCount() >= EXPANDABLE_GROWTH_LIMIT) {
        xBeep();
        if (_curSelection != nullptr) {
            eAddSelectionRecord(_curSelection);
        }
        return;
    }
    if (_curSelection == nullptr || getSlot(slot) == nullptr || !getSlot(slot)->isString()) {
        return;
    }
    Owned<eString> tail = splitAtCaret(*this, slot);
    eExpandable* grown = replaceSlots(slot + 1, slot + 1, 1);
    eString* tailItem = tail.get();
    grown->setSlot(slot + 1, std::move(tail));
    eAddSelection(tailItem, 0, tailItem->slotCount(), 0, 1);
    eRedrawInPlace(*grown);
}

} // namespace qv
