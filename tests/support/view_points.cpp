/*
 * Turns notebook points into root-window pixels by asking the X server where the view's drawing
 * area lies.
 */
#include "support/view_points.h"

#include <X11/Intrinsic.h>
#include <X11/Xlib.h>

#include "x11/graphics.h"
#include "x11/window.h"
#include "x11/window_port.h"

namespace qv::test {

oWindow* WindowOf(FileView* view) {
    return dynamic_cast<oWindow*>(view->parent);
}

oPoint OnScreen(FileView* view, oPoint p) {
    int x = 0;
    int y = 0;
    ::Window child = 0;
    // Drawing-area pixels first: x 50 with bounds.left 20 and location.left 5 gives 35.
    XTranslateCoordinates(xgGraph.xoDisplay, XtWindow(WindowOf(view)->port()->drawArea()),
                          DefaultRootWindow(xgGraph.xoDisplay),
                          p.x - view->bounds.left + view->location.left,
                          p.y - view->bounds.top + view->location.top, &x, &y, &child);
    return oPoint{x, y};
}

} // namespace qv::test
