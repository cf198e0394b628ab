#pragma once

// How many rule rows have been made (copies aside, whose originals were made first). The
// simplifier looks for rules at every node it simplifies; while none was ever made there is
// nothing to look through. Counted where every object is made, in the store.

#include <cstdint>

namespace qv {

[[nodiscard]] uint64_t RuleRowsMade() noexcept;

} // namespace qv
