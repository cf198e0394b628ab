#include "display/comment_edit.h"

#include "math/declarations.h"
#include "math/numbers.h"

namespace qv {

MathObj _editComment = nullptr;
MathObj _editCommentParent = nullptr;

void EndCommentEdit() {
    _editComment = nullptr;
}

bool IsUndeclaredCommentName(std::string_view text) {
    if (!IsSingleLetterName(text)) {
        return true;
    }
    return FindDecl(_editCommentParent, text) == nullptr;
}

} // namespace qv
