#pragma once

// The comment row being edited in place, as the document sees it: which one it is, ending its
// edit, and laying every comment out again. The comment editing sits in a higher layer, which
// provides it (SeamDefault<CommentEditing>).

#include "base/seam.h"
#include "math/forward.h"

namespace qv {

class CommentEditing {
public:
    CommentEditing() = default;
    virtual ~CommentEditing() = default;
    CommentEditing(const CommentEditing&) = delete;
    CommentEditing& operator=(const CommentEditing&) = delete;
    CommentEditing(CommentEditing&&) = delete;
    CommentEditing& operator=(CommentEditing&&) = delete;

    // The comment row being edited, or null.
    [[nodiscard]] virtual MathObj editedComment() = 0;
    // Ends the editing of a comment, when one is edited.
    virtual void endCommentEdit() = 0;
    // Every comment row of the theory is laid out again from scratch.
    virtual void refreshComments(MathObj theory) = 0;
};

template <>
struct SeamDefault<CommentEditing> {
    static CommentEditing& instance();
};

} // namespace qv
