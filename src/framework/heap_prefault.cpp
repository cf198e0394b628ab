#include "framework/heap_prefault.h"

#include <atomic>
#include <cerrno>
#include <sys/mman.h>
#include <unistd.h>

namespace qv {
namespace {

// The heap's end when its growth was last made resident; 0 before the first call.
std::atomic<uintptr_t> _populatedEnd{0};
// Cleared for good when the system does not know the request (an older kernel).
std::atomic<bool> _prefaultWorks{true};

uintptr_t PageSize() noexcept {
    static const auto size = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    return size;
}

} // namespace

PrefaultRange HeapGrowthToPrefault(uintptr_t populatedEnd, uintptr_t end,
                                   uintptr_t pageSize) noexcept {
    if (populatedEnd == 0 || end <= populatedEnd || pageSize == 0) {
        return {};
    }
    return {populatedEnd & ~(pageSize - 1), end};
}

bool PrefaultPages(uintptr_t from, uintptr_t to) noexcept {
#ifdef MADV_POPULATE_WRITE
    if (to <= from) {
        return true;
    }
    return madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE) == 0;
#else
    (void)from;
    (void)to;
    errno = EINVAL;
    return false;
#endif
}

void xPrefaultHeapGrowth() noexcept {
    if (!_prefaultWorks.load(std::memory_order_relaxed)) {
        return;
    }
    // With no increment this reads the end the allocator last set: no system call.
    const auto end = reinterpret_cast<uintptr_t>(sbrk(0));
    if (_populatedEnd.load(std::memory_order_relaxed) == end) {
        return;
    }
    const uintptr_t populatedEnd = _populatedEnd.exchange(end, std::memory_order_relaxed);
    const PrefaultRange range = HeapGrowthToPrefault(populatedEnd, end, PageSize());
    // Any other failure (memory short, a signal) leaves only these pages to fault in.
    if (range.to > range.from && !PrefaultPages(range.from, range.to) && errno == EINVAL) {
        _prefaultWorks.store(false, std::memory_order_relaxed);
    }
}

} // namespace qv
