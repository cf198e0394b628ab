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
    // The expression code of a comment read from a notebook file whose tree is built when
    // the comment is first used (CommentFields), with the plain font family of the reading:
    // a large notebook's comments below its first screen cost a few bytes until then.
    std::string waitingCode;
    std::string waitingPlainFont;
};

// A new comment row owning `content` (a display string, normally).
[[nodiscard]] MathObj NewCommentRow(OwnedItem content, char kind,
                                    int32_t background = NO_COMMENT_BACKGROUND);
// A comment row whose tree is built from `code` (expression code read once already, so known
// to be sound) when the row's fields are first asked for.
[[nodiscard]] MathObj NewWaitingCommentRow(std::string code, std::string plainFont, char kind,
                                           int32_t background);
// The row's record, its tree built first when it waits.
[[nodiscard]] CommentRecord& CommentFields(MathObj row);
// Whether the row's tree is still to be built; asking builds nothing.
[[nodiscard]] bool CommentTreeWaiting(MathObj row);
// How many waiting trees have been built since the program started.
[[nodiscard]] uint64_t WaitingCommentTreesBuilt();
// The content below the header; null when there is none.
[[nodiscard]] eExpr* CommentContent(MathObj row);
// The comment's words up to its first line break, as plain text of at most
// MAX_COMMENT_LINE bytes.
constexpr size_t MAX_COMMENT_LINE = 200;
[[nodiscard]] std::string CommentFirstLine(MathObj row);
// A copy of the row with a record and tree of its own.
[[nodiscard]] MathObj DupCommentRow(MathObj row);
// Frees the row's record and tree, then the row (the store's disposal of "Q").
void DisposeCommentRow(MathObj row);

} // namespace qv
