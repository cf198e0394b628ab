#pragma once

// The Reduce Root command: the factors inside a root are found and taken out of it where
// they can be, and the result is simplified.

namespace qv {

void ReduceRoot();

} // namespace qv
