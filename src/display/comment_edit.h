#pragma once

// In-place editing of one comment row at a time.

#include "math/forward.h"

namespace qv {

// The comment row being edited, or null.
extern MathObj _editComment;

// Ends the in-place edit of a comment, if one is going on.
void EndCommentEdit();

} // namespace qv
