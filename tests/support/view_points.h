#pragma once

// Where a point of a notebook view lies on the screen, for tests that press and click with
// xdotool in real notebook windows.

#include "display/file_view.h"
#include "framework/forward.h"
#include "framework/zone.h"

namespace qv::test {

// The window a file view lies in.
[[nodiscard]] oWindow* WindowOf(FileView* view);
// A point of the notebook (the view's coordinates) on the screen.
[[nodiscard]] oPoint OnScreen(FileView* view, oPoint p);

} // namespace qv::test
