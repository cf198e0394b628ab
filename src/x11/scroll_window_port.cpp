#include <algorithm>
#include <cstdlib>
#include <optional>

#include <X11/Intrinsic.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <Xm/DrawingA.h>
#include <Xm/ScrollBar.h>
#include <Xm/ScrolledW.h>
#include <Xm/Xm.h>

#include "base/app_resources.h"
#include "base/assert_log.h"
#include "base/trampoline.h"
#include "framework/scroll_bars.h"
#include "x11/app_context.h"
#include "x11/canvas_widget.h"
#include "x11/colour_manager.h"
#include "x11/graphics.h"
#include "x11/key_codes.h"
#include "x11/port_base.h"
#include "x11/scroll_pane.h"
#include "x11/window.h"
#include "x11/window_port.h"
#include "x11/x_helpers.h"

namespace qv {
namespace {

// The drag loop wakes at least this often while no event arrives.
constexpr unsigned long DRAG_TICK_MS = 33;
constexpr unsigned BUTTON_BITS = Button1Mask | Button2Mask | Button3Mask;

// Rescales a bar for the panorama and visible size, keeping its value in range.
void xSetScrollBarScale(Widget bar, int32_t panorama, int32_t visible) {
    if (bar == nullptr || !XtIsRealized(bar)) {
        xAssertFailed(__FILE__, __LINE__, "XtIsRealized(scrollbar)");
        return;
    }
    if (panorama <= 0 || visible <= 0) {
        return;
    }
    int value = 0;
    XtVaGetValues(bar, XmNvalue, &value, nullptr);
    const ScrollBarScale s = xScrollBarScale(panorama, visible, value, _screenResolution);
    XmScrollBarSetValues(bar, s.value, s.slider, s.increment, s.pageIncrement, False);
}

// Moves the bar to show `position`; true when its value changed.
bool xSetScrollBarValue(Widget bar, int32_t position, int32_t panorama) {
    if (bar == nullptr || !XtIsRealized(bar)) {
        xAssertFailed(__FILE__, __LINE__, "XtIsRealized(scrollbar)");
        return false;
    }
    if (panorama <= 0) {
        return false;
    }
    int value = 0;
    int slider = 0;
    int increment = 0;
    int page = 0;
    XmScrollBarGetValues(bar, &value, &slider, &increment, &page);
    const int32_t wanted = xScrollBarValueFor(position, panorama, slider);
    if (wanted == value) {
        return false;
    }
    XmScrollBarSetValues(bar, wanted, slider, increment, page, False);
    return true;
}

void scrolled(Widget bar, XtPointer client, XtPointer call) {
    auto* half = static_cast<InternalPortBase*>(client);
    auto* data = static_cast<XmScrollBarCallbackStruct*>(call);
    if (half == nullptr || !half->isPortType(iSCROLLWINDOW_PORT) || data == nullptr) {
        xAssertFailed(__FILE__, __LINE__, "iswp && iswp->isPortType( iSCROLLWINDOW_PORT )");
        return;
    }
    auto* port = static_cast<InternalScrollWindowPort*>(half);
    oWindow* window = port->window();
    if (window == nullptr || window->ready == 0) {
        return;
    }
    unsigned char orientation = XmHORIZONTAL;
    XtVaGetValues(bar, XmNorientation, &orientation, nullptr);
    if (orientation == XmVERTICAL) {
        (void)port->scrollYFromBar(data->value, /*drawNow=*/true, /*setBar=*/false);
    } else {
        (void)port->scrollXFromBar(data->value, /*drawNow=*/true, /*setBar=*/false);
    }
}

void xScrollWindowCB(Widget bar, XtPointer client, XtPointer call) noexcept {
    if (!xIsLivePort(client)) {
        return;
    }
    xTrampoline([&] { scrolled(bar, client, call); });
}

void xDragTickCB(XtPointer client, XtIntervalId* /*id*/) noexcept {
    *static_cast<bool*>(client) = true;
}

Widget makeBar(const char* name, Widget parent, unsigned char orientation, XtPointer client) {
    Widget bar =
        XtVaCreateManagedWidget(name, xmScrollBarWidgetClass, parent, XmNorientation, orientation,
                                XmNvalue, 0, XmNminimum, 0, XmNmaximum, SCROLL_BAR_RANGE, nullptr);
    if (bar == nullptr) {
        return nullptr;
    }
    XtAddCallback(bar, XmNvalueChangedCallback, xScrollWindowCB, client);
    if (xAppResources().dragScrollbar) {
        XtAddCallback(bar, XmNdragCallback, xScrollWindowCB, client);
    }
    return bar;
}

// A scroll of the picture by delta pixels, positive when it moves right or down.
struct ScrollMove {
    int32_t delta = 0;
    bool vertical = false;
};

// What stays visible of `view` after the scroll, in pixels along the scroll direction.
int32_t stayingSize(const oZone& view, ScrollMove scroll) {
    const int32_t size = scroll.vertical ? view.height() : view.width();
    return size - std::abs(scroll.delta);
}

// Copies the part of the picture that stays visible by |delta| pixels within the window.
// `view` is the view after the scroll, in port coordinates; the port's origin turns it into
// drawing-area pixels. Without a drawable (not realised) there is nothing to copy.
void copyStayingPart(InternalPortBase* half, const oZone& view, oPoint origin, ScrollMove scroll) {
    if (half == nullptr || half->gc == nullptr || half->getDrawable() == 0) {
        return;
    }
    const int32_t shift = std::abs(scroll.delta);
    const int32_t staying = stayingSize(view, scroll);
    const int32_t w = scroll.vertical ? view.width() : staying;
    const int32_t h = scroll.vertical ? staying : view.height();
    // The picture comes from |delta| further along when it moves up or left, and goes
    // |delta| further along when it moves down or right.
    const int32_t from = scroll.delta < 0 ? shift : 0;
    const int32_t to = scroll.delta > 0 ? shift : 0;
    const int32_t left = view.left + origin.x;
    const int32_t top = view.top + origin.y;
    const oPoint source{scroll.vertical ? left : left + from, scroll.vertical ? top + from : top};
    const oPoint target{scroll.vertical ? left : left + to, scroll.vertical ? top + to : top};
    half->setFunction(X_FUNCTION_COPY);
    xNoteScrollCopy();
    XCopyArea(xDisplay(), half->getDrawable(), half->getDrawable(), half->gc, source.x, source.y,
              static_cast<unsigned>(w), static_cast<unsigned>(h), target.x, target.y);
}

// The strip of `view` the scroll uncovers: |delta| pixels at the start (top or left) when the
// picture moved down or right, at the end (bottom or right) when it moved up or left.
oZone uncoveredStrip(const oZone& view, ScrollMove scroll) {
    oZone strip = view;
    if (scroll.vertical && scroll.delta > 0) {
        strip.bottom = strip.top + scroll.delta;
    } else if (scroll.vertical) {
        strip.top = strip.bottom + scroll.delta;
    } else if (scroll.delta > 0) {
        strip.right = strip.left + scroll.delta;
    } else {
        strip.left = strip.right + scroll.delta;
    }
    return strip;
}

// Waits for the next event, or for one drag tick when none is pending, and dispatches it.
void waitForEventOrTick() {
    bool fired = false;
    XtIntervalId tick = 0;
    if (XtAppPending(xAppContext()) == 0) {
        tick = XtAppAddTimeOut(xAppContext(), DRAG_TICK_MS, xDragTickCB, &fired);
    }
    XtAppProcessEvent(xAppContext(), XtIMAll);
    if (tick != 0 && !fired) {
        XtRemoveTimeOut(tick);
    }
}

// How far each bar moves (bar units) while the dragging pointer is outside the drawing area,
// and the bar values it moves from.
struct AutoScroll {
    int32_t acrossFrom = 0;
    int32_t across = 0;
    int32_t downFrom = 0;
    int32_t down = 0;
    [[nodiscard]] bool any() const { return across != 0 || down != 0; }
};

int32_t autoScrollAmount(const InternalScrollWindowPort::BarState& bar, int32_t pointer,
                         int32_t extent) {
    const int32_t room = SCROLL_BAR_RANGE - bar.slider - bar.value;
    return xAutoScrollAmount(pointer, extent, bar.value, room, bar.increment);
}

AutoScroll autoScrollFor(const InternalScrollWindowPort& port, oSize extent, oPoint pointer) {
    const InternalScrollWindowPort::BarState across = port.barState(/*vertical=*/false);
    const InternalScrollWindowPort::BarState down = port.barState(/*vertical=*/true);
    return {across.value, autoScrollAmount(across, pointer.x, extent.width), down.value,
            autoScrollAmount(down, pointer.y, extent.height)};
}

void applyAutoScroll(InternalScrollWindowPort& port, const AutoScroll& step) {
    if (step.across != 0) {
        (void)port.scrollXFromBar(step.acrossFrom - step.across, /*drawNow=*/true,
                                  /*setBar=*/true);
    }
    if (step.down != 0) {
        (void)port.scrollYFromBar(step.downFrom - step.down, /*drawNow=*/true, /*setBar=*/true);
    }
}

// A drawing-area pixel in the pane's port coordinates.
oPoint toPort(const oScrollPane& pane, oPoint device) {
    return {device.x - pane.originX, device.y - pane.originY};
}

void notify(const DragCallback& callback, oPoint point) {
    if (callback) {
        callback(point);
    }
}

} // namespace

InternalScrollWindowPort::InternalScrollWindowPort(oWindow* owner)
    : InternalWindowPort(owner) {
    kind |= iSCROLLWINDOW_PORT;
}

oScrollPane* InternalScrollWindowPort::pane() const {
    oWindow* owner = window();
    auto* content = owner != nullptr ? dynamic_cast<oScrollPane*>(owner->content) : nullptr;
    if (content == nullptr) {
        xAssertFailed(__FILE__, __LINE__, "sp");
    }
    return content;
}

void InternalScrollWindowPort::create(const oZone& zone, bool withMenuBar) {
    QV_CHECK(form == nullptr && shell == nullptr, "(parent == NULL) && (shell == NULL)");
    if (!createFrame(zone)) {
        return;
    }
    // No drop site on the scroll bars: the window takes no drops, so scrolling under a drag
    // from another program would serve nothing, and registering one costs every start-up some
    // twenty round trips to the server for the display's drag-and-drop tables.
    scrolledWindow = XtVaCreateManagedWidget(
        "scrollwindow", xmScrolledWindowWidgetClass, frame, XmNtopAttachment, XmATTACH_FORM,
        XmNbottomAttachment, XmATTACH_FORM, XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment,
        XmATTACH_FORM, XmNscrollBarDisplayPolicy, XmSTATIC, XmNscrollingPolicy,
        XmAPPLICATION_DEFINED, XmNautoDragModel, XmAUTO_DRAG_DISABLED, nullptr);
    if (scrolledWindow == nullptr) {
        xAssertFailed(__FILE__, __LINE__, "scrollwin");
        return;
    }
    auto* client = static_cast<InternalPortBase*>(this);
    horizontalBar = makeBar("hscroll", scrolledWindow, XmHORIZONTAL, client);
    QV_CHECK(horizontalBar != nullptr, "hscroll");
    verticalBar = makeBar("vscroll", scrolledWindow, XmVERTICAL, client);
    QV_CHECK(verticalBar != nullptr, "vscroll");
    Widget canvas = xCreateCanvas(scrolledWindow);
    if (canvas == nullptr) {
        xAssertFailed(__FILE__, __LINE__, "drawarea");
        return;
    }
    area = canvas;
    XmScrolledWindowSetAreas(scrolledWindow, horizontalBar, verticalBar, canvas);
    addMenuBar(withMenuBar);
    finishCreate();
}

void InternalScrollWindowPort::hideScrollBars() {
    for (Widget bar : {horizontalBar, verticalBar}) {
        if (bar != nullptr && XtIsManaged(bar)) {
            XtUnmanageChild(bar);
        }
    }
}

bool InternalScrollWindowPort::scrollBarsShown() const {
    return (horizontalBar != nullptr && XtIsManaged(horizontalBar)) ||
           (verticalBar != nullptr && XtIsManaged(verticalBar));
}

void InternalScrollWindowPort::rescaleBars() {
    oScrollPane* content = pane();
    if (content == nullptr) {
        return;
    }
    xSetScrollBarScale(horizontalBar, content->panoramaWidth, content->bounds.width());
    xSetScrollBarScale(verticalBar, content->panoramaHeight, content->bounds.height());
}

void InternalScrollWindowPort::resized(int32_t newWidth, int32_t newHeight) {
    InternalWindowPort::resized(newWidth, newHeight);
    oScrollPane* content = pane();
    oWindow* owner = window();
    if (content == nullptr || owner == nullptr || owner->ready == 0) {
        return;
    }
    rescaleBars();
    bool changed = false;
    if (content->panoramaWidth < content->width) {
        changed = scrollToX(0, /*drawNow=*/false, /*setBar=*/true) || changed;
    }
    if (content->panoramaHeight < content->height) {
        changed = scrollToY(0, /*drawNow=*/false, /*setBar=*/true) || changed;
    }
    if (changed) {
        content->drawZone(content->bounds);
    }
}

void InternalScrollWindowPort::updateScrollBars() {
    oScrollPane* content = pane();
    if (content == nullptr) {
        return;
    }
    rescaleBars();
    (void)xSetScrollBarValue(horizontalBar, 0, content->panoramaWidth);
    (void)xSetScrollBarValue(verticalBar, 0, content->panoramaHeight);
}

bool InternalScrollWindowPort::scrollToX(int32_t x, bool drawNow, bool setBar) {
    oScrollPane* content = pane();
    if (content == nullptr) {
        return false;
    }
    const int32_t target = xClampScrollPosition(x, content->panoramaWidth, content->width);
    const int32_t old = scrollX;
    scrollX = target;
    content->scrollBy(old - target, /*vertical=*/false, drawNow);
    return setBar ? xSetScrollBarValue(horizontalBar, scrollX, content->panoramaWidth) : true;
}

bool InternalScrollWindowPort::scrollToY(int32_t y, bool drawNow, bool setBar) {
    oScrollPane* content = pane();
    if (content == nullptr) {
        return false;
    }
    const int32_t target = xClampScrollPosition(y, content->panoramaHeight, content->height);
    const int32_t old = scrollY;
    scrollY = target;
    content->scrollBy(old - target, /*vertical=*/true, drawNow);
    return setBar ? xSetScrollBarValue(verticalBar, scrollY, content->panoramaHeight) : true;
}

bool InternalScrollWindowPort::scrollXFromBar(int32_t value, bool drawNow, bool setBar) {
    oScrollPane* content = pane();
    return content != nullptr &&
           scrollToX(xScrollPositionFromBar(value, content->panoramaWidth), drawNow, setBar);
}

bool InternalScrollWindowPort::scrollYFromBar(int32_t value, bool drawNow, bool setBar) {
    oScrollPane* content = pane();
    return content != nullptr &&
           scrollToY(xScrollPositionFromBar(value, content->panoramaHeight), drawNow, setBar);
}

void InternalScrollWindowPort::setPanorama(int32_t panoramaWidth, int32_t panoramaHeight,
                                           const oPoint* reveal) {
    oScrollPane* content = pane();
    if (content == nullptr) {
        return;
    }
    const int32_t visibleWidth = content->bounds.width();
    const int32_t visibleHeight = content->bounds.height();
    const bool atBottom = xScrolledToBottom(scrollY, content->panoramaHeight, visibleHeight);
    content->panoramaWidth = panoramaWidth;
    content->panoramaHeight = panoramaHeight;
    xSetScrollBarScale(horizontalBar, panoramaWidth, visibleWidth);
    xSetScrollBarScale(verticalBar, panoramaHeight, visibleHeight);
    bool changed = false;
    if (content->width > 0 && panoramaWidth > 0 && content->width > panoramaWidth) {
        changed = scrollToX(0, /*drawNow=*/false, /*setBar=*/true);
    }
    if (content->height > 0 && panoramaHeight > 0 && content->height > panoramaHeight) {
        changed = scrollToY(0, /*drawNow=*/false, /*setBar=*/true) || changed;
    }
    if (reveal != nullptr) {
        if (reveal->x < scrollX || reveal->x > scrollX + content->width - 1) {
            (void)scrollToX(reveal->x, !changed, /*setBar=*/true);
        }
        if (reveal->y < scrollY || reveal->y > scrollY + content->height - 1) {
            (void)scrollToY(reveal->y, !changed, /*setBar=*/true);
        }
    } else if (atBottom) {
        (void)scrollToY(panoramaHeight - visibleHeight, !changed, /*setBar=*/true);
    }
    if (changed) {
        content->drawZone(content->bounds);
    }
}

InternalScrollWindowPort::BarState InternalScrollWindowPort::barState(bool vertical) const {
    Widget bar = vertical ? verticalBar : horizontalBar;
    BarState state;
    if (bar == nullptr) {
        return state;
    }
    int value = 0;
    int slider = 0;
    int increment = 0;
    int page = 0;
    XmScrollBarGetValues(bar, &value, &slider, &increment, &page);
    state.value = value;
    state.slider = slider;
    state.increment = increment;
    return state;
}

void xScrollPaneBy(oScrollPane& pane, int32_t delta, bool vertical, bool drawNow) {
    if (delta == 0) {
        return;
    }
    if (vertical) {
        pane.originY += delta;
        oZoneOffset(pane.bounds, 0, -delta);
    } else {
        pane.originX += delta;
        oZoneOffset(pane.bounds, -delta, 0);
    }
    pane.clip = pane.bounds;
    const ScrollMove scroll{delta, vertical};
    if (stayingSize(pane.bounds, scroll) <= 0) {
        // Nothing of the old picture stays visible: the whole view is new.
        if (drawNow) {
            pane.drawZone(pane.bounds);
        } else {
            pane.invalidate(&pane.bounds);
        }
        return;
    }
    const oPoint origin{pane.originX, pane.originY};
    copyStayingPart(pane.nativePort, pane.bounds, origin, scroll);
    const oZone strip = uncoveredStrip(pane.bounds, scroll);
    if (!drawNow) {
        pane.invalidate(&strip);
        return;
    }
    // What the copy could not take is reported later and drawn then (input.cpp): waiting for
    // the report here would cost every scroll a round trip to the server.
    pane.drawZone(strip);
}

int32_t xTrackScrollPaneDrag(oScrollPane& pane, const DragCallback& move,
                             const DragEndCallback& end, const DragCallback& feedback) {
    auto* port = dynamic_cast<InternalScrollWindowPort*>(pane.nativePort);
    Widget area = port != nullptr ? port->drawArea() : nullptr;
    std::optional<PointerState> pointer = xPointerIn(area);
    if (port == nullptr || !pointer) {
        return end ? end({0, 0}) : 0;
    }
    if ((pointer->state & BUTTON_BITS) == 0) {
        // Released before the tracking began (a quick click): it ends where the pointer is,
        // so that a quick click on a button is a click on that button.
        return end ? end(toPort(pane, oPoint{pointer->x, pointer->y})) : 0;
    }
    const oSize extent = port->drawAreaSize();
    const unsigned buttons = pointer->state & BUTTON_BITS;
    oPoint device{pointer->x, pointer->y};
    // The pointer last reported, in drawing-area pixels and in port coordinates.
    oPoint lastDevice{-1, -1};
    oPoint last{-1, -1};
    for (;;) {
        waitForEventOrTick();
        pointer = xPointerIn(area);
        if (!pointer || (pointer->state & BUTTON_BITS) != buttons) {
            break;
        }
        device = {pointer->x, pointer->y};
        if (device != lastDevice) {
            lastDevice = device;
            last = toPort(pane, device);
            xSetModifierState(pointer->state);
            notify(move, last);
        }
        const AutoScroll step = autoScrollFor(*port, extent, device);
        if (!step.any()) {
            continue;
        }
        // The caller takes its drag feedback away before the picture moves and draws it back
        // after, at the same point.
        notify(feedback, last);
        applyAutoScroll(*port, step);
        notify(feedback, last);
        last = toPort(pane, device);
        notify(move, last);
    }
    return end ? end(toPort(pane, device)) : 0;
}

} // namespace qv
