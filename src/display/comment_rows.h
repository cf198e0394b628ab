#pragma once

// The editor tree of a comment row drawn into the notebook: laid out by SizeCommentRow
// (size_routines.h), drawn here inside the row's box.

#include "framework/zone.h"
#include "math/forward.h"

namespace qv {

// Fills the content area with the comment's background, when it has one, and draws the
// tree at its place in the row's box.
void DrawCommentContent(MathObj row, const oZone& box);

} // namespace qv
