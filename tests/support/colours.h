#pragma once

// Plain opaque colours the drawing tests paint and read back.

#include "framework/colour.h"

namespace qv::test {

constexpr oColor BLACK{0, 0, 0, 255};
constexpr oColor WHITE{255, 255, 255, 255};

} // namespace qv::test
