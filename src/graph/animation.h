#pragma once

// Graph animation, as far as other subsystems drive it.

namespace qv {

// Ends the running graph animation, if there is one; does nothing otherwise.
void StopAnimation();

} // namespace qv
