#pragma once

// A notebook after the engine changed it: marked changed, laid out again, and what changed
// brought into view. The three go together: the mark lays the notebook out at the command's
// end, and laying out reveals what changed. The document provides these
// (SeamDefault<DocumentState>); the calls below forward to the current provider.

#include <array>
#include <cstdint>

#include "base/seam.h"
#include "math/forward.h"

namespace qv {

class DocumentState {
public:
    DocumentState() = default;
    virtual ~DocumentState() = default;
    DocumentState(const DocumentState&) = delete;
    DocumentState& operator=(const DocumentState&) = delete;
    DocumentState(DocumentState&&) = delete;
    DocumentState& operator=(DocumentState&&) = delete;

    // The current notebook.
    virtual void setChanged() = 0;
    virtual void revealSelection() = 0;
    virtual void revealInViews(MathObj obj, int32_t position) = 0;
    virtual void relayoutViews(MathObj obj, int32_t position,
                               const std::array<int32_t, 4>* rect) = 0;
    virtual void refresh() = 0;
    [[nodiscard]] virtual MathObj exposeRow(MathObj obj) = 0;

    // Any open notebook.
    virtual void markChanged(Notebook& notebook) = 0;
};

template <>
struct SeamDefault<DocumentState> {
    static DocumentState& instance();
};

// Marks the current notebook changed (when there is one) and always _commandChanged.
void SetNotebookChanged();
// Lays out every view of the current notebook, revealing obj at position in the current one.
void RelayoutViews(MathObj obj, int32_t position, const std::array<int32_t, 4>* rect);
void RevealInViews(MathObj obj, int32_t position);
// Reveals the comment being edited, or the first selection entry.
void RevealSelection();
// Rebuilds all knowledge of the current notebook, lays it out again, reveals the selection
// and starts a new undo record.
void RefreshNotebook();
// Expands every collapsed object and group that hides obj; answers obj, or the locked
// collapsed header that keeps it hidden.
[[nodiscard]] MathObj ExposeRow(MathObj obj);

} // namespace qv
