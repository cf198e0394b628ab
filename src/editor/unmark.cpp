#include "editor/unmark.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "base/assert_log.h"
#include "base/error_codes.h"
#include "editor/edit_commands.h"
#include "editor/edit_host.h"
#include "editor/expr.h"
#include "editor/matrix.h"
#include "editor/selection.h"
#include "editor/text_items.h"
#include "x11/alert.h"

namespace qv {

namespace {

struct Unmarked {
    eSelection record;
    eExpr* container = nullptr;
    int32_t depth = 0;
    std::vector<int32_t> place; // slot indices from the root to the record's owner
    OwnedItem content;
};

std::vector<int32_t> PathOf(const eExpr* item) {
    std::vector<int32_t> path;
    for (const eExpr* at = item; at != nullptr && at->parent != nullptr; at = at->parent) {
        path.push_back(at->index);
    }
    std::reverse(path.begin(), path.end());
    return path;
}

bool CoversWholeMatrix(const eSelection& r) {
    const auto& m = static_cast<const eMatrix&>(*r.owner);
    return std::min(r.start, r.end) == 0 && std::max(r.start, r.end) == m.columnCount() &&
           std::min(r.rowStart, r.rowEnd) == 0 && std::max(r.rowStart, r.rowEnd) == m.rowCount();
}

// The item the record unmarks and how many levels above its owner it is; a null container
// drops the record.
void FindContainer(const eSelection& r, Unmarked& u) {
    eExpr* owner = r.owner;
    if (owner->isWord()) {
        u.container = owner->parent != nullptr ? owner->parent->parent : nullptr;
        u.depth = 2;
    } else if (owner->isString()) {
        u.container = owner->parent;
        u.depth = 1;
    } else if (owner->isMatrix()) {
        if (CoversWholeMatrix(r)) {
            u.container = owner->parent != nullptr ? owner->parent->parent : nullptr;
            u.depth = 2;
        } else {
            u.container = owner;
            u.depth = 0;
        }
    } else {
        QV_CHECK(false, "DoUnmark");
        u.container = nullptr;
    }
    // The root has nothing around it to take its place.
    if (u.container != nullptr && u.container->parent == nullptr) {
        u.container = nullptr;
    }
}

// A record inside a structure that another record unmarks unmarks that outer structure.
void RaiseToOutermost(std::vector<Unmarked>& all) {
    std::vector<const eExpr*> containers;
    containers.reserve(all.size());
    for (const Unmarked& u : all) {
        containers.push_back(u.container);
    }
    for (Unmarked& u : all) {
        int32_t climbed = 0;
        for (const eExpr* string = u.container->parent; string != nullptr;) {
            eExpr* above = string->parent;
            if (above == nullptr) {
                break;
            }
            climbed += 2;
            if (std::find(containers.begin(), containers.end(), above) != containers.end()) {
                u.container = above;
                u.depth += climbed;
                climbed = 0;
            }
            string = above->parent;
        }
    }
}

// Replaces the group's container by the contents of its records; false, with the alert
// shown, when the container stands in no string.
bool UnmarkGroup(std::vector<Unmarked>::iterator first, std::vector<Unmarked>::iterator last) {
    eExpr* container = first->container;
    eExpr* holder = container->parent;
    if (holder == nullptr || !holder->isString()) {
        (void)xErrorAlert(BadUnmarkError);
        return false;
    }
    const int32_t at = container->index;
    // The container goes with what stayed inside it; its records were copied before.
    eString* string = static_cast<eString*>(holder)->replaceRange(at, at + 1, 0);
    const eExpr* noted = at < string->slotCount() ? string->getSlot(at) : nullptr;
    int32_t next = at;
    for (auto it = first; it != last; ++it) {
        if (it->content == nullptr) {
            continue;
        }
        const int32_t before = string->slotCount();
        string = eStringSplice(string, next, next, std::move(it->content));
        next += string->slotCount() - before;
    }
    const int32_t end = noted != nullptr ? noted->index : string->slotCount();
    (void)eAddSelection(string, at, end, 0, 0);
    eRedrawInPlace(*string);
    return true;
}

} // namespace

void DoUnmark() {
    if (_editContext == nullptr || _editContext->root == nullptr) {
        return;
    }
    kBeginEdit(UNDO_ALWAYS);
    {
        SelectionTaken taken;
        std::vector<Unmarked> all;
        for (const eSelection& r : taken.records()) {
            if (r.owner == nullptr) {
                continue;
            }
            Unmarked u;
            u.record = r;
            FindContainer(r, u);
            if (u.container == nullptr) {
                // Nothing encloses it: the record stays as it was.
                (void)eAddSelectionRecord(&r);
                continue;
            }
            u.place = PathOf(r.owner);
            u.place.push_back(std::min(r.start, r.end));
            // Copies now, while every owner is still in the tree.
            u.content = r.owner->extract(r);
            all.push_back(std::move(u));
        }
        RaiseToOutermost(all);
        // Containers last in the text first, so removals leave the places still to come;
        // one container's records together, in text order.
        std::stable_sort(all.begin(), all.end(), [](const Unmarked& a, const Unmarked& b) {
            const std::vector<int32_t> pa = PathOf(a.container);
            const std::vector<int32_t> pb = PathOf(b.container);
            if (pa != pb) {
                return pb < pa;
            }
            return a.place < b.place;
        });
        for (auto first = all.begin(); first != all.end();) {
            auto last = std::find_if(first, all.end(), [&](const Unmarked& u) {
                return u.container != first->container;
            });
            if (!UnmarkGroup(first, last)) {
                (void)eAddSelectionRecord(&first->record);
            }
            first = last;
        }
    }
    eMergeAdjacentWords();
    seam<EditHost>().showCaret();
}

} // namespace qv
