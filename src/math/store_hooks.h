#pragma once

// What the store's per-type dispose and copy need of the modules that keep something of an
// object outside it: the views cache a row's picture and a theory's row layouts, a graph
// moves and keeps sample points, and a comment row owns an editor tree. Declared here,
// provided by their owners (the views by SeamDefault<ViewStoreHooks>, the graphs by
// SeamDefault<GraphStoreHooks>, the document by SeamDefault<CommentRowHooks>): the store
// includes none of those modules.

#include <cstdint>

#include "base/seam.h"
#include "math/forward.h"

namespace qv {

class ViewStoreHooks {
public:
    ViewStoreHooks() = default;
    virtual ~ViewStoreHooks() = default;
    ViewStoreHooks(const ViewStoreHooks&) = delete;
    ViewStoreHooks& operator=(const ViewStoreHooks&) = delete;
    ViewStoreHooks(ViewStoreHooks&&) = delete;
    ViewStoreHooks& operator=(ViewStoreHooks&&) = delete;

    // A row that may have a cached picture (HasRowPicture) is being freed: the picture goes.
    virtual void rowFreed(MathObj row) = 0;
    // A theory is being freed: the layouts kept for its rows go.
    virtual void theoryFreed(MathObj theory) noexcept = 0;
    // A row slot of a theory now holds another row (or none): the theory's row layout is
    // stacked again from there.
    virtual void rowSlotChanged(MathObj theory, int32_t index) = 0;
};

template <>
struct SeamDefault<ViewStoreHooks> {
    static ViewStoreHooks& instance();
};

class GraphStoreHooks {
public:
    GraphStoreHooks() = default;
    virtual ~GraphStoreHooks() = default;
    GraphStoreHooks(const GraphStoreHooks&) = delete;
    GraphStoreHooks& operator=(const GraphStoreHooks&) = delete;
    GraphStoreHooks(GraphStoreHooks&&) = delete;
    GraphStoreHooks& operator=(GraphStoreHooks&&) = delete;

    // A graph is being freed: it stops turning, and no animation is left pointing at it.
    virtual void graphFreed(MathObj graph) = 0;
    // A graph was just copied: its points, cached for the source's place, are computed again.
    virtual void graphCopied(MathObj copy) = 0;
};

template <>
struct SeamDefault<GraphStoreHooks> {
    static GraphStoreHooks& instance();
};

// A comment row's payload is a record that owns the comment's editor tree; only its owner can
// copy or free it.
class CommentRowHooks {
public:
    CommentRowHooks() = default;
    virtual ~CommentRowHooks() = default;
    CommentRowHooks(const CommentRowHooks&) = delete;
    CommentRowHooks& operator=(const CommentRowHooks&) = delete;
    CommentRowHooks(CommentRowHooks&&) = delete;
    CommentRowHooks& operator=(CommentRowHooks&&) = delete;

    // A copy of the row with its own record and tree.
    [[nodiscard]] virtual MathObj copyRow(MathObj row) = 0;
    // Frees the row's record and tree, then the row.
    virtual void disposeRow(MathObj row) = 0;
};

template <>
struct SeamDefault<CommentRowHooks> {
    static CommentRowHooks& instance();
};

} // namespace qv
