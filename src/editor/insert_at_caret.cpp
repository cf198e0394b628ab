// Inserting a new item at a record, finding placeholders, and the colour of new and
// recoloured items.

#include <algorithm>

#include "editor/edit_commands.h"
#include "editor/expr.h"
#include "editor/matrix.h"
#include "editor/selection.h"
#include "editor/text_items.h"
#include "editor/traverse.h"

namespace qv {

namespace {

constexpr char PLACEHOLDER_CHAR = '?';

// A display string's items moved into a plain string: what was cut from a paragraph goes
// into a structure as plain text.
OwnedItem asPlainContent(OwnedItem e) {
    // Null and items of other kinds pass through unchanged.
    if (e == nullptr || !e->isDxString()) {
        return e;
    }
    const int32_t n = e->slotCount();
    Owned<eSimpString> plainString = oMake<eSimpString>(n);
    for (int32_t i = 0; i < n; ++i) {
        // The items are handed over slot for slot, and the emptied paragraph is destroyed on
        // return.
        plainString->setSlot(i, e->takeSlot(i));
    }
    return plainString;
}

// The selection after an insertion without a placeholder to select.
void selectAfterInsertion() {
    const eSelection last = _lastInsertion;
    if (last.owner == nullptr) {
        return;
    }
    if (last.owner->isMatrix()) {
        const auto& m = static_cast<const eMatrix&>(*last.owner);
        // Columns that fill the full height put a caret at their right edge, and rows that fill
        // the full width one below them: new rows 1 to 3 leave it at row 3. Any other block stays
        // selected as inserted.
        if (last.rowStart == 0 && last.rowEnd == m.rowCount()) {
            eAddSelection(last.owner, last.end, last.end, 0, m.rowCount());
        } else if (last.start == 0 && last.end == m.columnCount()) {
            eAddSelection(last.owner, 0, m.columnCount(), last.rowEnd, last.rowEnd);
        } else {
            eAddSelectionRecord(&last);
        }
        return;
    }
    eAddSelection(last.owner, last.end, last.end, 0, 0);
}

void insertAt(OwnedItem item, bool fill, bool selectPlaceholder) {
    if (_curSelection == nullptr || _curSelection->owner == nullptr || item == nullptr) {
        return;
    }
    // A copy, so that extracting and inserting use the same position whatever happens to the
    // current record in between.
    const eSelection r = *_curSelection;
    Owned<eString> s = eAsString(std::move(item));
    // The selected content is taken out whether or not it will be reused. Unless fill is set and
    // the new item has a placeholder to receive it, it is dropped when this function ends.
    OwnedItem e = asPlainContent(r.owner->extract(r));
    if (e != nullptr && fill) {
        eSelection whole;
        s->getWholeSelection(whole);
        if (eFindPlaceholder(whole)) {
            whole.owner->insert(whole, std::move(e));
        }
    }
    // Cleared so that a place left by an earlier insertion, such as the fill above, cannot be
    // taken for this one's result.
    _lastInsertion = {};
    r.owner->insert(r, std::move(s));
    // Searched through a copy, because a successful search narrows the record to the placeholder
    // while _lastInsertion is still needed for the redraw.
    eSelection next = _lastInsertion;
    if (selectPlaceholder && eFindPlaceholder(next)) {
        eAddSelectionRecord(&next);
    } else {
        selectAfterInsertion();
    }
    if (_lastInsertion.owner != nullptr) {
        eRedrawInPlace(*_lastInsertion.owner);
    }
}

} // namespace

void eInsertAtCaret(OwnedItem item, bool fill) {
    insertAt(std::move(item), fill, true);
}

void eInsertAtCaretSelected(OwnedItem item) {
    insertAt(std::move(item), false, false);
}

// Picks the first word the traversal finishes that holds the mark, then the last mark within it:
// "a?b?" gives the range 3 to 4. On failure the record is unchanged, which insertAt relies on.
bool eFindPlaceholder(eSelection& record) {
    eWord* found = nullptr;
    eTraversal t;
    t.recurse = true;
    t.post = [&found](eExpr& item) {
        if (found == nullptr && item.isWord() &&
            static_cast<eWord&>(item).text().find(PLACEHOLDER_CHAR) != std::string_view::npos) {
            found = &static_cast<eWord&>(item);
        }
    };
    // Saved around the traversal because insertAt still reads the place of its insertion after
    // searching.
    const eSelection saved = _lastInsertion;
    eTraverseSel(record, t);
    _lastInsertion = saved;
    if (found == nullptr) {
        return false;
    }
    const auto at = static_cast<int32_t>(found->text().rfind(PLACEHOLDER_CHAR));
    record = {found, at, at + 1, 0, 0};
    return true;
}

uint8_t eInsertColour(const eSelection& record) {
    // A negative insertion colour means none is set, and the colour then comes from the text
    // around the record.
    if (_editContext != nullptr && _editContext->insertionColour >= 0) {
        return static_cast<uint8_t>(_editContext->insertionColour);
    }
    const eExpr* owner = record.owner;
    if (owner == nullptr) {
        return 0;
    }
    if (record.start == record.end && (owner->isWord() || owner->isString())) {
        if (owner->isWord()) {
            // Inside a word, its own colour applies. At its very start the item before it decides,
            // unless the word is the first in its parent or has none.
            if (record.start > 0 || owner->parent == nullptr || owner->index == 0) {
                return owner->colour;
            }
            const eExpr* before = owner->parent->getSlot(owner->index - 1);
            return before != nullptr ? before->colour : owner->colour;
        }
        if (owner->slotCount() == 0) {
            return owner->colour;
        }
        // A caret takes the colour of the item before it: position 3 looks at slot 2, and position
        // 0 falls back to slot 0.
        const int32_t at = std::clamp(record.start - 1, 0, owner->slotCount() - 1);
        const eExpr* before = owner->getSlot(at);
        return before != nullptr ? before->colour : 0;
    }
    // For a range the first item visited decides, and 0 remains if nothing is visited.
    uint8_t colour = 0;
    bool seen = false;
    eTraversal t;
    t.pre = [&colour, &seen](eExpr& item) {
        if (!seen) {
            colour = item.colour;
            seen = true;
        }
    };
    const eSelection saved = _lastInsertion;
    eTraverseSel(record, t);
    _lastInsertion = saved;
    return colour;
}

void eApplyColour(const eSelection& record, uint8_t colour) {
    eTraversal t;
    t.split = true;
    t.recurse = true;
    t.pre = [colour](eExpr& item) {
        item.colour = colour;
        if (item.isDxString()) {
            eInvalidateUp(item);
        }
    };
    // Preset to the record and read back after the traversal, so a place changed on the way
    // becomes the new selection, and an unchanged one selects the old range again.
    _lastInsertion = record;
    eTraverseSel(record, t);
    const eSelection after = _lastInsertion;
    if (after.owner != nullptr) {
        eAddSelectionRecord(&after);
        eRedrawInPlace(*after.owner);
    }
}

} // namespace qv
