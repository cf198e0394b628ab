// The views' part of the document's work: layout, the notebook's fonts, page records, edited
// comment, caret and pictures.

#include "display/comment_edit.h"
#include "display/comment_rows.h"
#include "display/highlight.h"
#include "display/indent_slide.h"
#include "display/notebook_fonts.h"
#include "display/notebook_view.h"
#include "display/page_breaks.h"
#include "display/pix_hash.h"
#include "display/settings_apply.h"
#include "math/store.h"
#include "notebook/document_views.h"
#include "notebook/notebook.h"

namespace qv {
namespace {

class ShownDocument final : public DocumentViews {
public:
    void layoutAndReveal(NotebookView& view, Notebook& notebook, MathObj obj, int32_t position,
                         const std::array<int32_t, 4>* rect) override {
        view.layoutAndReveal(notebook, obj, position, rect);
    }
    void forgetNotebook(Notebook& notebook) override {
        ForgetNotebookFonts(&notebook.settings);
        // The page records name rows of the notebook they were computed for.
        _pageBreaks = PageBreakState{};
        if (_editComment != nullptr && NotebookOf(_editComment) == &notebook) {
            _editComment = nullptr;
        }
    }
    void markPageBreaksStale() override { _pageBreaks.stale = true; }
    MathObj editedComment() override { return _editComment; }
    void endCommentEdit() override { EndCommentEdit(); }
    void clearCaretSave() override { ClearCaretSave(); }
    void flushPictures() override { PixHashFlush(); }
    void invalidate(NotebookView& view) override { view.invalidate(nullptr); }
    void forgetPicture(MathObj row) override { PixHashForget(row); }
    void refreshComments(MathObj theory) override { RefreshCommentsIn(theory); }
    void indentSlide(MathObj obj, int32_t direction) override { IndentSlide(obj, direction); }
    void applySettings() override { ApplyNotebookSettings(); }
};

} // namespace

DocumentViews& SeamDefault<DocumentViews>::instance() {
    static ShownDocument views;
    return views;
}

} // namespace qv
