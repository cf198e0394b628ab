#include "base/stack_depth.h"

namespace qv {
namespace {

// The shallowest stack address the guard has seen; 0 until its first call.
uintptr_t stackBase = 0;

} // namespace

void xRestartStackDepth() noexcept {
    stackBase = 0;
}

bool xStackTooDeep() noexcept {
    // The stack grows downwards. The base is the shallowest point seen, so a first call made
    // deep inside a recursion cannot lend that recursion a whole extra allowance; only the
    // address is kept, never dereferenced.
    uintptr_t& base = stackBase;
    volatile char marker = 0;
    const auto here = reinterpret_cast<uintptr_t>(&marker);
    if (base < here) {
        base = here;
    }
    // NOLINTNEXTLINE(clang-analyzer-core.StackAddressEscape): only the address's value is kept
    return base - here > static_cast<uintptr_t>(STACK_DEPTH_LIMIT);
}

} // namespace qv
