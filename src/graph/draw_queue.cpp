/*
 * Keeps a last-in, first-out list of waiting graphs, without nulls or duplicates, and judges from
 * a drawing's time whether its graph counts as quick.
 */
#include "graph/draw_queue.h"

#include <algorithm>

namespace qv {
namespace {

constexpr int64_t QUICK_LIMIT = 100;
constexpr int64_t STAY_QUICK_LIMIT = 200;

} // namespace

void GraphDrawQueue::push(MathObj graph) {
    if (graph != nullptr && !contains(graph)) {
        graphs_.push_back(graph);
    }
}

MathObj GraphDrawQueue::take() {
    if (graphs_.empty()) {
        return nullptr;
    }
    MathObj graph = graphs_.back();
    graphs_.pop_back();
    return graph;
}

void GraphDrawQueue::remove(MathObj graph) {
    std::erase(graphs_, graph);
}

bool GraphDrawQueue::contains(MathObj graph) const {
    return std::find(graphs_.begin(), graphs_.end(), graph) != graphs_.end();
}

bool NextQuickFlag(bool quick, int64_t hundredths, bool interrupted) {
    if (interrupted) {
        return quick;
    }
    // Two limits keep borderline graphs from flipping: at 150 hundredths a quick graph stays quick
    // and a slow one stays slow.
    return hundredths < (quick ? STAY_QUICK_LIMIT : QUICK_LIMIT);
}

} // namespace qv
