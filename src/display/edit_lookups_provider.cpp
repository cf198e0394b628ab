// What the comment editor reads of the notebook around the edited comment.

#include "display/comment_edit.h"
#include "display/comment_templates.h"
#include "editor/edit_lookups.h"
#include "editor/expr.h"

namespace qv {
namespace {

class CommentLookups final : public EditLookups {
public:
    bool isUndeclaredName(std::string_view text) override { return IsUndeclaredCommentName(text); }
    OwnedItem limitItems(int32_t code) override { return LimitTemplateItems(code); }
    VariableKey variableKey(int32_t code) override { return VariableKeyName(code); }
};

} // namespace

EditLookups& SeamDefault<EditLookups>::instance() {
    static CommentLookups lookups;
    return lookups;
}

} // namespace qv
