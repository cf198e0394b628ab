#pragma once

// The recursion guard of deep engine work: it measures the stack, so it needs no display.

#include <cstdint>

namespace qv {

// Stack the recursion guard allows below its first caller. The limit keeps the recursion
// depth of the program's original 32-bit build, whose frames were half as large.
constexpr intptr_t STACK_DEPTH_LIMIT = 1'000'000;
// Whether the stack has grown more than STACK_DEPTH_LIMIT bytes below the shallowest point
// from which this was called.
[[nodiscard]] bool xStackTooDeep() noexcept;
// The guard forgets its base, and its next call sets it anew: for work that runs on a stack of
// its own (the recovery copies made after a crash, away from the signal's stack).
void xRestartStackDepth() noexcept;

} // namespace qv
