#include "support/peak_memory.h"

#include <atomic>
#include <cstdint>

#if defined(__SANITIZE_ADDRESS__)
// The address sanitizer's allocator interface; its header is not installed with every
// compiler.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*mallocHook)(const volatile void*,
                                                                            size_t),
                                                         void (*freeHook)(const volatile void*));
extern "C" size_t __sanitizer_get_allocated_size(const volatile void* block);
#endif

namespace qv::test {
namespace {

std::atomic<bool> watching{false};
std::atomic<int64_t> live{0};
std::atomic<int64_t> peak{0};
std::atomic<int64_t> allocations{0};

#if defined(__SANITIZE_ADDRESS__)
void noteAllocation(const volatile void* /*block*/, size_t size) {
    if (!watching.load()) {
        return;
    }
    allocations.fetch_add(1);
    const int64_t now = live.fetch_add(static_cast<int64_t>(size)) + static_cast<int64_t>(size);
    int64_t seen = peak.load();
    while (now > seen && !peak.compare_exchange_weak(seen, now)) {
    }
}

void noteFree(const volatile void* block) {
    if (!watching.load() || block == nullptr) {
        return;
    }
    // A block made before the watch lowers the count too, so work that frees old memory
    // first can show a peak lower by at most that much.
    live.fetch_sub(static_cast<int64_t>(__sanitizer_get_allocated_size(block)));
}

bool installHooks() {
    return __sanitizer_install_malloc_and_free_hooks(noteAllocation, noteFree) != 0;
}
#endif

} // namespace

bool CanWatchPeakMemory() {
#if defined(__SANITIZE_ADDRESS__)
    static const bool installed = installHooks();
    return installed;
#else
    return false;
#endif
}

size_t PeakMemoryOf(const std::function<void()>& work) {
    if (!CanWatchPeakMemory()) {
        work();
        return 0;
    }
    live = 0;
    peak = 0;
    watching = true;
    try {
        work();
    } catch (...) {
        watching = false;
        throw;
    }
    watching = false;
    return static_cast<size_t>(peak.load());
}

int64_t AllocationsOf(const std::function<void()>& work) {
    if (!CanWatchPeakMemory()) {
        work();
        return -1;
    }
    allocations = 0;
    watching = true;
    try {
        work();
    } catch (...) {
        watching = false;
        throw;
    }
    watching = false;
    return allocations.load();
}

} // namespace qv::test
