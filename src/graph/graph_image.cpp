/*
 * Makes a graph's picture off screen, copies it into the views that show the graph and caches it.
 * The work is spread over idle turns: QueueGraph puts a graph on its notebook's queue, and
 * IdleDrawGraphs takes one off and gives it to ImageOneGraph. DeDrawGraph goes the other way and
 * drops the picture once it no longer fits the graph. Drawing finds its place through shared
 * globals, among them the current port, the absolute box and _graphGeom, so these must be set for
 * the port in use before anything is drawn.
 */
#include "graph/graph_image.h"

#include <algorithm>
#include <memory>

#include "base/assert_log.h"
#include "base/error_stack.h"
#include "display/disp_metrics.h"
#include "display/draw.h"
#include "display/highlight.h"
#include "display/layout.h"
#include "display/notebook_fonts.h"
#include "display/notebook_view.h"
#include "display/pix_hash.h"
#include "display/selection_hilite.h"
#include "framework/graph_port.h"
#include "framework/pixel_format.h"
#include "graph/animation.h"
#include "graph/graph_draw.h"
#include "graph/graph_geometry.h"
#include "graph/notebook_switch.h"
#include "graph/rotation.h"
#include "graph/views_showing.h"
#include "math/store.h"
#include "math/theory.h"
#include "math/type_chars.h"
#include "math/types.h"
#include "notebook/graph_objects.h"
#include "notebook/notebook.h"
#include "notebook/open_timing.h"
#include "x11/pixmap.h"

