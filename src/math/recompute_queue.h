#pragma once

// The conclusions each open notebook derives again at idle time, and whether a notebook
// derives a changed conclusion again at once. The queue belongs to the document, which
// provides it (SeamDefault<ReComputeQueue>); the engine reaches it only through these
// operations.

#include <span>

#include "base/seam.h"
#include "math/forward.h"

namespace qv {

class ReComputeQueue {
public:
    ReComputeQueue() = default;
    virtual ~ReComputeQueue() = default;
    ReComputeQueue(const ReComputeQueue&) = delete;
    ReComputeQueue& operator=(const ReComputeQueue&) = delete;
    ReComputeQueue(ReComputeQueue&&) = delete;
    ReComputeQueue& operator=(ReComputeQueue&&) = delete;

    // Puts obj at the head of the notebook's queue, unless it waits there already.
    virtual void add(Notebook& notebook, MathObj obj) = 0;
    // Takes obj out of the queue of every open notebook: a row taken out of its notebook no
    // longer finds it. False when obj waited in none.
    virtual bool remove(MathObj obj) = 0;
    // The first entry of the notebook's queue, from its head, that is not one of `passedOver`;
    // null when there is none.
    [[nodiscard]] virtual MathObj next(Notebook& notebook, std::span<const MathObj> passedOver) = 0;
    [[nodiscard]] virtual bool empty(Notebook& notebook) = 0;
    // Whether the notebook computes changed conclusions again, and at once.
    [[nodiscard]] virtual bool reComputesAtOnce(Notebook& notebook) = 0;
};

template <>
struct SeamDefault<ReComputeQueue> {
    static ReComputeQueue& instance();
};

} // namespace qv
