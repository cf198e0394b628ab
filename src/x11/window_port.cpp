#include "x11/window_port.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <optional>

#include <X11/Intrinsic.h>
#include <X11/Shell.h>
#include <X11/StringDefs.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <Xm/DrawingA.h>
#include <Xm/Form.h>
#include <Xm/Frame.h>
#include <Xm/Protocols.h>
#include <Xm/Xm.h>

#include "base/assert_log.h"
#include "base/trampoline.h"
#include "framework/update_list.h"
#include "gen/atlas_rects.h"
#include "x11/adopted_window.h"
#include "x11/app_context.h"
#include "x11/canvas_widget.h"
#include "x11/colour_manager.h"
#include "x11/cursor.h"
#include "x11/focus_request.h"
#include "x11/gone_window_keys.h"
#include "x11/graphics.h"
#include "x11/image_atlas.h"
#include "x11/input.h"
#include "x11/resources.h"
#include "x11/window.h"
#include "x11/window_order.h"
#include "x11/x_helpers.h"

namespace qv {

InternalWindowPort* _floaterPort = nullptr;
InternalWindowPort* _focusPort = nullptr;
Widget xTopShell = nullptr;

namespace {

// The browser window each adopted shell goes into once it has a window of its own.
std::map<InternalWindowPort*, unsigned long>& adoptedParents() {
    static std::map<InternalWindowPort*, unsigned long> parents;
    return parents;
}

// The palette keeps this far from the window it makes room in; the window keeps at least
// YIELD_MIN_HEIGHT pixels.
constexpr int32_t YIELD_GAP = 32;
constexpr int32_t YIELD_MIN_HEIGHT = 200;

// Shell sizes are 16-bit.
constexpr int32_t SHORT_MAX = 0x7FFF;
// The window icon: colour image 375.
constexpr int32_t ICON_IMAGE_RID = 0x150177;

// _NET_ACTIVE_WINDOW data: source indication 1 (an application).
constexpr long NET_ACTIVE_SOURCE_APPLICATION = 1;

void destroyPortCB(Widget /*shell*/, XtPointer client, XtPointer /*call*/) noexcept {
    xTrampoline([client] {
        auto* port = static_cast<InternalWindowPort*>(client);
        // The shell is gone: the port must not touch it again.
        port->shell = nullptr;
        port->form = nullptr;
    });
}

// The icon of every shell: its rectangle of the image atlas, made once.
Pixmap iconPixmap = 0;

void applyIcon(Widget shell) {
    if (iconPixmap == 0) {
        const AtlasRect* rect = xAtlasRect(extractIndex(ICON_IMAGE_RID));
        if (rect == nullptr) {
            xAssertFailed(__FILE__, __LINE__, "ciRes");
            return;
        }
        iconPixmap = xAtlasRectPixmap(*rect);
        if (iconPixmap == 0) {
            xAssertFailed(__FILE__, __LINE__, "pelliardIconPixmap");
            return;
        }
    }
    XtVaSetValues(shell, XmNiconPixmap, iconPixmap, nullptr);
}

// Every shell gets the icon as it is made, whichever way its window was opened: the icon is
// decoded from its own small picture, once, so it costs start-up next to nothing.
void xSetShellIcon(Widget shell) {
    applyIcon(shell);
}

} // namespace

int32_t xScreenWidth() {
    return xgGraph.screen != nullptr ? WidthOfScreen(static_cast<Screen*>(xgGraph.screen)) : 0;
}

int32_t xScreenHeight() {
    return xgGraph.screen != nullptr ? HeightOfScreen(static_cast<Screen*>(xgGraph.screen)) : 0;
}

unsigned long xShellWindow(const InternalWindowPort* port) {
    return port != nullptr && port->shell != nullptr ? XtWindow(port->shell) : 0;
}

InternalWindowPort::InternalWindowPort(oWindow* owner)
    : InternalWidgetPort(owner) {
    kind |= iWINDOW_PORT;
    if (isFloater()) {
        QV_CHECK(_floaterPort == nullptr, "two floaters");
        _floaterPort = this;
    }
}

InternalWindowPort::~InternalWindowPort() {
    (void)_updateList.remove(this);
    adoptedParents().erase(this);
    if (_floaterPort == this) {
        _floaterPort = nullptr;
    }
    if (_focusPort == this) {
        _focusPort = nullptr;
    }
    if (shell != nullptr && !isFloater()) {
        // Should it have had the focus, the server has no window of the program to send keys to
        // until another takes it.
        xNoteFocusMayHaveGone();
    }
    if (shell != nullptr) {
        XtRemoveCallback(shell, XmNdestroyCallback, destroyPortCB, this);
        if (!xPluginMode()) {
            XtDestroyWidget(shell);
        }
        shell = nullptr;
    }
}

oWindow* InternalWindowPort::window() const {
    return static_cast<oWindow*>(ownerWidget);
}

bool InternalWindowPort::isFloater() const {
    const oWindow* owner = window();
    return owner != nullptr && owner->isFloater();
}

void InternalWindowPort::click(int32_t x, int32_t y) {
    oWindow* owner = window();
    if (owner == nullptr || owner->ready == 0) {
        return;
    }
    // A click in a notebook behind the front one brings it to the front with the focus, as a
    // window manager does before the click arrives; like a click that raised a window, it does
    // nothing inside. Without a window manager nobody else would, and keys went on to the
    // window that had the focus. The front window may itself lie under another notebook (it
    // took the focus from the pointer once the window that had it went away): the click
    // raises it too, or its covered menu bar could not be reached.
    if (!owner->isFloater() && (_frontWindow != owner || xTopShownWindow() != owner)) {
        raise(true);
        owner->activate();
        return;
    }
    const oPoint point{x, y};
    if (_contextHelpMode != 0) {
        xContextHelpClick(owner, point);
    } else if (_rightButtonClick != 0) {
        owner->rightClick(point);
    } else {
        owner->click(point);
    }
}

void InternalWindowPort::redraw() {
    oWindow* owner = window();
    if (owner != nullptr && owner->ready != 0) {
        owner->redraw();
    }
}

void InternalWindowPort::resized(int32_t newWidth, int32_t newHeight) {
    oWindow* owner = window();
    if (owner == nullptr || owner->ready == 0 || owner->content == nullptr) {
        return;
    }
    owner->parentResized({newWidth - owner->content->width, newHeight - owner->content->height});
}

bool InternalWindowPort::createFrame(const oZone& zone) {
    QV_CHECK(form == nullptr, "parent == NULL");
    xCreateTopShell(this, zone);
    if (shell == nullptr) {
        xAssertFailed(__FILE__, __LINE__, "shell");
        return false;
    }
    form = XtVaCreateManagedWidget("window", xmFormWidgetClass, shell, nullptr);
    if (form == nullptr) {
        xAssertFailed(__FILE__, __LINE__, "parent");
        return false;
    }
    frame =
        XtVaCreateManagedWidget("frame", xmFrameWidgetClass, form, XmNtopAttachment, XmATTACH_FORM,
                                XmNbottomAttachment, XmATTACH_FORM, XmNleftAttachment,
                                XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM, nullptr);
    if (frame == nullptr) {
        xAssertFailed(__FILE__, __LINE__, "frame");
        return false;
    }
    return true;
}

void InternalWindowPort::addMenuBar(bool withMenuBar) {
    if (!withMenuBar) {
        return;
    }
    menus = xCreateWindowMenus(form);
    if (!menus || menus->menuBar == nullptr) {
        return;
    }
    auto* bar = static_cast<Widget>(menus->menuBar);
    // The bar spans the window at any width: its Help menu stays at the right edge when the
    // window grows.
    XtVaSetValues(bar, XmNtopAttachment, XmATTACH_FORM, XmNleftAttachment, XmATTACH_FORM,
                  XmNrightAttachment, XmATTACH_FORM, nullptr);
    XtManageChild(bar);
    XtVaSetValues(frame, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, bar, nullptr);
    // A window narrower than its menu bar (a narrow stored width) would cut the last menus
    // off: it is made at least as wide, and the user cannot make it narrower.
    XtWidgetGeometry wanted{};
    (void)XtQueryGeometry(bar, nullptr, &wanted);
    Dimension width = 0;
    XtVaGetValues(shell, XmNwidth, &width, nullptr);
    if (wanted.width > 0) {
        XtVaSetValues(shell, XmNminWidth, static_cast<int>(wanted.width), XmNwidth,
                      std::max(width, wanted.width), nullptr);
    }
    if (oWindow* owner = window()) {
        owner->menuBar = menus.get();
    }
}

void InternalWindowPort::finishCreate() {
    if (area == nullptr) {
        return;
    }
    createGC();
    xRegisterWindowCallbacks(this);
}

void InternalWindowPort::create(const oZone& zone, bool withMenuBar) {
    if (!createFrame(zone)) {
        return;
    }
    Widget canvas = xCreateCanvas(frame);
    if (canvas == nullptr) {
        xAssertFailed(__FILE__, __LINE__, "drawarea");
        return;
    }
    area = canvas;
    addMenuBar(withMenuBar);
    finishCreate();
}

// Not const: the title is the window's own state, kept by its shell.
// NOLINTNEXTLINE(readability-make-member-function-const)
void InternalWindowPort::setTitle(const char* title) {
    if (title == nullptr || shell == nullptr) {
        return;
    }
    XtVaSetValues(shell, XmNtitle, title, XmNiconName, title, nullptr);
}

std::string InternalWindowPort::getTitle() const {
    if (shell == nullptr) {
        return {};
    }
    char* title = nullptr;
    XtVaGetValues(shell, XmNtitle, &title, nullptr);
    return title != nullptr ? std::string(title) : std::string();
}

void InternalWindowPort::raise(bool withFocus) {
    if (shell == nullptr || XtWindow(shell) == 0) {
        return;
    }
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(xDisplay(), XtWindow(shell), &attributes) == 0 ||
        attributes.map_state != IsViewable) {
        return;
    }
    if (withFocus) {
        // Should this window close while it has the focus, the focus goes back to the root
        // (keys then go where the pointer is) rather than to no window at all, where every key
        // is lost until a window manager, if there is one, moves it.
        xGiveFocus(xDisplay(), XtWindow(shell));
    } else {
        // Asking a window manager to make it the active window would hand it the focus, and
        // keys typed meanwhile would go there: it is only put on top.
        XRaiseWindow(xDisplay(), XtWindow(shell));
        return;
    }
    xRaiseShell(this);
}

