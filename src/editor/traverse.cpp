/*
 * Walks what a selection record covers and hands the items to the caller's callbacks. eTraverseSel
 * chooses by the kind of the record's owner: a word goes to traverseWord, while strings and
 * matrices pick out the covered items and pass them to eTraverse, which descends through slots
 * when recurse is set. With split, part of a word is visited as a separate piece and then put
 * back, and _lastInsertion tells the caller where it ended up.
 */
#include "editor/traverse.h"

#include <algorithm>

#include "base/assert_log.h"
#include "editor/edit_commands.h"
#include "editor/expr.h"
#include "editor/matrix.h"
#include "editor/selection.h"
#include "editor/text_items.h"

namespace qv {

namespace {

bool isTextElement(const eExpr& item) {
    return dynamic_cast<const eChar*>(&item) != nullptr;
}

void visitElement(eExpr& item, const eTraversal& t) {
    if (t.pre) {
        t.pre(item);
    }
    if (t.post) {
        t.post(item);
    }
}

void traverseWord(eWord& word, const eSelection& record, const eTraversal& t) {
    // Without split the whole word is visited, however few of its characters the record covers.
    if (!t.split) {
        visitElement(word, t);
        if (record.start == record.end && t.empty) {
            t.empty(record);
        }
        return;
    }
    // The record's ends may come in either order and lie outside the word: with length 5, a record
    // from 7 to 2 gives from 2, to 5.
    const int32_t from = std::clamp(std::min(record.start, record.end), 0, word.length());
    const int32_t to = std::clamp(std::max(record.start, record.end), from, word.length());
    // The last test keeps a word of length 0, where both ends match too, from counting as fully
    // covered.
    if (from == 0 && to == word.length() && from != to) {
        visitElement(word, t);
        _lastInsertion = record;
        return;
    }
    OwnedItem part = word.extract({&word, from, to, 0, 0});
    if (part == nullptr) {
        _lastInsertion = record;
        if (t.empty) {
            t.empty(record);
        }
        return;
    }
    eTraversal inner = t;
    inner.split = true;
    eTraverse(*part, inner);
    // Putting the visited part back splits the word into up to three words; the record of
    // the visited part is left in _lastInsertion.
    word.insert({&word, from, to, 0, 0}, std::move(part));
    if (_lastInsertion.owner != nullptr) {
        eRedrawInPlace(*_lastInsertion.owner);
    }
}

} // namespace

// Text elements are leaves and get both callbacks; other items get pre alone, then their slots if
// recurse is set.
void eTraverse(eExpr& item, const eTraversal& t) {
    if (isTextElement(item)) {
        visitElement(item, t);
        return;
    }
    if (t.pre) {
        t.pre(item);
    }
    if (!t.recurse) {
        return;
    }
    eTraversal inner = t;
    inner.recurse = true;
    for (int32_t i = 0; i < item.slotCount(); ++i) {
        if (eExpr* child = item.getSlot(i)) {
            eTraverse(*child, inner);
        }
    }
}

void eTraverseSel(const eSelection& record, const eTraversal& t) {
    eExpr* owner = record.owner;
    if (owner == nullptr) {
        return;
    }
    if (owner->isWord()) {
        traverseWord(static_cast<eWord&>(*owner), record, t);
        return;
    }
    if (owner->isString()) {
        const int32_t count = owner->slotCount();
        const int32_t from = std::clamp(std::min(record.start, record.end), 0, count);
        const int32_t to = std::clamp(std::max(record.start, record.end), from, count);
        // Without an empty callback an empty range goes on: in a string with no slots it counts as
        // the whole string, elsewhere the loop runs over nothing.
        if (from == to && t.empty) {
            t.empty(record);
        } else if (from == 0 && to == count) {
            // pre receives the string itself here, and its items follow only with recurse; a
            // partial range goes straight to the items.
            eTraverse(*owner, t);
        } else {
            // Items are gathered first: a split word replaces items as the walk goes.
            std::vector<eExpr*> items;
            for (int32_t i = from; i < to; ++i) {
                items.push_back(owner->getSlot(i));
            }
            for (eExpr* item : items) {
                if (item != nullptr) {
                    eTraverse(*item, t);
                }
            }
        }
        _lastInsertion = record;
        return;
    }
    if (owner->isMatrix()) {
        auto& m = static_cast<eMatrix&>(*owner);
        const bool noBlock = record.start == record.end || record.rowStart == record.rowEnd;
        if (noBlock && t.empty) {
            t.empty(record);
        } else if (record.start == 0 && record.end == m.columnCount() && record.rowStart == 0 &&
                   record.rowEnd == m.rowCount()) {
            eTraverse(m, t);
        } else {
            // Ends are exclusive: columns 1 to 3 and rows 0 to 2 visit four cells, row by row.
            for (int32_t i = record.rowStart; i < record.rowEnd; ++i) {
                for (int32_t j = record.start; j < record.end; ++j) {
                    if (eExpr* cell = m.getCell(i, j)) {
                        eTraverse(*cell, t);
                    }
                }
            }
        }
        _lastInsertion = record;
        return;
    }
    QV_CHECK(false, isTextElement(*owner) ? "eChar::traverseSel" : "eExpr::traverseSel");
}

} // namespace qv
