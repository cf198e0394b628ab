#pragma once

// The data of comment rows: a row "Q" with no children whose payload is one pointer to its
// record, which owns the editor tree of the comment's rich text.

#include <cstddef>
#include <cstdint>
#include <string>

#include "editor/forward.h"
#include "framework/owned.h"
#include "math/forward.h"

namespace qv {

// The background of a comment without one.
constexpr int32_t NO_COMMENT_BACKGROUND = -1;
// The kind of every comment the program makes; other kinds come only from files.
constexpr char ORDINARY_COMMENT = 'c';

struct CommentRecord {
    // A header over the content, with the row as its header object.
    OwnedItem root;
    char kind = ORDINARY_COMMENT;
    // A 24-bit pixel value, NO_COMMENT_BACKGROUND for none.
    int32_t background = NO_COMMENT_BACKGROUND;
};

// A new comment row owning `content` (a display string, normally).
[[nodiscard]] MathObj NewCommentRow(OwnedItem content, char kind,
                                    int32_t background = NO_COMMENT_BACKGROUND);
[[nodiscard]] CommentRecord& CommentFields(MathObj row);
// The content below the header; null when there is none.
[[nodiscard]] eExpr* CommentContent(MathObj row);
// The comment's words up to its first line break, as plain text of at most
// MAX_COMMENT_LINE bytes.
constexpr size_t MAX_COMMENT_LINE = 200;
[[nodiscard]] std::string CommentFirstLine(MathObj row);
// The per-type copy and disposal of "Q".
[[nodiscard]] MathObj DupCommentRow(MathObj row);
void DisposeCommentRow(MathObj row);

} // namespace qv
