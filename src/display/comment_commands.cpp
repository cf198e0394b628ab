#include "display/comment_commands.h"

#include "app/process_services.h"

namespace qv {

// TODO(comments): comment editing is built with the comment rows' text. Until then these
// commands change nothing and ring the bell.

void StyleSelectedComments(int32_t /*code*/) {
    xBeep();
}

MathObj InsertComment(MathObj /*obj*/, bool /*recordUndo*/, int32_t /*kind*/) {
    xBeep();
    return nullptr;
}

void CommentCommand(int32_t /*code*/) {
    xBeep();
}

} // namespace qv
