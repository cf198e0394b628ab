#pragma once

// Pasting the clipboard into the notebook outside a comment: copied rows come back as rows,
// math text is typed into the selection, anything else becomes a new comment row.

#include <string>
#include <string_view>

namespace qv {

// The notebook's Paste command. One Undo takes away everything it added; with nothing
// usable on the clipboard the bell rings.
void PasteClipboard();

// Reads text into the current selection as a file's body is read, each step going into the
// one undo record of the command.
void ReadPastedText(const std::string& text);

// Whether text starts as copied rows do: "~" and a row record letter.
[[nodiscard]] bool IsRowText(std::string_view text);

} // namespace qv
