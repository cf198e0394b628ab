/*
 * Pairs each port's X graphics context with a local copy of its colours and drawing function, so
 * that a comparing setter can skip the request to the server. Every half enters a shared list in
 * its constructor and leaves it in its destructor, and the walk and the liveness test both rely on
 * that. A widget half gets its GC when a draw area is attached; colours set before then are logged
 * as an assertion and not cached.
 */
#include "x11/port_base.h"

#include <X11/Intrinsic.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "base/assert_log.h"
#include "x11/colour_manager.h"
#include "x11/graphics.h"

namespace qv {
namespace {

InternalPortBase* portList = nullptr;

} // namespace

uint32_t xPixelOfColour(const oColor& color) {
    return color.alpha == 0 ? xClearPixel() : xPixelForColor(&color);
}

InternalPortBase::InternalPortBase()
    : next(portList) {
    portList = this;
}

InternalPortBase::~InternalPortBase() {
    freeGC();
    // Walks the links rather than the nodes, so that removing the head, which rewrites portList
    // itself, needs no case of its own.
    for (InternalPortBase** link = &portList; *link != nullptr; link = &(*link)->next) {
        if (*link == this) {
            *link = next;
            break;
        }
    }
}

void InternalPortBase::freeGC() {
    // Without a display there is no connection to free the GC through, but the pointer is still
    // cleared.
    if (gc != nullptr && xDisplay() != nullptr) {
        XFreeGC(xDisplay(), gc);
    }
    gc = nullptr;
}

void InternalPortBase::applyCachedColours() {
    if (gc == nullptr) {
        return;
    }
    // A fresh GC holds X's own default pixels, so both are sent although the cached colours have
    // not changed.
    forePixel = xPixelOfColour(foreColor);
    backPixel = xPixelOfColour(backColor);
    XSetForeground(xDisplay(), gc, forePixel);
    XSetBackground(xDisplay(), gc, backPixel);
}

void InternalPortBase::setForeground(const oColor* color, bool compare) {
    if (gc == nullptr) {
        xAssertFailed(__FILE__, __LINE__, "gc");
        return;
    }
    // This has to come before the comparison: after a tiled fill the cached colour may equal the
    // new one, and the early return would leave the GC tiling.
    if (tiled != 0) {
        XSetFillStyle(xDisplay(), gc, FillSolid);
        tiled = 0;
    }
    const oColor& c = oForeOrDefault(color);
    if (compare && xSameRGB(c, foreColor)) {
        return;
    }
    foreColor = c;
    forePixel = xPixelOfColour(c);
    XSetForeground(xDisplay(), gc, forePixel);
}

void InternalPortBase::setBackground(const oColor* color, bool compare) {
    if (gc == nullptr) {
        xAssertFailed(__FILE__, __LINE__, "gc");
        return;
    }
    const oColor& c = oBackOrDefault(color);
    if (compare && xSameRGB(c, backColor)) {
        return;
    }
    backColor = c;
    backPixel = xPixelOfColour(c);
    XSetBackground(xDisplay(), gc, backPixel);
}

void InternalPortBase::setFunction(int32_t code) {
    // The cache starts as X_FUNCTION_UNKNOWN, so the first real code passes this test even when it
    // is copy.
    if (gc == nullptr || code == function) {
        return;
    }
    function = code;
    XSetFunction(xDisplay(), gc, code);
}

void InternalPortBase::setMode(TransferMode mode) {
    switch (mode) {
    case TransferMode::TM_AND:
        setFunction(X_FUNCTION_AND);
        return;
    case TransferMode::TM_INVERT:
        setFunction(X_FUNCTION_INVERT);
        return;
    case TransferMode::TM_COPY:
        break;
    }
    setFunction(X_FUNCTION_COPY);
}

void InternalPortBase::setFillColor(const oColor* color) {
    const ColourMode mode = xColourMode();
    // A missing GC takes this path too, so that setForeground logs it.
    if (gc == nullptr || (mode != ColourMode::MONO && mode != ColourMode::MAPPED)) {
        setForeground(color, /*compare=*/true);
        return;
    }
    const Pixmap tile = xDitherTile(&oForeOrDefault(color));
    if (tile == 0) {
        return;
    }
    // The tile is set on each call, the fill style only on entering a tiled fill. foreColor stays
    // as it was, so it still matches the GC's foreground when setForeground returns to solid.
    XSetTile(xDisplay(), gc, tile);
    if (tiled == 0) {
        XSetFillStyle(xDisplay(), gc, FillTiled);
        tiled = 1;
    }
}

// Compares addresses and does not dereference `client`, so a pointer to a half already deleted may
// be passed.
bool xIsLivePort(const void* client) {
    for (const InternalPortBase* p = portList; p != nullptr; p = p->next) {
        if (p == client) {
            return true;
        }
    }
    return false;
}

void xForEachPort(const std::function<bool(InternalPortBase&)>& fn, uint16_t kinds) {
    if (!fn || kinds == 0) {
        return;
    }
    for (InternalPortBase* p = portList; p != nullptr;) {
        // Read before the call because `fn` may delete the half it is given. It must not delete
        // the one that follows.
        InternalPortBase* following = p->next;
        if (p->isPortType(kinds) && !fn(*p)) {
            return;
        }
        p = following;
    }
}

InternalWidgetPort::InternalWidgetPort(oWidget* owner)
    : ownerWidget(owner) {
    kind |= iWIDGET_PORT;
}

unsigned long InternalWidgetPort::getDrawable() {
    if (area == nullptr) {
        xAssertFailed(__FILE__, __LINE__, "drawarea");
        return 0;
    }
    return XtWindow(area);
}

void InternalWidgetPort::click(int32_t /*x*/, int32_t /*y*/) {
    xAssertFailed(__FILE__, __LINE__, "0");
}

void InternalWidgetPort::redraw() {
    xAssertFailed(__FILE__, __LINE__, "0");
}

_WidgetRec* InternalWidgetPort::drawArea() const {
    if (area == nullptr) {
        xAssertFailed(__FILE__, __LINE__, "drawarea");
    }
    return area;
}

oWidget* InternalWidgetPort::owner() const {
    if (ownerWidget == nullptr) {
        xAssertFailed(__FILE__, __LINE__, "externalwin");
    }
    return ownerWidget;
}

void InternalWidgetPort::createGC() {
    // Overwriting an existing GC would leak it, so the old one has to be freed first.
    if (gc != nullptr) {
        xAssertFailed(__FILE__, __LINE__, "gc == NULL");
        return;
    }
    if (xDisplay() == nullptr) {
        xAssertFailed(__FILE__, __LINE__, "gc");
        return;
    }
    const Window window = area != nullptr ? XtWindow(area) : 0;
    // X lets a GC serve any drawable with the same root and depth, so one made on the root window
    // fits a later window of that depth.
    gc = XCreateGC(xDisplay(), window != 0 ? window : xgGraph.rootWindow, 0, nullptr);
    if (gc == nullptr) {
        xAssertFailed(__FILE__, __LINE__, "gc");
        return;
    }
    applyCachedColours();
}

bool InternalWidgetPort::attachDrawArea(_WidgetRec* widget) {
    if (widget == nullptr) {
        return false;
    }
    // Set before createGC, which takes the window from it.
    area = widget;
    createGC();
    // The button handlers and the expose callback belong to the input layer: every maker of a
    // drawing area adds them right after attaching it (xRegisterItemCallbacks).
    return true;
}

void xSetClipRegion(InternalPortBase* half, _XRegion* region) {
    if (half == nullptr || half->gc == nullptr) {
        xAssertFailed(__FILE__, __LINE__, "ipb");
        return;
    }
    // Xlib copies the region into the GC, so the caller keeps ownership of `region`.
    XSetRegion(xDisplay(), half->gc, region);
}

} // namespace qv
