#pragma once

// In-place editing of one comment row at a time.

#include <string_view>

#include "math/forward.h"

namespace qv {

// The comment row being edited, or null.
extern MathObj _editComment;
// The theory holding the comment being edited or laid out: its words look up their
// declarations from there.
extern MathObj _editCommentParent;

// Ends the in-place edit of a comment, if one is going on.
void EndCommentEdit();

// True for a comment word that names no declared variable: any word that is not a single
// letter, and a single letter with no declaration visible from _editCommentParent.
[[nodiscard]] bool IsUndeclaredCommentName(std::string_view text);

} // namespace qv
