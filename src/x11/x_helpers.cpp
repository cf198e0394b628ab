/*
 * Fits zones, line styles and shapes to what X requests can hold, and wraps queries and bounded
 * waits on the server. The shape calls first make sizes positive, then pass a shape that fits as
 * it is and cut or drop one that does not. Scroll copies are remembered as one file-wide serial,
 * which xNoteScrollCopy sets and xScrolledSince compares. Some functions do nothing without a
 * display; the others need it open before they are called.
 */
#include "x11/x_helpers.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <poll.h>
#include <thread>

#include <X11/Intrinsic.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "base/stop_signals.h"
#include "framework/graph_port.h"
#include "framework/zone.h"
#include "x11/graphics.h"
#include "x11/x_coordinates.h"

namespace qv {
namespace {

constexpr int32_t DOTTED_OFF = 3;
constexpr int32_t DASHED_LENGTH = 4;
constexpr int32_t DASH_MAX = 255;
constexpr int32_t POLL_MS = 50;
// X measures arc angles in 64ths of a degree, so a full turn is 23040.
constexpr int32_t FULL_CIRCLE = 360 * 64;
constexpr int FORMAT_32 = 32;
constexpr int BITS_PER_BYTE = 8;

// The lower bound keeps a dash from being 0, the upper one keeps it from wrapping: a dashed line
// of width 100 asks for 400 and gets 255.
uint8_t dashByte(int64_t length) {
    return static_cast<uint8_t>(std::clamp<int64_t>(length, 1, DASH_MAX));
}

// Moves the origin by a negative size and makes the size positive.
void normalise(int32_t& x, int32_t& y, int32_t& w, int32_t& h) {
    if (w < 0) {
        // The origin has to move before the sign is turned: x = 10, w = -4 becomes x = 6, w = 4,
        // the same span.
        x += w;
        w = -w;
    }
    if (h < 0) {
        y += h;
        h = -h;
    }
}

// Whether a normalised rectangle goes to X as it is.
bool fitsWhole(int32_t x, int32_t y, int32_t w, int32_t h) {
    // The far edges are added in 64 bits, so a huge size cannot overflow and seem to fit.
    return xFitsCoordinates(x, y) && int64_t{x} + w <= X_COORDINATE_MAX &&
           int64_t{y} + h <= X_COORDINATE_MAX;
}

} // namespace

// Nothing is clamped here: the casts keep the low 16 bits, so the caller must pass edges that fit
// and a right and bottom not below left and top.
DeviceRect xZoneToXRect(const oZone& zone) {
    return {static_cast<int16_t>(zone.left), static_cast<int16_t>(zone.top),
            static_cast<uint16_t>(zone.right - zone.left),
            static_cast<uint16_t>(zone.bottom - zone.top)};
}

DeviceRect xZoneToDeviceRect(const oGraphPort& port, const oZone& zone) {
    int32_t x = zone.left + port.originX;
    int32_t y = zone.top + port.originY;
    int32_t w = zone.right - zone.left;
    int32_t h = zone.bottom - zone.top;
    // A left edge of -10 with an origin of 4 and a width of 50 gives x = -6, which becomes x = 0
    // and width 44. A zone wholly left of 0 ends with a negative width, which the return turns
    // into 0.
    if (x < 0) {
        w += x;
        x = 0;
    }
    if (y < 0) {
        h += y;
        y = 0;
    }
    return {static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<uint16_t>(std::max(w, 0)),
            static_cast<uint16_t>(std::max(h, 0))};
}

void xRectToZone(const DeviceRect& rect, oZone& zone) {
    zone.left = rect.x;
    zone.top = rect.y;
    zone.right = rect.x + rect.width;
    zone.bottom = rect.y + rect.height;
}

bool xSameZone(const oZone& a, const oZone& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

std::vector<uint8_t> xDashBytes(int32_t width, int32_t style) {
    // Widened so that three or four times the width cannot overflow before dashByte clamps it.
    const int64_t w = width;
    switch (static_cast<LineStyle>(style)) {
    case LineStyle::DASH_DOTTED:
        return {dashByte(w), dashByte(DOTTED_OFF * w)};
    case LineStyle::DASH_DASHED:
        return {dashByte(DASHED_LENGTH * w), dashByte(DASHED_LENGTH * w)};
    case LineStyle::DASH_SOLID:
        break;
    }
    return {};
}

bool xSetLineStyle(_XGC* gc, int32_t width, int32_t style) {
    if (width <= 0) {
        return false;
    }
    const std::vector<uint8_t> dashes = xDashBytes(width, style);
    if (!dashes.empty()) {
        XSetDashes(xDisplay(), gc, 0, reinterpret_cast<const char*>(dashes.data()),
                   static_cast<int>(dashes.size()));
    }
    // LineOnOffDash draws only the "on" dashes and leaves the gaps as they were. The dash list set
    // above has no effect on a solid line, so it is not reset for one.
    XSetLineAttributes(xDisplay(), gc, static_cast<unsigned>(width),
                       dashes.empty() ? LineSolid : LineOnOffDash, CapProjecting, JoinMiter);
    return true;
}

void xFillArcNorm(unsigned long drawable, _XGC* gc, int32_t x, int32_t y, int32_t w, int32_t h) {
    normalise(x, y, w, h);
    // Cut, an arc would change its shape: one reaching past X's range is left out.
    if (!fitsWhole(x, y, w, h)) {
        return;
    }
    XFillArc(xDisplay(), drawable, gc, x, y, static_cast<unsigned>(w), static_cast<unsigned>(h), 0,
             FULL_CIRCLE);
}

void xFillRectNorm(unsigned long drawable, _XGC* gc, int32_t x, int32_t y, int32_t w, int32_t h) {
    normalise(x, y, w, h);
    // The order matters: a rectangle that fits is passed on uncut, even when it begins below
    // X_CLIP_MIN.
    if (!fitsWhole(x, y, w, h) && !xClipRect(x, y, w, h)) {
        return;
    }
    XFillRectangle(xDisplay(), drawable, gc, x, y, static_cast<unsigned>(w),
                   static_cast<unsigned>(h));
}

void xDrawRectNorm(unsigned long drawable, _XGC* gc, int32_t x, int32_t y, int32_t w, int32_t h) {
    normalise(x, y, w, h);
    // A cut edge lands outside every drawable, so the visible edges stay where they were.
    if (!fitsWhole(x, y, w, h) && !xClipRect(x, y, w, h)) {
        return;
    }
    XDrawRectangle(xDisplay(), drawable, gc, x, y, static_cast<unsigned>(w),
                   static_cast<unsigned>(h));
}

namespace {
// Serial of the last noted scroll copy. While it is 0 no copy has been noted, and xScrolledSince
// answers false for any serial.
unsigned long _lastScrollCopy = 0;
} // namespace

void xNoteScrollCopy() noexcept {
    if (xDisplay() != nullptr) {
        // NextRequest is the serial the next request will carry, so this must be called right
        // before the copy, with no other request between.
        _lastScrollCopy = NextRequest(xDisplay());
    }
}

bool xScrolledSince(unsigned long serial) noexcept {
    return _lastScrollCopy > serial;
}

unsigned long xFindTopLevelWindow(unsigned long window) {
    Window current = window;
    for (;;) {
        Window root = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        // A failed query ends the climb at the last window reached.
        if (XQueryTree(xDisplay(), current, &root, &parent, &children, &count) == 0) {
            return current;
        }
        if (children != nullptr) {
            // Xlib allocates the child list even though only the parent is wanted, so it is freed
            // on each round.
            XFree(children);
        }
        // The parent is 0 only when the starting window is itself a root, which is then returned.
        if (parent == 0 || parent == root) {
            return current;
        }
        current = parent;
    }
}

bool xGetWindowPropertyData(unsigned long window, unsigned long property, unsigned long& type,
                            int32_t& itemSize, int32_t& itemCount, std::vector<uint8_t>& data,
                            bool deleteProperty) {
    Display* d = xDisplay();
    Atom actualType = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* bytes = nullptr;
    // The property goes even when deleteProperty is false, and the flush sends the deletion
    // without waiting for later requests.
    const auto fail = [&] {
        XDeleteProperty(d, window, property);
        XFlush(d);
        return false;
    };
    // Asking for a length of 0 transfers no data but reports in remaining how many bytes the
    // property holds, which sizes the second request.
    if (XGetWindowProperty(d, window, property, 0, 0, False, AnyPropertyType, &actualType, &format,
                           &count, &remaining, &bytes) != Success) {
        return fail();
    }
    if (bytes != nullptr) {
        XFree(bytes);
    }
    // Xlib counts the length in 32-bit units, so the bytes are rounded up: 10 bytes need 3 units.
    const long words = static_cast<long>((remaining + 3) / 4);
    if (XGetWindowProperty(d, window, property, 0, words, deleteProperty ? True : False,
                           AnyPropertyType, &actualType, &format, &count, &remaining,
                           &bytes) != Success) {
        return fail();
    }
    // Bytes still remaining mean that the property grew between the two requests; a format of 0
    // means that it does not exist.
    if (remaining != 0 || format == 0) {
        if (bytes != nullptr) {
            XFree(bytes);
        }
        return fail();
    }
    type = actualType;
    itemSize = format / BITS_PER_BYTE;
    itemCount = static_cast<int32_t>(count);
    // Sized by the property's own format, not by Xlib's array: three format-32 items take 12 bytes
    // here, though they arrive as 24 where long has 8 bytes.
    data.assign(count * static_cast<size_t>(itemSize), 0);
    if (format == FORMAT_32) {
        // Xlib hands format-32 items over as longs.
        const auto* longs = reinterpret_cast<const long*>(bytes);
        for (unsigned long i = 0; i < count; ++i) {
            const auto v = static_cast<uint32_t>(longs[i]);
            std::memcpy(data.data() + i * sizeof v, &v, sizeof v);
        }
    } else if (count > 0) {
        std::memcpy(data.data(), bytes, data.size());
    }
    XFree(bytes);
    return true;
}

bool xWaitForTypedEvent(unsigned long window, int32_t type, _XEvent* event, int32_t timeoutMs) {
    const auto start = std::chrono::steady_clock::now();
    bool flushed = false;
    for (;;) {
        const Bool found = window != 0 ? XCheckTypedWindowEvent(xDisplay(), window, type, event)
                                       : XCheckTypedEvent(xDisplay(), type, event);
        if (found != 0) {
            return true;
        }
        // The request that should bring the event may still be queued on this side. One flush is
        // enough, as the loop makes no further requests.
        if (!flushed) {
            XFlush(xDisplay());
            flushed = true;
        }
        const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - start);
        // Tested after the search and before the sleep, so the wait can overrun by up to one
        // interval: a timeout of 120 ms is noticed at about 150 ms.
        if (elapsed.count() >= timeoutMs) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(POLL_MS));
    }
}

