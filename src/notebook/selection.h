#pragma once

// The selection of math objects: places in the objects of the current notebook, each a
// whole object, an insertion point beside one, a run of children or characters, or a block
// of a matrix. No two entries of a list overlap.

#include <array>
#include <cstdint>

#include "math/document_selection.h"
#include "math/forward.h"
#include "math/selected_part.h"
#include "math/selection_record.h"

namespace qv {

// True when nothing is selected (or there is no current notebook).
[[nodiscard]] bool SelectionEmpty();
void SelectRange(MathObj obj, int32_t start, int32_t end);
// For its lifetime (one key command run on each entry of a selection, or a file's read), the
// facts learnt about each selected entry (that it is live, its row, its depth below the row)
// are kept until an edit detaches something inside that row. Each entry's edit then checks
// the others without walking up from each of them, which on many deep entries cost entries
// squared times depth per key.
class SelectionFactsScope {
public:
    SelectionFactsScope();
    ~SelectionFactsScope();
    SelectionFactsScope(const SelectionFactsScope&) = delete;
    SelectionFactsScope& operator=(const SelectionFactsScope&) = delete;
    SelectionFactsScope(SelectionFactsScope&&) = delete;
    SelectionFactsScope& operator=(SelectionFactsScope&&) = delete;

private:
    bool outer = false;
};

// The links from the notebook's root down to a live object, from the kept facts where there
// are any.
[[nodiscard]] int32_t LinksFromRoot(MathObj obj);

// Selects (obj, position) in place of every entry that overlaps it; the key handlers build
// the new selection with it, where a toggle would drop the object they just made.
void ReselectObj(MathObj obj, SelPos position);
// Removes the first entry whose object is obj or lies inside it (null: the first entry).
void Unselect(MathObj obj);
// The document's own selection work, which it provides to the engine and every layer through
// the calls of math/document_selection.h.
void DocGetSelection(SelList& out);
void DocSetSelection(const SelList& list);
void DocSelectObj(MathObj obj, SelPos position);
void DocSelectAdd(MathObj obj, SelPos position);
void DocUnselectAll();
void DocTrimDeadSelection();
[[nodiscard]] bool DocIsLiveObj(MathObj obj);
[[nodiscard]] int32_t DocSelectionCount();

// a is b or an ancestor of b, or a row whose outline group holds b's row.
[[nodiscard]] bool ObjOverlaps(MathObj a, MathObj b);

} // namespace qv
