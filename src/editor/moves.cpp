// Caret and selection moves through every kind of item: steps left and right with Shift
// extension, column and row carets in matrices, leaving an item, and selecting children,
// parent or first child.

#include <algorithm>

#include "editor/expr.h"
#include "editor/matrix.h"
#include "editor/text_items.h"
#include "x11/key_codes.h"

namespace qv {

namespace {

// How far a Shift extension climbs from either end.
constexpr int32_t EXTEND_LEVELS = 2;

void add(const eSelection& record) {
    (void)eAddSelectionRecord(&record);
}

void addWhole(const eExpr& item) {
    eSelection whole{};
    whole.rowStart = 0;
    whole.rowEnd = 0;
    item.getWholeSelection(whole);
    add(whole);
}

bool isCaret(const eSelection& a) {
    return a.start == a.end;
}

// The range climbed from `from` towards `target`: none when it is not met within two levels.
bool climb(const eExpr* from, eSelection range, const eExpr* target, eSelection& met) {
    const eExpr* at = from;
    // Level 0 is the start item itself, so up to three items are tested, such as a slot, the item
    // holding it and the string around that item.
    for (int32_t level = 0; at != nullptr && level <= EXTEND_LEVELS; ++level) {
        if (at == target) {
            met = range;
            met.owner = const_cast<eExpr*>(at);
            return true;
        }
        // One level up, the whole child stands for what was selected inside it: a caret in the
        // item at index 4 becomes the range 4..5 of its parent.
        range = eSelection{nullptr, at->index, at->index + 1, at->index, at->index + 1};
        at = at->parent;
    }
    return false;
}

// The caret before or after `item` in its parent string; false without a parent.
bool besideInParent(const eExpr& item, bool after, const eSelection& a) {
    if (item.parent == nullptr) {
        return false;
    }
    eMoveCaretTo(item.parent, item.index + (after ? 1 : 0), 0, a);
    return true;
}

// A string's step past its start or end into the neighbouring slot of its parent item, or
// beside that item.
void leaveString(const eString& s, bool right, const eSelection& a) {
    const eExpr* p = s.parent;
    // Leaving needs a parent around the container, so without one the record is kept, even when
    // there is a neighbouring slot.
    if (p == nullptr || p->parent == nullptr) {
        add(a);
        return;
    }
    const int32_t c = s.index;
    if (!right && c > 0) {
        if (eExpr* slot = p->getSlot(c - 1)) {
            eMoveCaretTo(slot, slot->slotCount(), 0, a);
            return;
        }
    }
    // With three slots, slots 0 and 1 lead to the start of the next slot, and slot 2 leads to the
    // caret after the container.
    if (right && c < p->slotCount() - 1) {
        if (eExpr* slot = p->getSlot(c + 1)) {
            eMoveCaretTo(slot, 0, 0, a);
            return;
        }
    }
    (void)besideInParent(*p, right, a);
}

} // namespace

// Puts a caret at the given place or, with Shift held, joins it to the old selection in whichever
// owner encloses the other. The joined range takes the lower start and the higher end, so it can
// grow but not shrink: 3..5 with the caret going to 4 stays 3..5.
void eMoveCaretTo(eExpr* item, int32_t position, int32_t row, const eSelection& old) {
    eSelection result{item, position, position, row, row};
    if (_shiftKeyDown != 0 && old.owner != nullptr) {
        eSelection met{};
        // The new place is in the old owner or above it. Shift+Right out of the last slot of the
        // item at index 4 climbs to 4..5 in the outer string, and position 5 leaves that item
        // selected whole.
        if (climb(old.owner, old, item, met)) {
            result = eSelection{item, std::min(met.start, position), std::max(met.end, position),
                                std::min(met.rowStart, row), std::max(met.rowEnd, row)};
        } else if (climb(item, eSelection{nullptr, position, position, row, row}, old.owner, met)) {
            // Here the caret went into something the old owner holds. From caret 2 of a string
            // into slot 0 of the item there, the climb gives 2..3, so the whole item is taken.
            result =
                eSelection{old.owner, std::min(old.start, met.start), std::max(old.end, met.end),
                           std::min(old.rowStart, met.rowStart), std::max(old.rowEnd, met.rowEnd)};
        } else {
            // Neither owner is reached from the other, as with two slots of one item, so the old
            // record is kept beside the new caret.
            add(old);
        }
    }
    add(result);
}

// Any item (templates) ------------------------------------------------------------------------

void eExpr::exitToParent(const eSelection& a) {
    // Adding the record back unchanged is how the moves here leave the selection where it was.
    add(a);
}

void eExpr::moveLeft(const eSelection& a) {
    add(a);
}

void eExpr::moveRight(const eSelection& a) {
    add(a);
}

void eExpr::moveUp(const eSelection& a) {
    add(a);
}

void eExpr::moveDown(const eSelection& a) {
    add(a);
}

// Reached when a string's caret steps right over this item: it enters the first slot or, with no
// slot to enter, passes to the far side of the item.
void eExpr::caretToStart(const eSelection& a) {
    if (slotCount() > 0 && getSlot(0) != nullptr) {
        eMoveCaretTo(getSlot(0), 0, 0, a);
        return;
    }
    if (!besideInParent(*this, true, a)) {
        add(a);
    }
}

void eExpr::caretToEnd(const eSelection& a) {
    if (slotCount() > 0 && getSlot(slotCount() - 1) != nullptr) {
        eExpr* last = getSlot(slotCount() - 1);
        eMoveCaretTo(last, last->slotCount(), 0, a);
        return;
    }
    if (!besideInParent(*this, false, a)) {
        add(a);
    }
}

void eExpr::selectChildren(const eSelection& a) {
    if (slotCount() > 0) {
        add(a);
    }
}

void eExpr::selectParent(const eSelection& a) {
    if (parent == nullptr) {
        add(a);
        return;
    }
    addWhole(*this);
}

void eExpr::selectFirstChild(const eSelection& a) {
    if (slotCount() == 0 || getSlot(0) == nullptr) {
        add(a);
        return;
    }
    addWhole(*getSlot(0));
}

// Strings -------------------------------------------------------------------------------------

void eString::moveLeft(const eSelection& a) {
    // Without Shift a range folds to its near edge and goes no further: Left on 2..5 gives caret
    // 2, Right gives 5. With Shift the step goes on from that edge.
    if (!isCaret(a) && _shiftKeyDown == 0) {
        eMoveCaretTo(this, std::min(a.start, a.end), 0, a);
        return;
    }
    if (a.start > 0 && getSlot(a.start - 1) != nullptr) {
        getSlot(a.start - 1)->caretToEnd(a);
        return;
    }
    leaveString(*this, false, a);
}

void eString::moveRight(const eSelection& a) {
    if (!isCaret(a) && _shiftKeyDown == 0) {
        eMoveCaretTo(this, std::max(a.start, a.end), 0, a);
        return;
    }
    if (a.end < slotCount() && getSlot(a.end) != nullptr) {
        getSlot(a.end)->caretToStart(a);
        return;
    }
    leaveString(*this, true, a);
}

void eString::moveUp(const eSelection& a) {
    add(a);
}

void eString::moveDown(const eSelection& a) {
    add(a);
}

void eString::exitToParent(const eSelection& a) {
    if (parent == nullptr) {
        add(a);
        return;
    }
    eSelection end{};
    parent->getEndSelection(end);
    add(end);
}

void eString::selectChildren(const eSelection& a) {
    // The range is cut to the items the string has. A caret covers none, so it adds no record.
    for (int32_t i = std::max(a.start, 0); i < std::min(a.end, slotCount()); ++i) {
        const eExpr* item = getSlot(i);
        if (item == nullptr) {
            continue;
        }
        if (item->isWord()) {
            addWhole(*item);
            continue;
        }
        // Other items are opened instead of selected: one with two slots gives two records.
        for (int32_t k = 0; k < item->slotCount(); ++k) {
            if (const eExpr* slot = item->getSlot(k)) {
                addWhole(*slot);
            }
        }
    }
}

void eString::selectParent(const eSelection& a) {
    const eExpr* p = parent;
    // Widening has two stages: part of a string first grows to the whole string, and a string
    // already selected whole gives way to its container.
    if (p != nullptr && p->parent != nullptr && a.start == 0 && a.end == slotCount()) {
        addWhole(*p);
        return;
    }
    add(eSelection{this, 0, slotCount(), 0, 0});
}

void eString::selectFirstChild(const eSelection& a) {
    if (a.end == a.start + 1 && getSlot(a.start) != nullptr) {
        const eExpr* item = getSlot(a.start);
        if (item->slotCount() > 0 && item->getSlot(0) != nullptr) {
            addWhole(*item->getSlot(0));
        } else {
            addWhole(*item);
        }
        return;
    }
    if (a.start < slotCount() && getSlot(a.start) != nullptr) {
        addWhole(*getSlot(a.start));
        return;
    }
    add(a);
}

// Words ---------------------------------------------------------------------------------------

void eWord::moveLeft(const eSelection& a) {
    if (!isCaret(a) && _shiftKeyDown == 0) {
        eMoveCaretTo(this, std::min(a.start, a.end), 0, a);
        return;
    }
    if (a.start <= 0) {
        // The string gets a caret of its own because it reads start as an item index, not a
        // character position. Its move goes straight on into the item before, so no key press is
        // spent on the boundary.
        if (auto* s = dynamic_cast<eString*>(parent)) {
            s->moveLeft(eSelection{s, index, index, 0, 0});
        } else {
            add(a);
        }
        return;
    }
    eMoveCaretTo(this, std::max(0, a.start - charStep()), 0, a);
}

void eWord::moveRight(const eSelection& a) {
    if (!isCaret(a) && _shiftKeyDown == 0) {
        eMoveCaretTo(this, std::max(a.start, a.end), 0, a);
        return;
    }
    if (a.end >= length()) {
        if (auto* s = dynamic_cast<eString*>(parent)) {
            s->moveRight(eSelection{s, index + 1, index + 1, 0, 0});
        } else {
            add(a);
        }
        return;
    }
    eMoveCaretTo(this, std::min(length(), a.end + charStep()), 0, a);
}

void eWord::moveUp(const eSelection& a) {
    add(a);
}

void eWord::moveDown(const eSelection& a) {
    add(a);
}

void eWord::caretToStart(const eSelection& a) {
    // The string's caret before the word already stands for position 0, so entering the word
    // passes its first step of characters. A word shorter than charStep() is entered at its end.
    eMoveCaretTo(this, std::min(length(), charStep()), 0, a);
}

void eWord::caretToEnd(const eSelection& a) {
    eMoveCaretTo(this, std::max(0, length() - charStep()), 0, a);
}

void eWord::exitToParent(const eSelection& a) {
    if (parent == nullptr) {
        add(a);
        return;
    }
    eSelection whole{};
    // A parent string that has no parent itself adds this record back, so leaving the outermost
    // text selects it whole.
    parent->getWholeSelection(whole);
    parent->exitToParent(whole);
}

void eWord::selectChildren(const eSelection& a) {
    add(a);
}

void eWord::selectParent(const eSelection& a) {
    const eExpr* s = parent;
    if (s == nullptr) {
        add(a);
        return;
    }
    // A word alone in its string covers the same text as the string does, so that stage is skipped
    // and the string's container is taken at once.
    if (a.start == 0 && a.end == length() && s->slotCount() == 1 && s->parent != nullptr) {
        addWhole(*s->parent);
        return;
    }
    add(eSelection{const_cast<eExpr*>(s), 0, s->slotCount(), 0, 0});
}

void eWord::selectFirstChild(const eSelection& a) {
    add(a);
}

// Matrices: column and row carets; no Shift extension ------------------------------------------

void eMatrix::moveRight(const eSelection& a) {
    // A column caret has start equal to end and spans rows 0..rows. A row caret spans columns
    // 0..columns, so it counts as a range here, and Right turns it into the column caret at the
    // right edge.
    if (a.start != a.end && _shiftKeyDown == 0) {
        add(eSelection{this, a.end, a.end, 0, rows});
        return;
    }
    if (a.end >= columns) {
        if (auto* s = dynamic_cast<eString*>(parent)) {
            s->moveRight(eSelection{s, index + 1, index + 1, 0, 0});
        } else {
            add(a);
        }
        return;
    }
    add(eSelection{this, a.end + 1, a.end + 1, 0, rows});
}

void eMatrix::moveLeft(const eSelection& a) {
    if (a.start != a.end && _shiftKeyDown == 0) {
        add(eSelection{this, a.start, a.start, 0, rows});
        return;
    }
    if (a.start <= 0) {
        if (auto* s = dynamic_cast<eString*>(parent)) {
            s->moveLeft(eSelection{s, index, index, 0, 0});
        } else {
            add(a);
        }
        return;
    }
    add(eSelection{this, a.start - 1, a.start - 1, 0, rows});
}

void eMatrix::moveDown(const eSelection& a) {
    // A column caret counts as a range of rows in the same way: with two rows, Down makes it the
    // row caret at 2, the bottom edge, and Up the one at 0.
    if (a.rowStart != a.rowEnd && _shiftKeyDown == 0) {
        add(eSelection{this, 0, columns, a.rowEnd, a.rowEnd});
        return;
    }
    // Vertical moves stop at the edges; unlike left and right, they do not hand over to the string
    // around the matrix.
    if (a.rowEnd >= rows) {
        add(a);
        return;
    }
    add(eSelection{this, 0, columns, a.rowEnd + 1, a.rowEnd + 1});
}

void eMatrix::moveUp(const eSelection& a) {
    if (a.rowStart != a.rowEnd && _shiftKeyDown == 0) {
        add(eSelection{this, 0, columns, a.rowStart, a.rowStart});
        return;
    }
    if (a.rowStart <= 0) {
        add(a);
        return;
    }
    add(eSelection{this, 0, columns, a.rowStart - 1, a.rowStart - 1});
}

void eMatrix::exitToParent(const eSelection& a) {
    eSelection end{};
    getEndSelection(end);
    if (end.owner == nullptr) {
        add(a);
        return;
    }
    add(end);
}

void eMatrix::caretToStart(const eSelection& a) {
    if (eExpr* cell = getSlot(0)) {
        eMoveCaretTo(cell, 0, 0, a);
        return;
    }
    add(a);
}

void eMatrix::caretToEnd(const eSelection& a) {
    if (eExpr* cell = getSlot(slotCount() - 1)) {
        eMoveCaretTo(cell, cell->slotCount(), 0, a);
        return;
    }
    add(a);
}

void eMatrix::selectChildren(const eSelection& a) {
    // Both ranges are half open and cut to the matrix, so a column or row caret covers no cell and
    // adds nothing.
    for (int32_t i = std::max(a.rowStart, 0); i < std::min(a.rowEnd, rows); ++i) {
        for (int32_t j = std::max(a.start, 0); j < std::min(a.end, columns); ++j) {
            if (const eExpr* cell = getCell(i, j)) {
                addWhole(*cell);
            }
        }
    }
}

void eMatrix::selectParent(const eSelection& a) {
    if (parent == nullptr) {
        add(a);
        return;
    }
    add(eSelection{parent, index, index + 1, 0, 0});
}

void eMatrix::selectFirstChild(const eSelection& a) {
    // A caret at the right or bottom edge has no cell after it, so the record is kept.
    if (a.rowStart < rows && a.start < columns) {
        if (const eExpr* cell = getCell(a.rowStart, a.start)) {
            addWhole(*cell);
            return;
        }
    }
    add(a);
}

} // namespace qv
