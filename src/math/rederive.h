#pragma once

// Re-derivation of conclusions. Out-of-date conclusions wait in their notebook's queue and
// are derived again at idle time, one per idle step, each after the conclusions it depends
// on, by replaying their derivation steps.

#include <cstdint>

#include "math/forward.h"

namespace qv {

struct StepNode;

// Descents through out-of-date contingencies before the walk starts watching for a cycle.
constexpr int MAX_CASCADE_DESCENTS = 100;

// Queues obj in its notebook unless it is there already; logs "QueueReCompute" for a row in
// no notebook.
void QueueReCompute(MathObj obj);
// A conclusion made from a given statement that still holds a placeholder waits for it.
[[nodiscard]] bool WaitsForPlaceholder(MathObj conclusion);
// Takes obj out of its notebook's queue; nothing when it is not there.
void DequeueReCompute(MathObj obj);
// Queues every out-of-date conclusion of the current notebook.
void RunReComputeQueue();
void QueuePendingConclusions(MathObj theory);

// One idle step of the notebook: derives one conclusion again. True when more work may
// follow; false once nothing is queued but conclusions that wait for a placeholder.
bool ReComputeStep(Notebook& notebook);

enum class ReComputeOutcome : uint8_t {
    UP_TO_DATE = 0, // it was removed from the queue
    BLOCKED = 1,    // its derivation waits until a source's placeholder is filled
    DONE = 2        // one conclusion was derived again, or a cycle was marked
};
ReComputeOutcome ReComputeOne(MathObj conclusion);

// Derives one conclusion again from its steps; errors are stored on it, not raised. False
// when it was not out of date.
bool ReplaySteps(MathObj conclusion);
void ReapplyStep(MathObj conclusion, const StepNode& step);
// Stores 66267 on a conclusion of a cycle and takes it out of the queue.
void MarkCircErr(MathObj conclusion);

} // namespace qv
