#pragma once

// Visiting what a selection covers: styles, colours, placeholders and the colour of new
// items all walk the selected items with caller callbacks, optionally splitting a partly
// selected word so that only its selected characters are seen.

#include <functional>

#include "editor/forward.h"

namespace qv {

struct eSelection;

struct eTraversal {
    // Every visited item, before the items inside it.
    std::function<void(eExpr&)> pre;
    // Every visited text element, right after pre.
    std::function<void(eExpr&)> post;
    // Instead of a visit, for a record that covers nothing.
    std::function<void(const eSelection&)> empty;
    // A partly selected word is split so that only its selected characters are visited.
    bool split = false;
    // The items inside a visited container are visited too.
    bool recurse = false;
};

// Visits the item and, with recurse, everything inside it.
void eTraverse(eExpr& item, const eTraversal& t);
// Visits what the record covers; _lastInsertion receives the record traversed (after a
// split, the range of the visited part).
void eTraverseSel(const eSelection& record, const eTraversal& t);

} // namespace qv
