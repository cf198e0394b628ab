#pragma once

// Pasting the clipboard into the comment being edited.

#include "editor/forward.h"

namespace qv {

// The editor's Paste while a comment is edited: expression code becomes its items, copied
// rows leave the comment and paste as rows, math text is read and converted into items,
// other text is typed as words, a picture becomes a picture item. Rings when nothing could
// be pasted.
void PasteIntoComment();
// Puts the items in place of the editor's first selection, or at the end of the comment
// when nothing is selected; the caret follows them.
void InsertIntoComment(OwnedItem items);

} // namespace qv
