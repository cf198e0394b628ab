#pragma once

// Commands on comment rows: styles, fonts and colours of the selected comments, new comments,
// and the keys and commands of the comment being edited.

#include <cstdint>

#include "math/forward.h"

namespace qv {

// Applies a comment style, font or colour command to the comment rows of the selection.
void StyleSelectedComments(int32_t code);
// A new comment row holding one blank at obj's row (null: after the first selected row, or
// at the end of the notebook), edited with the blank selected; null when no comment can be
// made.
MathObj InsertComment(MathObj obj, bool recordUndo, int32_t kind);
// A 16-bit character typed through the input method: it goes into the edited comment or,
// when none is edited, into a new empty comment after the first selected row.
void CommentTextInput(uint16_t character);
// A command for the comment being edited.
void CommentCommand(int32_t code);
// The new-comment command inside a comment: the text is split at the caret.
void SplitEditComment();
// A Backspace at the very start of the edited comment; false when the editor's own
// Backspace should run.
bool JoinPreviousComment();

} // namespace qv
