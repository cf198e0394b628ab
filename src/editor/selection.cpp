/*
 * Keeps the selection records of the current edit context. Adding a record whose owner is,
 * contains or lies inside a recorded owner removes the old record and does not store the new one.
 * A command can take the records out of the table, work through the copy and give it back. When an
 * item is replaced or destroyed meanwhile, both the latest taken copy and the table are corrected,
 * so neither goes on naming the old item.
 */
#include "editor/selection.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "base/assert_log.h"
#include "editor/expr.h"

namespace qv {

eEditContext* _editContext = nullptr;
eSelection _removedSelection;
eSelection* _curSelection = nullptr;
int32_t _editCode = 0;
TakenSelection* _takenSelection = nullptr;

void eEditContext::init(eExpr* editedRoot) {
    root = editedRoot;
    table.clear();
    background = {BACKGROUND_FULL, BACKGROUND_FULL, BACKGROUND_FULL};
    noBackground = 1;
    insertionStyle = tsUnchangedStyle();
    insertionColour = INSERTION_COLOUR_AT_CARET;
}

const eSelection* eEditContext::addSelection(const eSelection& record) {
    if (record.owner == nullptr) {
        return nullptr;
    }
    for (const eSelection& e : table) {
        // Owners alone decide an overlap: two ranges that do not touch still collide when they lie
        // in the same item.
        if (eIsAncestorOrSelf(record.owner, e.owner) || eIsAncestorOrSelf(e.owner, record.owner)) {
            // The copy must come before the erase, since e refers into the table. The return must
            // follow it, because erasing invalidates the loop's iterators.
            _removedSelection = e;
            removeSelection(e.owner);
            return &_removedSelection;
        }
    }
    // The vector grows by itself; room is only the reported count, terminator included. From room
    // 2, the first record fits, the second finds 1 + 1 >= 2 and makes it 4, and the fourth makes
    // it 8.
    if (table.size() + 1 >= room) {
        room *= 2;
    }
    table.push_back(record);
    return nullptr;
}

void eEditContext::removeSelection(const eExpr* owner) {
    const auto at = std::find_if(table.begin(), table.end(),
                                 [owner](const eSelection& e) { return e.owner == owner; });
    if (at != table.end()) {
        table.erase(at);
    }
}

// Gives the retargeting direct access to the table of a context.
class SelectionTableAccess {
public:
    static std::vector<eSelection>& table(eEditContext& context) { return context.table; }
};

// Null is the answer both when the record was stored and when there was nothing to store or no
// context, so it does not prove that the record is in the table.
const eSelection* eAddSelectionRecord(const eSelection* record) {
    if (record == nullptr || _editContext == nullptr) {
        return nullptr;
    }
    return _editContext->addSelection(*record);
}

const eSelection* eAddSelection(eExpr* owner, int32_t start, int32_t end, int32_t rowStart,
                                int32_t rowEnd) {
    const eSelection record{owner, start, end, rowStart, rowEnd};
    return eAddSelectionRecord(&record);
}

namespace {

// The taken copies handed out and not yet given back; a copy lives here so that its
// owner is a container, not the caller's raw pointer.
std::vector<std::unique_ptr<TakenSelection>>& takenCopies() {
    // Each copy is held through a unique_ptr so that its address stays the same when this vector
    // grows or another copy is erased.
    static std::vector<std::unique_ptr<TakenSelection>> copies;
    return copies;
}

} // namespace

TakenSelection* eTakeSelection() {
    TakenSelection* taken = takenCopies().emplace_back(std::make_unique<TakenSelection>()).get();
    if (_editContext != nullptr) {
        std::vector<eSelection>& table = SelectionTableAccess::table(*_editContext);
        taken->reserve(_editContext->capacity());
        taken->assign(table.begin(), table.end());
        // With the table empty, the command can add its resulting records without colliding with
        // the ones it is working through.
        table.clear();
    }
    _takenSelection = taken;
    return taken;
}

void eDisposeSelection(TakenSelection* taken) {
    QV_CHECK(taken == _takenSelection, "eDS");
    if (taken == _takenSelection) {
        _takenSelection = nullptr;
    }
    std::vector<std::unique_ptr<TakenSelection>>& copies = takenCopies();
    const auto at = std::find_if(copies.begin(), copies.end(),
                                 [taken](const auto& copy) { return copy.get() == taken; });
    if (at != copies.end()) {
        copies.erase(at);
    }
}

namespace {

void retargetRecord(eSelection& record, eExpr* newItem, const eSelection& extent) {
    record.owner = newItem;
    if (newItem == nullptr) {
        return;
    }
    // Start and end are cut to the same limit, so their order is kept: 7 to 9 in an item replaced
    // by one that ends at 4 becomes a caret at 4.
    record.start = std::min(record.start, extent.end);
    record.end = std::min(record.end, extent.end);
    record.rowStart = std::min(record.rowStart, extent.rowEnd);
    record.rowEnd = std::min(record.rowEnd, extent.rowEnd);
}

} // namespace

void eRetargetSelections(const eExpr* oldItem, eExpr* newItem) {
    // A null item would match the records in the taken copy that have already lost their owner and
    // give them a new one.
    if (oldItem == nullptr) {
        return;
    }
    eSelection extent;
    if (newItem != nullptr) {
        newItem->getWholeSelection(extent);
    }
    // A dropped record leaves the taken copy with no owner, so loops over it skip it, and is
    // removed from the current table, so the records after it stay in force.
    if (_takenSelection != nullptr) {
        for (eSelection& r : *_takenSelection) {
            if (r.owner == oldItem) {
                retargetRecord(r, newItem, extent);
            }
        }
    }
    if (_editContext == nullptr) {
        return;
    }
    std::vector<eSelection>& table = SelectionTableAccess::table(*_editContext);
    for (eSelection& r : table) {
        if (r.owner == oldItem) {
            retargetRecord(r, newItem, extent);
        }
    }
    std::erase_if(table, [](const eSelection& r) { return r.owner == nullptr; });
}

} // namespace qv
