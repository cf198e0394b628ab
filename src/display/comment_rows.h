#pragma once

// The editor tree of a comment row drawn into the notebook: laid out by SizeCommentRow
// (size_routines.h), drawn here inside the row's box.

#include <array>
#include <cstdint>
#include <string_view>

#include "editor/forward.h"
#include "framework/zone.h"
#include "math/forward.h"

namespace qv {

// Fills the content area with the comment's background, when it has one, and draws the
// tree at its place in the row's box.
void DrawCommentContent(MathObj row, const oZone& box);

// A text word holds at most this many characters; the next one starts a new word.
constexpr size_t TEXT_WORD_MAX = 17;

// Appends `text` to the paragraph as items: a space item for each blank, words of at most
// TEXT_WORD_MAX characters for the rest, multibyte words of two-byte characters when the
// text is multibyte. Answers the grown paragraph.
eDxString* TextToItems(eDxString* paragraph, std::string_view text, const TextStyle& style,
                       uint8_t colour);
// A comment row of one paragraph holding `text`; width 0 takes the notebook's comment width.
[[nodiscard]] MathObj NewTextComment(std::string_view text, int32_t width, char kind);

// Registers every font of a laid-out comment with the PostScript font download (printing).
void CollectCommentFonts(MathObj row);

// Lays the comment out again from scratch on its next sizing: the whole tree, the row and
// its ancestors.
void RefreshComment(MathObj row);
// The drawing options comments are laid out, drawn and hit-tested with: rulers while the
// notebook shows them, no structure marks.
[[nodiscard]] std::array<uint8_t, 4> CommentDrawingOptions();
// RefreshComment for every comment row of a theory, those of nested theories and of graphs
// (their details) included.
void RefreshCommentsIn(MathObj theory);

} // namespace qv
