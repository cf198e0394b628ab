#pragma once

// Commands on comment rows: styles, fonts and colours of the selected comments, new comments,
// and the keys and commands of the comment being edited.

#include <cstdint>

#include "math/forward.h"

namespace qv {

// Applies a comment style, font or colour command to the comment rows of the selection.
void StyleSelectedComments(int32_t code);
// A new empty comment row at obj's row (null: at the end of the notebook); null when no
// comment can be made.
MathObj InsertComment(MathObj obj, bool recordUndo, int32_t kind);
// A command for the comment being edited.
void CommentCommand(int32_t code);

} // namespace qv
