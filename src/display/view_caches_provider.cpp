// What the views keep of a notebook and its rows, dropped when the document says so.

#include "display/comment_edit.h"
#include "display/highlight.h"
#include "display/notebook_fonts.h"
#include "display/page_breaks.h"
#include "display/pix_hash.h"
#include "math/store.h"
#include "notebook/notebook.h"
#include "notebook/view_caches.h"

namespace qv {
namespace {

class ShownCaches final : public ViewCaches {
public:
    void forgetNotebook(Notebook& notebook) override {
        ForgetNotebookFonts(&notebook.settings);
        // The page records name rows of the notebook they were computed for.
        _pageBreaks = PageBreakState{};
        if (_editComment != nullptr && NotebookOf(_editComment) == &notebook) {
            _editComment = nullptr;
        }
    }
    void flushPictures() override { PixHashFlush(); }
    void forgetPicture(MathObj row) override { PixHashForget(row); }
    void clearCaretSave() override { ClearCaretSave(); }
};

} // namespace

ViewCaches& SeamDefault<ViewCaches>::instance() {
    static ShownCaches caches;
    return caches;
}

} // namespace qv
