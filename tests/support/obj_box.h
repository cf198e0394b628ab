#pragma once

// Where a laid-out object stands in its view, for tests that press on it or check its drawing.

#include "framework/zone.h"
#include "math/forward.h"

namespace qv::test {

// The object's box in the view's coordinates, from its layout.
[[nodiscard]] oZone AbsBox(MathObj obj);
// The middle of a box.
[[nodiscard]] oPoint Centre(const oZone& z);

} // namespace qv::test