namespace {

void serveWaitingStop() {
    if (xPendingStopSignal() != 0) {
        xDrainStopSignalPipe();
        xServeStopSignal();
    }
}

} // namespace

void xWaitForConnection(int32_t timeoutMs) {
    Display* d = xDisplay();
    if (d == nullptr) {
        return;
    }
    serveWaitingStop();
    XFlush(d);
    std::array<pollfd, 2> watched{
        {{ConnectionNumber(d), POLLIN, 0}, {xStopSignalPipe(), POLLIN, 0}}};
    // Without a stop pipe its descriptor is negative and only the connection is watched. A
    // negative timeout is raised to 0 because poll would take it as waiting for ever.
    const nfds_t count = watched[1].fd >= 0 ? 2 : 1;
    (void)::poll(watched.data(), count, std::max(timeoutMs, 0));
    // Poll's result is not needed: whether it ended by data, timeout or an interrupting signal,
    // the stop signal is looked for again and the connection is read.
    serveWaitingStop();
    (void)XEventsQueued(d, QueuedAfterReading);
}

void xWaitForServer() {
    if (xDisplay() != nullptr) {
        XSync(xDisplay(), False);
    }
}

std::optional<PointerState> xPointerIn(Widget area) {
    if (area == nullptr || xDisplay() == nullptr || XtWindow(area) == 0) {
        return std::nullopt;
    }
    Window root = 0;
    Window child = 0;
    int rootX = 0;
    int rootY = 0;
    int x = 0;
    int y = 0;
    unsigned state = 0;
    if (XQueryPointer(xDisplay(), XtWindow(area), &root, &child, &rootX, &rootY, &x, &y, &state) ==
        0) {
        return std::nullopt;
    }
    return PointerState{x, y, rootX, rootY, state};
}

} // namespace qv
