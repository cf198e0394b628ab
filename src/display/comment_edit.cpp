#include "display/comment_edit.h"

namespace qv {

MathObj _editComment = nullptr;

void EndCommentEdit() {
    _editComment = nullptr;
}

} // namespace qv
