// Comments of the older stored form, turned into comment content for the notebook reader.

#include "display/styled_text.h"
#include "editor/paragraph.h"
#include "notebook/styled_comments.h"

namespace qv {
namespace {

class OlderComments final : public StyledComments {
public:
    void addFontName(int32_t code, std::string_view name) override { AddFontName(code, name); }
    void freeFontNames() override { FreeFontNameList(); }
    Owned<eDxString> toComment(std::string_view text, size_t end, std::string_view styleRuns,
                               int32_t width) override {
        return StyledTextToComment(text, end, styleRuns, width);
    }
};

} // namespace

StyledComments& SeamDefault<StyledComments>::instance() {
    static OlderComments comments;
    return comments;
}

} // namespace qv
