#pragma once

// Rich comment contents for drawing tests: paragraphs holding every template family,
// display matrices with rules, tab stops, styled words and, with a display, a picture.

#include <cstdint>

#include "editor/forward.h"
#include "framework/owned.h"

namespace qv::test {

// One paragraph per call, `which` 0..RICH_COMMENT_KINDS-1 choosing its content.
constexpr int32_t RICH_COMMENT_KINDS = 5;
[[nodiscard]] Owned<eDxString> RichParagraph(int32_t which, int32_t resolution);
// Three lines: a fraction, a root, a 2x2 matrix and a script (the benchmark's comment).
[[nodiscard]] Owned<eDxString> ThreeLineFormulaComment();

} // namespace qv::test
