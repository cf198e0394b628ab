#pragma once

// Makes the pages the heap grows by resident in one call instead of one page fault each.
// On the virtual machines the program runs on, a first touch of a fresh page costs about ten
// times its share of one call that makes a whole growth resident, and reading a large
// notebook touches thousands of fresh pages. The heap grows by the allocator's top pad
// (128 KB) at a time, so at most that much more is resident than without.

#include <cstdint>

namespace qv {

// The pages to make resident after the heap's end moved from `populatedEnd` to `end`: from
// the page holding the old end to the new end; none on the first call (0, the heap made
// before it is already in use) or when the heap did not grow.
struct PrefaultRange {
    uintptr_t from = 0;
    uintptr_t to = 0;
};
[[nodiscard]] PrefaultRange HeapGrowthToPrefault(uintptr_t populatedEnd, uintptr_t end,
                                                 uintptr_t pageSize) noexcept;

// Makes [from, to) resident and writable; false where the system cannot, with errno EINVAL
// when it does not know the request (an older kernel). Pages left out fault in one at a time
// as before.
bool PrefaultPages(uintptr_t from, uintptr_t to) noexcept;

// Called after each allocation: when the heap's end moved up since the last call, makes the
// new part resident. Cheap when it did not (no system call).
void xPrefaultHeapGrowth() noexcept;

} // namespace qv
