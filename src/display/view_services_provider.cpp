// The views' invalidation and highlight as the engine and the document reach them.

#include "display/comment_edit.h"
#include "display/decl_name_size.h"
#include "display/highlight.h"
#include "display/invalidate.h"
#include "math/view_services.h"
#include "notebook/notebook.h"

namespace qv {
namespace {

// Keeps no state of its own: each override hands its call to the display code, so one object can
// serve every caller.
class NotebookViews final : public ViewServices {
public:
    void clearLaidOutUp(MathObj obj) override { ClearLaidOutMarksUp(obj); }
    void invalObj(MathObj obj) override { InvalObjInViews(obj); }
    void redrawObj(MathObj obj) override { RedrawObjInFront(obj); }
    void invalNotebook(Notebook* notebook, NotebookStale stale) override {
        switch (stale) {
        case NotebookStale::DRAWING:
            // Only this case calls a method on the notebook and so needs the null test; the other
            // two pass the pointer on as it is, null included.
            if (notebook != nullptr) {
                notebook->invalViews();
            }
            return;
        case NotebookStale::LAYOUTS:
            InvalAllRowLayouts(notebook);
            return;
        case NotebookStale::EVERYTHING:
            InvalWholeNotebook(notebook);
            return;
        }
    }
    void showSelection(bool on) override { ShowHighlight(on); }
    void forgetCommentRow(MathObj row) override { ForgetCommentRow(row); }
    void measureDeclName(MathObj decl) override { MeasureDeclName(decl, nullptr); }
};

} // namespace

// The object is built on the first call, and later calls return the same one, so callers may keep
// the reference but do not own it.
ViewServices& SeamDefault<ViewServices>::instance() {
    static NotebookViews views;
    return views;
}

} // namespace qv
