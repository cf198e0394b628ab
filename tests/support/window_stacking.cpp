/*
 * Judges what a user would see by asking the X server for stacking order, areas and focus at each
 * call, so an answer holds only for the moment it is given. Order is compared between outermost
 * windows, found through TopOf and ranked by StackIndex; cover is judged by testing sample points
 * against the zones ScreenZone returns. The remaining functions act on a window: they move, open
 * or close one. The display in xgGraph must be open before any of the queries.
 */
#include "support/window_stacking.h"

#include <algorithm>

#include "dispatch/dispatch.h"
#include "dispatch/file_commands.h"
#include "display/file_view.h"
#include "support/app_display.h"
#include "support/pointer_actions.h"
#include "support/view_points.h"
#include "support/window_fixture.h"
#include "x11/graphics.h"
#include "x11/port_base.h"
#include "x11/window.h"
#include "x11/window_order.h"
#include "x11/window_port.h"

// Last: Xlib defines None and Bool.
#include <X11/Intrinsic.h>
#include <X11/StringDefs.h>
#include <X11/Xlib.h>

namespace qv::test {
namespace {

// The place of a window among the root's children, bottom first; -1 when not found.
int StackIndex(::Window top) {
    const std::vector<::Window> order = xStackingOrder(xgGraph.xoDisplay);
    const auto at = std::find(order.begin(), order.end(), top);
    // The list runs bottom first, so a greater index means higher on the screen, and the -1 of a
    // missing window ranks below every listed one.
    return at == order.end() ? -1 : static_cast<int>(at - order.begin());
}

::Window TopOf(::Window window) {
    return xFrameOf(xgGraph.xoDisplay, window);
}

// The window's area on the screen, or an empty zone when it is not shown.
oZone ScreenZone(::Window window) {
    Display* display = xgGraph.xoDisplay;
    XWindowAttributes attributes{};
    // IsViewable also demands that every ancestor is mapped, so a mapped child of a hidden shell
    // yields the empty zone too.
    if (window == 0 || XGetWindowAttributes(display, window, &attributes) == 0 ||
        attributes.map_state != IsViewable) {
        return oZone{};
    }
    int x = 0;
    int y = 0;
    ::Window child = 0;
    // The attributes give a position relative to the parent, which may be a manager's frame, so
    // the window's own corner (0, 0) is translated to root coordinates instead.
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    return oZone{x, y, x + attributes.width, y + attributes.height, 0, 0};
}

// Left and top belong to the zone, right and bottom do not: a window 300 wide at x = 100 ends at
// 400, so 399 is inside and 400 is not. An empty zone thus covers nothing.
bool Inside(const oZone& zone, oPoint p) {
    return p.x >= zone.left && p.x < zone.right && p.y >= zone.top && p.y < zone.bottom;
}

} // namespace

Widget ShellOf(FileView* view) {
    InternalWindowPort* port = WindowOf(view)->port();
    return port != nullptr ? port->shell : nullptr;
}

Widget DialogShellOf(Widget dialog) {
    return dialog != nullptr ? XtParent(dialog) : nullptr;
}

Widget SaveChangesQuestion() {
    std::vector<Widget> shells{xTopShell};
    xForEachPort(
        [&shells](InternalPortBase& half) {
            shells.push_back(static_cast<InternalWindowPort&>(half).shell);
            return true;
        },
        iWINDOW_PORT | iSCROLLWINDOW_PORT);
    for (Widget shell : shells) {
        Widget dialog = shell != nullptr ? XtNameToWidget(shell, "*saveChanges") : nullptr;
        // A dialog can exist without being up, so only a managed one counts as a question being
        // asked.
        if (dialog != nullptr && XtIsManaged(dialog)) {
            return dialog;
        }
    }
    return nullptr;
}

bool StackedAbove(Widget shell, const std::vector<Widget>& others) {
    if (shell == nullptr || XtWindow(shell) == 0) {
        return false;
    }
    const int index = StackIndex(TopOf(XtWindow(shell)));
    // Others that are null or have no window yet are passed over, and an empty list gives true.
    return index >= 0 && std::all_of(others.begin(), others.end(), [index](Widget other) {
               return other == nullptr || XtWindow(other) == 0 ||
                      StackIndex(TopOf(XtWindow(other))) < index;
           });
}

bool HasFocus(Widget shell) {
    if (shell == nullptr || XtWindow(shell) == 0) {
        return false;
    }
    Display* display = xgGraph.xoDisplay;
    ::Window focus = 0;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    ::Window root = 0;
    ::Window parent = 0;
    ::Window* children = nullptr;
    unsigned count = 0;
    // PointerRoot (1) and None (0) lie in no window.
    while (focus > 1 && focus != XtWindow(shell)) {
        if (XQueryTree(display, focus, &root, &parent, &children, &count) == 0) {
            return false;
        }
        if (children != nullptr) {
            XFree(children);
        }
        // The climb ends at 0 once the parent is the root; the shell's window is not 0 here, so
        // the final comparison then fails.
        focus = parent == root ? 0 : parent;
    }
    return focus == XtWindow(shell);
}

std::optional<oPoint> UncoveredPoint(FileView* view, const std::vector<Widget>& covering,
                                     Scan scan) {
    const oZone area = ScreenZone(XtWindow(WindowOf(view)->port()->drawArea()));
    std::vector<oZone> covers;
    for (Widget w : covering) {
        if (w != nullptr) {
            covers.push_back(ScreenZone(TopOf(XtWindow(w))));
        }
    }
    constexpr int STEP = 20;
    // For an area 500 high this is 500 / 20 - 1 = 24, so rows 1 to 23 are tried, 20 to 460 pixels
    // from the chosen edge; a hidden window's empty zone gives -1 and no point.
    const int rows = (area.bottom - area.top) / STEP - 1;
    for (int row = 1; row < rows; ++row) {
        const int y = scan == Scan::FROM_TOP ? area.top + row * STEP : area.bottom - row * STEP;
        for (int x = area.left + STEP; x < area.right - STEP; x += STEP) {
            const oPoint p{x, y};
            if (std::none_of(covers.begin(), covers.end(),
                             [p](const oZone& z) { return Inside(z, p); })) {
                return p;
            }
        }
    }
    return std::nullopt;
}

bool InSight(FileView* view) {
    Widget shell = ShellOf(view);
    if (shell == nullptr || XtWindow(shell) == 0) {
        return false;
    }
    const ::Window top = TopOf(XtWindow(shell));
    // Every window above the view's, as the user sees them over it.
    const std::vector<::Window> order = xStackingOrder(xgGraph.xoDisplay);
    std::vector<oZone> covers;
    const auto at = std::find(order.begin(), order.end(), top);
    // Starts just past the view's own window, which would otherwise cover itself; end() must not
    // be stepped past when the window is not listed.
    for (auto it = at == order.end() ? at : at + 1; it != order.end(); ++it) {
        covers.push_back(ScreenZone(*it));
    }
    const oZone area = ScreenZone(XtWindow(WindowOf(view)->port()->drawArea()));
    constexpr int STEP = 10;
    for (int y = area.top; y < area.bottom; y += STEP) {
        for (int x = area.left; x < area.right; x += STEP) {
            const oPoint p{x, y};
            if (std::none_of(covers.begin(), covers.end(),
                             [p](const oZone& z) { return Inside(z, p); })) {
                return true;
            }
        }
    }
    return false;
}

void MoveWindow(FileView* view, int x, int y) {
    // Through the toolkit, which keeps the shell's place: without a manager it never learns of
    // a move made behind its back, and would place its menus and dialogs by the old one.
    XtVaSetValues(ShellOf(view), XtNx, static_cast<Position>(x), XtNy, static_cast<Position>(y),
                  nullptr);
    Settle();
}

FileView* NewNotebookAt(int x, int y) {
    DoCommand(CMD_FILE_NEW);
    Settle();
    FileView* view = _frontFileView;
    if (view != nullptr) {
        // Moved before it is clicked into, so that the focus is taken with the window at its final
        // place.
        MoveWindow(view, x, y);
        FocusNotebook(view);
        Settle();
    }
    return view;
}

void SendManagerClose(Widget shell) {
    Display* display = XtDisplay(shell);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = XtWindow(shell);
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers the event to the client that created the
    // window, whatever events that client selected.
    XSendEvent(display, XtWindow(shell), False, NoEventMask, &event);
    XFlush(display);
}

} // namespace qv::test
