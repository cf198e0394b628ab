#pragma once

// What the engine and the document ask of the views that show them after a change: marks
// cleared up a chain, an object or a whole notebook laid out and drawn again, the selection
// highlight shown or taken away. The views sit in a higher layer, which provides them
// (SeamDefault<ViewServices>). This is the one way below the views to invalidate a notebook.

#include <cstdint>

#include "base/seam.h"
#include "math/forward.h"

namespace qv {

// How much of a notebook a change leaves stale.
enum class NotebookStale : uint8_t {
    // Its views draw again, as the rows are laid out.
    DRAWING,
    // Every row lays out and draws afresh (names were declared and rows rebuilt in place); a
    // graph's picture shows values, which a declaration leaves as they were: it stays.
    LAYOUTS,
    // Every row lays out and draws afresh, pictures included.
    EVERYTHING,
};

class ViewServices {
public:
    ViewServices() = default;
    virtual ~ViewServices() = default;
    ViewServices(const ViewServices&) = delete;
    ViewServices& operator=(const ViewServices&) = delete;
    ViewServices(ViewServices&&) = delete;
    ViewServices& operator=(ViewServices&&) = delete;

    virtual void clearLaidOutUp(MathObj obj) = 0;
    virtual void invalObj(MathObj obj) = 0;
    virtual void redrawObj(MathObj obj) = 0;
    virtual void invalNotebook(Notebook* notebook, NotebookStale stale) = 0;
    virtual void showSelection(bool on) = 0;
    // A comment row is being disposed: it stops being edited and its undo snapshot goes.
    virtual void forgetCommentRow(MathObj row) = 0;
    // A declaration's name was set: its sizes at each level are measured for the views.
    virtual void measureDeclName(MathObj decl) = 0;
};

template <>
struct SeamDefault<ViewServices> {
    static ViewServices& instance();
};

// The view services as every layer calls them.

// Clears the laid-out and drawn marks of obj and of every ancestor and drops the cached
// picture of the first row on the way up.
void ClearLaidOutUp(MathObj obj);
// Marks obj changed: its chain is laid out again and the areas that changed are redrawn.
void InvalObj(MathObj obj);
// InvalObj, then an immediate redraw of obj's row in the front view, when there is one.
void RedrawObj(MathObj obj);
// Marks what `stale` says of the notebook for layout and redrawing (nothing for null).
void InvalNotebook(Notebook* notebook, NotebookStale stale = NotebookStale::EVERYTHING);
// Draws or removes the highlight of the current notebook's selection when the state changes;
// the state follows the request even without a port to draw into.
void ShowSelection(bool on);

} // namespace qv
