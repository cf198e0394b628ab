#pragma once

// A count of the store's walks, for tests: the cost of work that asks where objects lie is
// bounded by this count instead of the clock.

#include <cstdint>

namespace qv {

// Objects the store's walks have visited since the program started: each object a tree walk
// (WalkObjTree, ForEachObj) visits and each link Encloses, LiesInTree and RowOf follow.
[[nodiscard]] uint64_t ObjWalkSteps() noexcept;

} // namespace qv
