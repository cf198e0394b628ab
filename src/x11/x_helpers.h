#pragma once

// Small X helpers shared by the drawing, window and clipboard code. Rectangles cross this
// header as DeviceRect, laid out as Xlib's XRectangle, so that no X header leaks out.

#include <cstdint>
#include <optional>
#include <vector>

#include "framework/forward.h"

struct _XGC;       // NOLINT(bugprone-reserved-identifier): an X type
union _XEvent;     // NOLINT(bugprone-reserved-identifier): an X type
struct _WidgetRec; // NOLINT(bugprone-reserved-identifier): an X type

namespace qv {

// Where the pointer is: in the window's coordinates, on the root window, and the
// modifier and button state.
struct PointerState {
    int32_t x = 0;
    int32_t y = 0;
    int32_t rootX = 0;
    int32_t rootY = 0;
    uint32_t state = 0;
};

// Sends what is queued and waits until the server has handled it.
void xWaitForServer();

// The pointer over `area`'s window; none when the area has no window yet or the pointer is
// on another screen.
[[nodiscard]] std::optional<PointerState> xPointerIn(_WidgetRec* area);

// An X rectangle: 16-bit position and size.
struct DeviceRect {
    int16_t x = 0;
    int16_t y = 0;
    uint16_t width = 0;
    uint16_t height = 0;
};

// x = left, y = top, width = right - left, height = bottom - top, each as 16 bits.
[[nodiscard]] DeviceRect xZoneToXRect(const oZone& zone);
// xZoneToXRect moved by the port's origin; a negative x or y becomes 0 and the size
// shrinks by as much.
[[nodiscard]] DeviceRect xZoneToDeviceRect(const oGraphPort& port, const oZone& zone);
// The zone's four edges from the rectangle; its offsets are kept.
void xRectToZone(const DeviceRect& rect, oZone& zone);
// The four edges equal; the offsets are not compared.
[[nodiscard]] bool xSameZone(const oZone& a, const oZone& b);

// Dash styles scale with the width: dotted {w, 3w}, dashed {4w, 4w}. Each dash length is one
// byte on the wire, so it is clamped to 1..255 (a wrapped 0 is refused by the server).
// False, changing nothing, for a width <= 0.
bool xSetLineStyle(_XGC* gc, int32_t width, int32_t style);
// The dash bytes xSetLineStyle sets for a width and style; empty for solid lines.
[[nodiscard]] std::vector<uint8_t> xDashBytes(int32_t width, int32_t style);

// Negative sizes are turned positive and the origin moved by them.
void xFillArcNorm(unsigned long drawable, _XGC* gc, int32_t x, int32_t y, int32_t w, int32_t h);
void xFillRectNorm(unsigned long drawable, _XGC* gc, int32_t x, int32_t y, int32_t w, int32_t h);
void xDrawRectNorm(unsigned long drawable, _XGC* gc, int32_t x, int32_t y, int32_t w, int32_t h);

// A copy within a window that scrolls it is about to be requested (its protocol serial is
// kept); whether one was requested after the request of serial `serial`.
void xNoteScrollCopy() noexcept;
[[nodiscard]] bool xScrolledSince(unsigned long serial) noexcept;
// The last window below the root on the way up from `window`.
[[nodiscard]] unsigned long xFindTopLevelWindow(unsigned long window);
// The whole property: data, item size in bytes (format / 8) and item count. Format-32 items
// arrive from Xlib as longs and are handed back as 32-bit values. On failure the property is
// deleted and false returned.
bool xGetWindowPropertyData(unsigned long window, unsigned long property, unsigned long& type,
                            int32_t& itemSize, int32_t& itemCount, std::vector<uint8_t>& data,
                            bool deleteProperty);
// Polls for an event of the type (of the window when it is not 0) every 50 ms until the
// timeout; polls once even for a timeout of 0.
bool xWaitForTypedEvent(unsigned long window, int32_t type, _XEvent* event, int32_t timeoutMs);
// Sends what is queued, then waits at most `timeoutMs` for something to read on the display's
// connection and queues what came. A stop signal that came before or meanwhile is served at
// once (which ends the program): a wait outside the event loop must not hold it.
void xWaitForConnection(int32_t timeoutMs);

} // namespace qv
