// The views' invalidation and highlight as the engine and the document reach them.

#include "display/comment_edit.h"
#include "display/highlight.h"
#include "display/invalidate.h"
#include "math/view_services.h"

namespace qv {
namespace {

class NotebookViews final : public ViewServices {
public:
    void clearLaidOutUp(MathObj obj) override { ClearLaidOutMarksUp(obj); }
    void invalObj(MathObj obj) override { InvalObjInViews(obj); }
    void redrawObj(MathObj obj) override { RedrawObjInFront(obj); }
    void invalNotebook(Notebook* notebook) override { InvalWholeNotebook(notebook); }
    void invalNotebookLayouts(Notebook* notebook) override { InvalAllRowLayouts(notebook); }
    void showSelection(bool on) override { ShowHighlight(on); }
    void forgetCommentRow(MathObj row) override { ForgetCommentRow(row); }
};

} // namespace

ViewServices& SeamDefault<ViewServices>::instance() {
    static NotebookViews views;
    return views;
}

} // namespace qv