void InternalWindowPort::addInvalid(const oZone& zone) {
    if (!invalidRegion) {
        invalidRegion = xNewEraseRegion(&zone);
    } else {
        xRegionUnionRect(*invalidRegion, zone);
    }
}

void InternalWindowPort::sendUpdate(bool drop) {
    if (!invalidRegion || area == nullptr || XtWindow(area) == 0) {
        if (drop) {
            invalidRegion.reset();
        }
        return;
    }
    // The expose carries its box as unsigned 16-bit numbers: a zone reaching above or left of
    // the window (a row partly scrolled away) would wrap round to far beyond it, and nothing
    // would be drawn. Only the part inside the drawing area can be drawn anyway.
    const oSize extent = drawAreaSize();
    oZone box;
    const bool inside = oZoneIntersect(xRegionBounds(*invalidRegion),
                                       oZone{0, 0, extent.width, extent.height, 0, 0}, box);
    if (!xRegionIsEmpty(*invalidRegion) && inside) {
        XEvent event{};
        event.xexpose.type = Expose;
        event.xexpose.send_event = True;
        event.xexpose.display = xDisplay();
        event.xexpose.window = XtWindow(area);
        event.xexpose.x = box.left;
        event.xexpose.y = box.top;
        event.xexpose.width = box.width();
        event.xexpose.height = box.height();
        event.xexpose.count = 0;
        XSendEvent(xDisplay(), XtWindow(area), True, ExposureMask, &event);
    }
    if (drop) {
        invalidRegion.reset();
    }
}

