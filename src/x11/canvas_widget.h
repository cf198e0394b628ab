#pragma once

// The white drawing area a window draws its content in.

struct _WidgetRec; // NOLINT(bugprone-reserved-identifier): an X type

namespace qv {

// Makes the managed "canvas" drawing area under `parent`, white. On a direct-colour display
// its text, highlight and shadow colours are worked out here by the toolkit's own colour
// calculation: left to the toolkit, each would cost a round trip to the server before the
// window shows. Null when the toolkit fails.
[[nodiscard]] _WidgetRec* xCreateCanvas(_WidgetRec* parent);

// The colours the toolkit gives a white background: foreground, top and bottom shadow, as
// pixels of the present direct-colour visual. False, nothing set, on another visual.
[[nodiscard]] bool xWhiteCanvasColours(unsigned long& foreground, unsigned long& topShadow,
                                       unsigned long& bottomShadow);

} // namespace qv
