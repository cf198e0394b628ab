#pragma once

// A count of the selection's kept facts, for tests: the cost of keeping facts about the
// selected entries through a read is bounded by this count instead of the clock.

#include <cstdint>

namespace qv {

// Table nodes made for facts about selected entries since the program started; a node
// dropped is taken again by the next fact, so a key on one entry makes none.
[[nodiscard]] uint64_t SelectionFactNodesMade() noexcept;

} // namespace qv