void InternalWindowPort::unrealize() {
    (void)_updateList.remove(this);
    if (!xPluginMode() && shell != nullptr) {
        XtUnrealizeWidget(shell);
    }
}

void InternalWindowPort::setCursor(unsigned long cursor, bool onShell) {
    Widget target = onShell ? shell : area;
    if (target == nullptr || XtWindow(target) == 0) {
        return;
    }
    XDefineCursor(xDisplay(), XtWindow(target), cursor);
}

oSize InternalWindowPort::drawAreaSize() const {
    if (area == nullptr) {
        return {};
    }
    Dimension w = 0;
    Dimension h = 0;
    XtVaGetValues(area, XmNwidth, &w, XmNheight, &h, nullptr);
    return {w, h};
}

void xCreateTopShell(InternalWindowPort* port, const oZone& zone) {
    const auto clampShort = [](int32_t v) {
        return static_cast<Dimension>(std::clamp(v, 1, SHORT_MAX));
    };
    // A shell that goes into a browser window sits at its corner, past the window manager.
    const unsigned long browserWindow = xTakeAdoptedWindow();
    const bool adopted = browserWindow != 0;
    Widget shell = XtVaAppCreateShell(
        xAppName(), xAppClass(), topLevelShellWidgetClass, xDisplay(), XmNx,
        static_cast<Position>(adopted ? 0 : zone.left), XmNy,
        static_cast<Position>(adopted ? 0 : zone.top), XmNwidth, clampShort(zone.width()),
        XmNheight, clampShort(zone.height()), XmNdeleteResponse, XmDO_NOTHING, XmNoverrideRedirect,
        static_cast<Boolean>(adopted ? True : False), nullptr);
    if (shell == nullptr) {
        xAssertFailed(__FILE__, __LINE__, "shell");
        return;
    }
    port->shell = shell;
    if (adopted) {
        adoptedParents()[port] = browserWindow;
    }
    XtAddCallback(shell, XmNdestroyCallback, destroyPortCB, port);
    xWatchShellDestroyed(shell);
    xAddDeleteWindowCallback(shell, port);
    xSetShellIcon(shell);
}