namespace qv {
namespace {

MathObj RootOf(MathObj obj) {
    MathObj at = obj;
    while (at != nullptr && ParentOf(at) != nullptr) {
        at = ParentOf(at);
    }
    return at;
}

bool HoldsDeclarations(MathObj obj) {
    return obj != nullptr && (IsTheoryObj(obj) || IsGraphObj(obj));
}

// Depth first, a graph before its own children; graphs are searched too, so one nested in another
// is also visited.
template <class Visit>
void ForEachGraph(MathObj parent, const Visit& visit) {
    if (parent == nullptr) {
        return;
    }
    for (int32_t i = FirstProp(parent); i < SubObjCount(parent); ++i) {
        MathObj child = GetSubObj(parent, i);
        if (child == nullptr) {
            continue;
        }
        if (IsGraphObj(child)) {
            visit(child);
        }
        if (HoldsDeclarations(child)) {
            ForEachGraph(child, visit);
        }
    }
}

// Whether graph still stands in the notebook: found by address, never read before.
bool IsLiveGraphOf(const Notebook& notebook, MathObj graph) {
    bool found = false;
    ForEachGraph(notebook.root, [&](MathObj g) { found = found || g == graph; });
    return found;
}

void SetBox(const std::array<int32_t, M_ABS_SECOND - M_ABS_LEFT + 1>& box) {
    std::copy(box.begin(), box.end(), _dispMetrics.begin() + M_ABS_LEFT);
}

} // namespace

// HiliteSelection toggles, so the destructor makes the same call to bring the highlight back. With
// no highlight shown, calling it here would turn one on.
HiliteHidden::HiliteHidden(bool hide)
    : hidden_(hide && _hiliteShown) {
    if (hidden_) {
        HiliteSelection();
    }
}

HiliteHidden::~HiliteHidden() {
    if (hidden_) {
        HiliteSelection();
    }
}

// Climbs to the topmost parent and compares it with each open notebook's root. The null test keeps
// a null obj from matching a notebook that has no root.
Notebook* NotebookOfObj(MathObj obj) {
    MathObj root = RootOf(obj);
    for (Notebook* n = _notebookList; n != nullptr; n = n->next) {
        if (n->root == root && root != nullptr) {
            return n;
        }
    }
    return nullptr;
}

// IdleDrawGraphs takes from the back, so the graph queued last is drawn first.
void QueueGraph(Notebook& notebook, MathObj graph) {
    auto& queue = notebook.graphDrawQueue;
    if (std::find(queue.begin(), queue.end(), graph) == queue.end()) {
        queue.push_back(graph);
    }
}

void ImageOneGraph(MathObj graph) {
    Notebook* notebook = NotebookOfObj(graph);
    if (notebook == nullptr) {
        QV_CHECK(false, "ImageOneGraph");
        return;
    }
    const NotebookSwitch keep(*notebook);
    ForEachViewShowing(*notebook, graph, GraphBoxMissing::SKIP, [&](NotebookView* view) {
        // The box as it stands for this view. It is written back after each change of port, so
        // that SetGraphGeometry measures the same place again.
        std::array<int32_t, M_ABS_SECOND - M_ABS_LEFT + 1> box{};
        std::copy_n(_dispMetrics.begin() + M_ABS_LEFT, box.size(), box.begin());
        SetGraphGeometry(graph);
        const oZone frame = _graphGeom.frame;
        const bool front = view == _notebookPort && CurrentNotebook() == notebook;
        try {
            ErrorFrame errorFrame;
            std::unique_ptr<oPixMap> picture =
                xNewPixMap(frame, view->resolution, OCC_DISPLAY | OCC_COLOR);
            // Thrown so that a missing picture takes the same way out as a failed drawing.
            if (picture == nullptr) {
                xThrowError(oOutOfMemoryError);
            }
            picture->setColors(&view->foreColor, &view->backColor);
            SetCurPort(picture.get());
            SetBox(box);
            _updateBox = frame;
            picture->eraseZone(frame);
            SetGraphGeometry(graph);
            DrawGraphContents(graph);
            DrawGraphFrameControls(graph);
            SetCurPort(view);
            {
                const HiliteHidden hidden(front);
                view->restorePix(frame.left, frame.top, *picture);
            }
            view->clipToZone(nullptr);
            // Reached when nothing above threw, so a half-drawn picture is not cached. The cache
            // owns the picture from here on.
            PixHashPut(graph, std::move(picture));
        } catch (const QvError&) {
            // The picture could not be made or copied: the graph is drawn straight into
            // the view, error and all, and nothing is cached.
            SetCurPort(view);
            SetBox(box);
            SetGraphGeometry(graph);
            _updateBox = _graphGeom.frame;
            const HiliteHidden hidden(front);
            // Without a picture to bound it, the drawing has to be clipped to the frame.
            view->clipToZone(&_graphGeom.frame);
            DrawGraphContents(graph);
            DrawGraphFrameControls(graph);
            view->clipToZone(nullptr);
        }
    });
}

void DeDrawGraph(MathObj graph, int32_t mode) {
    Notebook* notebook = NotebookOfObj(graph);
    if (notebook == nullptr) {
        QV_CHECK(false, "DeDrawGraph");
        return;
    }
    GraphFields* f = GraphFieldsOf(graph);
    {
        const NotebookSwitch keep(*notebook);
        ForEachViewShowing(*notebook, graph, GraphBoxMissing::SKIP, [&](NotebookView* view) {
            SetGraphGeometry(graph);
            if (notebook->settings.graphRedrawOff == 0 || mode == 1) {
                const oZone frame = _graphGeom.frame;
                view->invalidate(&frame);
            } else {
                const HiliteHidden hidden(view == _notebookPort && CurrentNotebook() == notebook);
                DrawGraphPlaceholder(graph);
            }
        });
    }
    PixHashForget(graph);
    // Frames recorded before the change show what the graph no longer is.
    ReleaseAnimation(graph);
    if (f != nullptr) {
        // Mode 0 clears the request, so a caller that still wants the graph drawn must set the
        // flag after this call, as ResizeGraph does.
        f->flags = static_cast<uint8_t>(mode == 1 ? f->flags | GRAPH_DRAW_REQUESTED
                                                  : f->flags & ~GRAPH_DRAW_REQUESTED);
    }
}

void RedrawGraphTree(MathObj parent) {
    ForEachGraph(parent, [](MathObj graph) {
        if (PixHashGet(graph) == nullptr) {
            DeDrawGraph(graph, 1);
        }
    });
}

void StopGraphTree(MathObj parent) {
    ForEachGraph(parent, [](MathObj graph) { PixHashForget(graph); });
}

void RedrawAllGraphs() {
    if (CurrentNotebook() != nullptr) {
        RedrawGraphTree(CurrentNotebook()->root);
    }
}

// The pictures go first, so that the repainting finds none of them.
void StopGraphs(Notebook& notebook) {
    StopGraphTree(notebook.root);
    notebook.invalViews();
}

// Waiting graphs come before the animation, and the animation before a spinning graph, so one turn
// does one kind of work.
bool IdleDrawGraphs(Notebook& notebook) {
    auto& queue = notebook.graphDrawQueue;
    if (queue.empty()) {
        if (AnimationTick(notebook)) {
            return true;
        }
        MathObj spinning = SpinningGraph();
        if (spinning == nullptr) {
            return false;
        }
        if (!IsLiveGraphOf(notebook, spinning)) {
            // Only the spinning graph's own notebook turns it.
            return false;
        }
        const NotebookSwitch keep(notebook);
        return SpinGraphStep();
    }
    // Taken off before drawing: if the graph is queued again meanwhile, QueueGraph must not find
    // the old entry and drop the request.
    const MathObj graph = queue.back();
    queue.pop_back();
    // A graph disposed of while it waited is no longer in this notebook.
    if (IsLiveGraphOf(notebook, graph)) {
        ImageOneGraph(graph);
        NoteGraphDrawn();
    }
    return true;
}

} // namespace qv
