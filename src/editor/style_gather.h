#pragma once

// Which style a selection has: the style the palette's style cell shows and the style dialog
// starts from, gathered from every text element a record covers.

#include "editor/text_style.h"

namespace qv {

struct eSelection;

// The merged style of every selection record over its position; the size SIZE_NO_STYLE
// when there is none.
extern TextStyle _currentStyle;
// The current style when it was last shown.
extern TextStyle _lastShownStyle;
// The size of a current style that describes nothing: no record was gathered.
constexpr int32_t SIZE_NO_STYLE = -1;

// The style of what `record` covers merged into `s` (replacing it when `first`), the text
// before the record included. With `compareNamed`, a style that matches a named stored style
// is kept as its change from that style. The insertion style is laid over the result.
void tsGatherStyle(const eSelection& record, TextStyle& s, bool first, bool compareNamed);
// Gathers every record of the edit context, each over the style of its position.
void tsComputeCurrentStyle();
// With `test`: true when the current style is the one last shown. Otherwise, and whenever
// they differ, the current style becomes the one last shown and the answer is false.
bool tsStyleChanged(bool test);

} // namespace qv