void xRealizeWindowShell(InternalWindowPort* port, bool map) {
    if (port->shell == nullptr) {
        xAssertFailed(__FILE__, __LINE__, "shell");
        return;
    }
    if (!XtIsRealized(port->shell)) {
        if (!map) {
            XtSetMappedWhenManaged(port->shell, False);
        }
        XtRealizeWidget(port->shell);
        const auto adopted = adoptedParents().find(port);
        if (adopted != adoptedParents().end()) {
            XReparentWindow(xDisplay(), XtWindow(port->shell), adopted->second, 0, 0);
            XMapWindow(xDisplay(), XtWindow(port->shell));
        }
    }
    port->setCursor(xNormalCursor(), /*onShell=*/true);
    if (_contextHelpMode != 0) {
        port->setCursor(xContextHelpCursor(), /*onShell=*/false);
    }
}

void xMapWindowShell(InternalWindowPort* port) {
    if (port == nullptr || port->shell == nullptr || !XtIsRealized(port->shell)) {
        return;
    }
    XtMapWidget(port->shell);
}

void xRaiseShell(InternalWindowPort* port) {
    if (port == nullptr) {
        xAssertFailed(__FILE__, __LINE__, "toAbove");
        return;
    }
    const Window window = xShellWindow(port);
    if (window == 0) {
        return;
    }
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(xDisplay(), "_NET_ACTIVE_WINDOW", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = NET_ACTIVE_SOURCE_APPLICATION;
    event.xclient.data.l[1] = CurrentTime;
    event.xclient.data.l[2] = 0;
    XSendEvent(xDisplay(), xgGraph.rootWindow, False,
               SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XMapRaised(xDisplay(), window);
}

namespace {

// The size in resize increments when the hints ask for them.
void hintedSize(const XSizeHints& hints, long supplied, int32_t* width, int32_t* height) {
    if ((supplied & PResizeInc) == 0 || hints.width_inc == 0 || hints.height_inc == 0) {
        return;
    }
    int baseWidth = 0;
    int baseHeight = 0;
    if ((supplied & PBaseSize) != 0) {
        baseWidth = hints.base_width;
        baseHeight = hints.base_height;
    } else if ((supplied & PMinSize) != 0) {
        baseWidth = hints.min_width;
        baseHeight = hints.min_height;
    }
    *width = (*width - baseWidth) / hints.width_inc;
    *height = (*height - baseHeight) / hints.height_inc;
}

} // namespace

bool xUnshownShellGeometry(const InternalWindowPort* port, int32_t* x, int32_t* y, int32_t* width,
                           int32_t* height) {
    if (port == nullptr || port->shell == nullptr) {
        return false;
    }
    Position left = 0;
    Position top = 0;
    Dimension w = 0;
    Dimension h = 0;
    XtVaGetValues(port->shell, XmNx, &left, XmNy, &top, XmNwidth, &w, XmNheight, &h, nullptr);
    *x = left;
    *y = top;
    *width = w;
    *height = h;
    return true;
}

bool xGetShellGeometry(unsigned long window, int32_t* x, int32_t* y, int32_t* width,
                       int32_t* height) {
    XWindowAttributes attributes{};
    if (window == 0 || XGetWindowAttributes(xDisplay(), window, &attributes) == 0) {
        return false;
    }
    int rootX = 0;
    int rootY = 0;
    Window child = 0;
    XTranslateCoordinates(xDisplay(), window, attributes.root, -attributes.border_width,
                          -attributes.border_width, &rootX, &rootY, &child);
    *x = rootX;
    *y = rootY;
    *width = attributes.width;
    *height = attributes.height;
    XSizeHints hints{};
    long supplied = 0;
    int gravity = NorthWestGravity;
    if (XGetWMNormalHints(xDisplay(), window, &hints, &supplied) != 0) {
        hintedSize(hints, supplied, width, height);
        if ((supplied & PWinGravity) != 0) {
            gravity = hints.win_gravity;
        }
    }
    const Window frame = xFindTopLevelWindow(window);
    if (frame != 0 && frame != window) {
        XWindowAttributes frameAttributes{};
        if (XGetWindowAttributes(xDisplay(), frame, &frameAttributes) == 0) {
            return false;
        }
        if (gravity == NorthWestGravity || gravity == NorthEastGravity || gravity == WestGravity ||
            gravity == SouthWestGravity || gravity == SouthEastGravity) {
            *x = frameAttributes.x;
        }
        if (gravity == NorthWestGravity || gravity == NorthGravity || gravity == NorthEastGravity ||
            gravity == SouthWestGravity || gravity == SouthEastGravity) {
            *y = frameAttributes.y;
        }
    }
    return true;
}

void xSetWindowBounds(oWindow* window, const oZone& zone) {
    InternalWindowPort* port = window != nullptr ? window->port() : nullptr;
    if (port == nullptr || xShellWindow(port) == 0) {
        return;
    }
    XWindowChanges changes{};
    changes.x = zone.left;
    changes.y = zone.top;
    changes.width = std::max(zone.width(), 1);
    changes.height = std::max(zone.height(), 1);
    XReconfigureWMWindow(xDisplay(), xShellWindow(port), DefaultScreen(xDisplay()),
                         CWX | CWY | CWWidth | CWHeight, &changes);
}

namespace {

bool overlapsAcross(const oZone& a, const oZone& b) {
    return !(a.left >= b.right || b.left >= a.right);
}

// The window's bounds on the screen when it shares columns with the palette, the only case in
// which it has to make room; none without a window.
std::optional<oZone> boundsAcross(oWindow* window, const oZone& palette) {
    if (window == nullptr) {
        return std::nullopt;
    }
    oZone bounds;
    window->getBounds(&bounds);
    if (!overlapsAcross(palette, bounds)) {
        return std::nullopt;
    }
    return bounds;
}

// Whether the window keeps YIELD_MIN_HEIGHT pixels below the palette, or above it, once the
// gap is left.
bool roomBelow(const oZone& palette, const oZone& window) {
    return palette.bottom + YIELD_GAP + YIELD_MIN_HEIGHT < window.bottom;
}

bool roomAbove(const oZone& palette, const oZone& window) {
    return window.top < palette.top - YIELD_GAP - YIELD_MIN_HEIGHT;
}

void applyBounds(oWindow* window, const oZone& old, const oZone& bounds) {
    xSetWindowBounds(window, bounds);
    window->parentResized({0, bounds.height() - old.height()});
}

} // namespace

void xFrontWindowYield(const oZone& palette) {
    xWindowYield(_frontWindow, palette);
}

void xWindowYield(oWindow* window, const oZone& palette) {
    const std::optional<oZone> old = boundsAcross(window, palette);
    if (!old) {
        return;
    }
    oZone b = *old;
    if (b.top < palette.bottom + YIELD_GAP && roomBelow(palette, b)) {
        b.top = palette.bottom + YIELD_GAP;
    } else if (palette.top - YIELD_GAP < b.bottom && roomAbove(palette, b)) {
        b.bottom = palette.top - YIELD_GAP;
    } else {
        return;
    }
    applyBounds(window, *old, b);
}

void xFrontWindowReclaim(const oZone& palette) {
    const std::optional<oZone> old = boundsAcross(_frontWindow, palette);
    if (!old) {
        return;
    }
    oZone b = *old;
    if (b.top == palette.bottom + YIELD_GAP && roomBelow(palette, b)) {
        b.top = palette.top;
    } else if (b.bottom == palette.top - YIELD_GAP && roomAbove(palette, b)) {
        b.bottom = palette.bottom;
    } else {
        return;
    }
    applyBounds(_frontWindow, *old, b);
}

Widget xDialogParentShell() {
    Widget shell = xTopShell;
    if (_frontWindow != nullptr) {
        InternalWindowPort* port = _frontWindow->port();
        if (port != nullptr && port->shell != nullptr) {
            shell = port->shell;
        }
    }
    QV_CHECK(shell != nullptr, "shell");
    return shell;
}

void xPaneInvertZone(oPane& pane, const oZone& zone) {
    InternalPortBase* half = pane.nativePort;
    if (half == nullptr || half->gc == nullptr) {
        xAssertFailed(__FILE__, __LINE__, "iwp");
        return;
    }
    const uint32_t fore = xPixelOfColour(pane.foreColor);
    const uint32_t back = xPixelOfColour(pane.backColor);
    XSetForeground(xDisplay(), half->gc, fore ^ back);
    XSetFunction(xDisplay(), half->gc, GXxor);
    const DeviceRect r = xZoneToDeviceRect(pane, zone);
    XFillRectangle(xDisplay(), half->getDrawable(), half->gc, r.x, r.y, r.width, r.height);
    XSetForeground(xDisplay(), half->gc, half->forePixel);
    XSetFunction(xDisplay(), half->gc, GXcopy);
    half->function = X_FUNCTION_COPY;
}

void xPaneScrollZone(oPane& pane, const oZone& zone, int32_t dx, int32_t dy) {
    const int32_t copyWidth = zone.width() - std::abs(dx);
    const int32_t copyHeight = zone.height() - std::abs(dy);
    InternalPortBase* half = pane.nativePort;
    if (copyWidth <= 0 || copyHeight <= 0 || half == nullptr || half->gc == nullptr) {
        return;
    }
    const int32_t left = zone.left + pane.originX;
    const int32_t top = zone.top + pane.originY;
    const int32_t fromX = dx >= 0 ? left : left - dx;
    const int32_t toX = dx >= 0 ? left + dx : left;
    const int32_t fromY = dy >= 0 ? top : top - dy;
    const int32_t toY = dy >= 0 ? top + dy : top;
    half->setFunction(X_FUNCTION_COPY);
    const Drawable drawable = half->getDrawable();
    XCopyArea(xDisplay(), drawable, drawable, half->gc, fromX, fromY,
              static_cast<unsigned>(copyWidth), static_cast<unsigned>(copyHeight), toX, toY);
    if (dx != 0) {
        oZone strip = zone;
        if (dx > 0) {
            strip.right = zone.left + dx;
        } else {
            strip.left = zone.right + dx;
        }
        pane.eraseZone(strip);
    }
    if (dy != 0) {
        oZone strip = zone;
        if (dy > 0) {
            strip.bottom = zone.top + dy;
        } else {
            strip.top = zone.bottom + dy;
        }
        pane.eraseZone(strip);
    }
}

void xFrameZoneXor(oGraphPort* port, const oZone& zone, int32_t lineWidth) {
    if (lineWidth < 1) {
        return;
    }
    InternalPortBase* half = port != nullptr ? port->nativePort : nullptr;
    if (half == nullptr || half->gc == nullptr) {
        xAssertFailed(__FILE__, __LINE__, "ipb != NULL");
        return;
    }
    XSetForeground(xDisplay(), half->gc, xWhitePixel() ^ xBlackPixel());
    XSetFunction(xDisplay(), half->gc, GXxor);
    (void)xSetLineStyle(half->gc, lineWidth, 0);
    xDrawRectNorm(half->getDrawable(), half->gc, zone.left + port->originX + lineWidth / 2,
                  zone.top + port->originY + lineWidth / 2, zone.width() - lineWidth,
                  zone.height() - lineWidth);
    XSetForeground(xDisplay(), half->gc, half->forePixel);
    XSetFunction(xDisplay(), half->gc, GXcopy);
    half->function = X_FUNCTION_COPY;
}

void xFrameRegionXor(oGraphPort* port, xRegion& region, int32_t lineWidth) {
    for (const oZone* z = xRegionFirst(region); z != nullptr; z = xRegionNext(region)) {
        xFrameZoneXor(port, *z, lineWidth);
    }
}

} // namespace qv
