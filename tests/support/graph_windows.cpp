/*
 * Opens notebooks in real windows, lets their queued graphs draw, and turns plot coordinates into
 * pixels whose colours a test can read. The coordinate helpers share the current port and
 * _graphGeom, which must be set for the graph asked about before a point is converted. The colour
 * helpers work on a finished picture only.
 */
#include "support/graph_windows.h"

#include <gtest/gtest.h>

#include "display/draw.h"
#include "display/layout.h"
#include "graph/graph_geometry.h"
#include "graph/graph_style.h"
#include "graph/plot_coords.h"
#include "math/declarations.h"
#include "math/store.h"
#include "notebook/graph_objects.h"
#include "numeric/evaluate.h"
#include "support/window_fixture.h"
#include "x11/pixmap.h"

namespace qv::test {

FileView* NewNotebookDeclaring(std::initializer_list<const char*> names) {
    // The zone holds edges, not sizes: 900 - 10 gives 890 across, 800 - 10 gives 790 down.
    const oZone bounds{10, 10, 900, 800, 0, 0};
    FileView* view = NewFileNotebook(nullptr, &bounds, true);
    if (view == nullptr) {
        return nullptr;
    }
    view->notebook->makeCurrent();
    for (const char* name : names) {
        DeclareVar(name, CLASS_VARIABLE, view->notebook->root);
    }
    return view;
}

void DrawQueued(Notebook& notebook) {
    Settle();
    // At most 50 turns, so a graph that stays queued ends the loop instead of hanging the test.
    for (int32_t turn = 0; turn < 50 && !notebook.graphDrawQueue.empty(); ++turn) {
        (void)notebook.idle();
        Settle();
    }
}

double RangeEnd(MathObj graph, int32_t axis, int32_t end) {
    return CalcReal(GetSubObj(GetSubObj(graph, GraphSettingsIndex(graph) + axis), end));
}

oPoint ViewPixelOf(NotebookView& view, MathObj graph, double x, double y) {
    SetCurPort(&view);
    GetObjBox(graph);
    SetGraphScales(graph);
    PlotPoint p;
    StorePlotPoint(x, y, 0, p);
    int32_t px = 0;
    int32_t py = 0;
    EXPECT_TRUE(PlotPointToPixel(p, px, py, -1));
    return oPoint{px, py};
}

std::array<int32_t, 2> PicturePixel(NotebookView& view, MathObj graph, double x, double y) {
    const oPoint p = ViewPixelOf(view, graph, x, y);
    // The frame is read after ViewPixelOf has prepared this graph: view x 130 with the frame's
    // left at 100 gives 30.
    return {p.x - _graphGeom.frame.left, p.y - _graphGeom.frame.top};
}

bool ColourNear(oPixMap& picture, const std::array<int32_t, 2>& at, int32_t reach,
                const std::function<bool(const oColor&)>& wanted) {
    // Looks at a square of 2 * reach + 1 pixels a side, so reach 1 covers 9.
    for (int32_t dy = -reach; dy <= reach; ++dy) {
        for (int32_t dx = -reach; dx <= reach; ++dx) {
            if (wanted(picture.colourAt(at[0] + dx, at[1] + dy))) {
                return true;
            }
        }
    }
    return false;
}

bool IsGraphErrorRed(const oColor& c) {
    return c.red == GRAPH_ERROR_COLOUR.red && c.green == 0 && c.blue == 0;
}

int32_t ErrorPixels(oPixMap& picture) {
    int32_t count = 0;
    const oZone b = picture.bounds;
    for (int32_t y = 0; y < b.height(); y += 2) {
        for (int32_t x = 0; x < b.width(); x += 2) {
            const oColor c = picture.colourAt(x, y);
            count += IsGraphErrorRed(c) ? 1 : 0;
        }
    }
    return count;
}

} // namespace qv::test
