#pragma once

// The graphs of a notebook waiting to be drawn by its idle work, and the quick flag that
// says whether a graph draws fast enough to be drawn straight into a view.

#include <cstdint>
#include <vector>

#include "math/forward.h"

namespace qv {

class GraphDrawQueue {
public:
    // Queues the graph unless it is queued already; the graph queued last is drawn first.
    void push(MathObj graph);
    // The next graph to draw, taken off the queue; null when none waits.
    [[nodiscard]] MathObj take();
    // Forgets the graph (it is being disposed of or drawn by other means).
    void remove(MathObj graph);
    [[nodiscard]] bool contains(MathObj graph) const;
    [[nodiscard]] bool empty() const { return graphs_.empty(); }
    void clear() { graphs_.clear(); }

private:
    // Oldest first: the back is the head.
    std::vector<MathObj> graphs_;
};

// The quick flag after a drawing that took `hundredths` of a second: set under one second,
// kept under two when it was set, cleared otherwise; an interrupted drawing leaves it.
[[nodiscard]] bool NextQuickFlag(bool quick, int64_t hundredths, bool interrupted);

} // namespace qv
