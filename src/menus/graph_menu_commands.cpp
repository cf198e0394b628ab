// The Graph menu's items that make graphs and plot elements: the 2-D, 3-D and scatter
// kinds make a new graph of their plot kind; the element items add one element to the graph
// of the selection.

#include <X11/Intrinsic.h>

#include "base/trampoline.h"
#include "dispatch/dispatch.h"
#include "graph/new_graph.h"
#include "menus/menu_send.h"

namespace qv {

// NOLINTBEGIN(readability-identifier-naming): the interface file names the callbacks
#define QV_NEW_GRAPH_ITEM(item, what, kind)                                                        \
    void item##CB(Widget w, XtPointer /*client*/, XtPointer /*call*/) {                            \
        MenuAct(w, [] { DoEngineCommand([] { (void)NewGraph(what, kind); }); });                   \
    }

QV_NEW_GRAPH_ITEM(Graph2DLinear, 2, 129)
QV_NEW_GRAPH_ITEM(Graph2DScatter, 2, 161)
QV_NEW_GRAPH_ITEM(Graph2DSemiLog, 2, 642)
QV_NEW_GRAPH_ITEM(Graph2DSemiLogX, 2, 387)
QV_NEW_GRAPH_ITEM(Graph2DLogLog, 2, 900)
QV_NEW_GRAPH_ITEM(Graph2DPolar, 2, 1157)
QV_NEW_GRAPH_ITEM(Graph2DPolarScat, 2, 1189)
QV_NEW_GRAPH_ITEM(Graph2DImplicitGraph, 2, 180)
QV_NEW_GRAPH_ITEM(Graph2DDensity2D, 2, 21)
QV_NEW_GRAPH_ITEM(Graph2DContour2D, 2, 22)
QV_NEW_GRAPH_ITEM(Graph2DParametric, 2, 177)
QV_NEW_GRAPH_ITEM(Graph2DVectorF, 2, 156)
QV_NEW_GRAPH_ITEM(Graph3DIllum3D, 2, 217)
QV_NEW_GRAPH_ITEM(Graph3DSpherical3D, 2, 1114)
QV_NEW_GRAPH_ITEM(Graph3DCylindrical3D, 2, 1115)
QV_NEW_GRAPH_ITEM(Graph3DSpaceCurve, 2, 242)
QV_NEW_GRAPH_ITEM(Graph3DParamSurf, 2, 243)
QV_NEW_GRAPH_ITEM(Graph3DVectorF, 2, 114)
QV_NEW_GRAPH_ITEM(Graph3DComplex3D, 2, 196)
QV_NEW_GRAPH_ITEM(ScatterLinear, 2, 161)
QV_NEW_GRAPH_ITEM(ScatterSemilog, 2, 674)
QV_NEW_GRAPH_ITEM(ScatterSemilogX, 2, 419)
QV_NEW_GRAPH_ITEM(ScatterLogLog, 2, 932)
QV_NEW_GRAPH_ITEM(ScatterPolar, 2, 1189)
QV_NEW_GRAPH_ITEM(ScatterThreeD, 2, 230)
QV_NEW_GRAPH_ITEM(Graph2DLine, 3, 0)
QV_NEW_GRAPH_ITEM(Graph3DLine, 3, 0)
QV_NEW_GRAPH_ITEM(Graph2DSurface, 4, 0)
QV_NEW_GRAPH_ITEM(Graph3DSurface, 4, 0)
QV_NEW_GRAPH_ITEM(Graph2DContour, 5, 0)
QV_NEW_GRAPH_ITEM(Graph3DContour, 5, 0)
QV_NEW_GRAPH_ITEM(Graph2DScat, 6, 0)
QV_NEW_GRAPH_ITEM(Graph3DScat, 6, 0)
QV_NEW_GRAPH_ITEM(Graph2DAxes, 7, 0)
QV_NEW_GRAPH_ITEM(Graph3DAxes, 7, 0)
QV_NEW_GRAPH_ITEM(Graph2DGrids, 8, 0)
QV_NEW_GRAPH_ITEM(Graph3DGrids, 8, 0)
QV_NEW_GRAPH_ITEM(Graph2DField, 9, 0)
QV_NEW_GRAPH_ITEM(Graph3DField, 9, 0)
QV_NEW_GRAPH_ITEM(Graph2DTitle, 10, 0)
QV_NEW_GRAPH_ITEM(Graph3DTitle, 10, 0)
QV_NEW_GRAPH_ITEM(Graph2DImplicit, 95, 0)
QV_NEW_GRAPH_ITEM(Graph3DImplicit, 95, 0)
#undef QV_NEW_GRAPH_ITEM
// NOLINTEND(readability-identifier-naming)

} // namespace qv
