#pragma once

// Integration settings the rest of the engine reads.

namespace qv {

// The front notebook's arbitrary-constants option: indefinite integrals carry a constant of
// integration, so two of them are never taken as equal.
extern bool _arbitraryConstants;

} // namespace qv
