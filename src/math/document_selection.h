#pragma once

// The current notebook's selection as the engine reaches it: reading and replacing the list,
// selecting and unselecting, and dropping entries whose objects a step has disposed. The
// document keeps the list and provides these (SeamDefault<DocumentSelection>); the calls
// below forward to the current provider.

#include <cstdint>

#include "base/seam.h"
#include "math/forward.h"
#include "math/selection_record.h"

namespace qv {

class DocumentSelection {
public:
    DocumentSelection() = default;
    virtual ~DocumentSelection() = default;
    DocumentSelection(const DocumentSelection&) = delete;
    DocumentSelection& operator=(const DocumentSelection&) = delete;
    DocumentSelection(DocumentSelection&&) = delete;
    DocumentSelection& operator=(DocumentSelection&&) = delete;

    virtual void get(SelList& out) = 0;
    virtual void set(const SelList& list) = 0;
    virtual void select(MathObj obj, SelPos position) = 0;
    virtual void add(MathObj obj, SelPos position) = 0;
    virtual void unselectAll() = 0;
    virtual void trimDead() = 0;
    [[nodiscard]] virtual bool isLive(MathObj obj) = 0;
    [[nodiscard]] virtual int32_t count() = 0;
};

template <>
struct SeamDefault<DocumentSelection> {
    static DocumentSelection& instance();
};

// Copies the current selection, terminator included (empty without a current notebook).
void GetSelection(SelList& out);
// Replaces the selection by `list` (after UnselectAll).
void SetSelection(const SelList& list);
// Adds (obj, position) unless it overlaps an entry, which is then removed instead.
// Throws 66315 when 250 entries would be passed.
void SelectObj(MathObj obj, SelPos position);
// Adds (obj, position) unless it overlaps an entry; never removes.
void SelectAdd(MathObj obj, SelPos position);
// Empties the current selection. Draws nothing.
void UnselectAll();
// Cuts the current selection at its first dead entry.
void TrimDeadSelection();
// Whether obj still lies in the current notebook's tree (an entry whose object an earlier
// step of the same command disposed is dead).
[[nodiscard]] bool IsLiveObj(MathObj obj);
// Number of entries in the current selection.
[[nodiscard]] int32_t SelectionCount();

} // namespace qv
