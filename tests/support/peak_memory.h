#pragma once

// The peak of the heap a piece of work holds, counted through the address sanitizer's
// allocation hooks: every block made and freed while watching moves a live count, and the
// highest it reached is the peak. Memory held before the watch began is not counted.

#include <cstddef>
#include <cstdint>
#include <functional>

namespace qv::test {

// Whether peaks can be counted in this build (the address sanitizer is on).
[[nodiscard]] bool CanWatchPeakMemory();

// The highest number of heap bytes `work` held at once beyond what it started with.
[[nodiscard]] size_t PeakMemoryOf(const std::function<void()>& work);

// The number of heap blocks `work` made (-1 when they cannot be counted in this build).
[[nodiscard]] int64_t AllocationsOf(const std::function<void()>& work);

} // namespace qv::test
