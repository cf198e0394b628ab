#pragma once

// The notice that a command is not available in this version.

namespace qv {

// Shows the information alert with message 66366.
void FeatureNotAvailable();

} // namespace qv
