/*
 * Converts between a scrolled pane's panorama coordinates and its window's, and splits each redraw
 * into picture and blank margin. Invalidated zones go out to the parent in window coordinates; the
 * exposed zone comes back the same way and is clipped to the visible part. Panorama changes,
 * scrolling and dragging are passed on to the window's port code.
 */
#include "x11/scroll_pane.h"

#include <memory>

#include "base/assert_log.h"
#include "x11/embedded_window.h"
#include "x11/window.h"
#include "x11/window_port.h"

namespace qv {

void oScrollPane::invalidate(const oZone* zone) {
    oPane* up = parent != this ? parent : nullptr;
    if (up == nullptr) {
        return;
    }
    if (zone == nullptr) {
        up->invalidate(&location);
        return;
    }
    oZone moved = *zone;
    // With location.left 0 and bounds.left 100, a zone starting at 130 in the panorama starts at
    // 30 in the window; redraw() applies the opposite shift.
    oZoneOffset(moved, location.left - bounds.left, location.top - bounds.top);
    up->invalidate(&moved);
}

const oZone* _redrawZone = nullptr;

void oScrollPane::redraw() {
    QV_CHECK(panoramaWidth >= 0 && panoramaHeight >= 0, "setPanorama() never called");
    if (_redrawZone == nullptr) {
        drawZone(bounds);
        return;
    }
    oZone exposed = *_redrawZone;
    oZoneOffset(exposed, bounds.left - location.left, bounds.top - location.top);
    oZone part;
    if (oZoneIntersect(exposed, bounds, part)) {
        drawZone(part);
    }
}

void oScrollPane::drawZone(const oZone& zone) {
    const oZone panorama{0, 0, panoramaWidth, panoramaHeight, 0, 0};
    oZone inside = zone;
    if (oZoneIntersect(zone, panorama, inside)) {
        drawView(inside);
    } else {
        // Nothing of the panorama lies in the zone: all of it is erased below.
        inside = {zone.left, zone.top, zone.left, zone.top, 0, 0};
    }
    // The top and bottom strips span the full width, the side strips only the rows between, so
    // none overlap. For a 300 by 200 panorama and a zone of 400 by 250 from the origin, rows 200
    // to 250 are erased across, then columns 300 to 400 beside the picture.
    if (zone.top < inside.top) {
        eraseZone({zone.left, zone.top, zone.right, inside.top, 0, 0});
    }
    if (inside.bottom < zone.bottom) {
        eraseZone({zone.left, inside.bottom, zone.right, zone.bottom, 0, 0});
    }
    if (zone.left < inside.left) {
        eraseZone({zone.left, inside.top, inside.left, inside.bottom, 0, 0});
    }
    if (inside.right < zone.right) {
        eraseZone({inside.right, inside.top, zone.right, inside.bottom, 0, 0});
    }
}

oWindow* oScrollPane::newScrollingWindow(oScrollPane* pane, const char* title, const oZone* zone,
                                         uint8_t flags) {
    QV_CHECK((flags & oScrollingWin) == 0, "(winflags & oScrollingWin) == 0");
    // Negative sizes mark the panorama as not set yet, which redraw() checks for.
    pane->panoramaWidth = -1;
    pane->panoramaHeight = -1;
    std::unique_ptr<oWindow> made = oNewWindowFor(flags);
    pane->parent = made.get();
    // Linked before open() because the scrolling port finds its pane through the window's content.
    made->content = pane;
    made->open(title, zone, static_cast<uint8_t>(flags | oScrollingWin));
    pane->attach(made.get(), made->bounds, {0, 0});
    // The window leaves its unique_ptr here, so nothing in this function deletes it any more.
    return made.release();
}

void oScrollPane::setPanorama(oScrollPane* pane, int32_t panoramaWidth, int32_t panoramaHeight,
                              const oPoint* reveal) {
    if (pane->parent == nullptr) {
        xAssertFailed(__FILE__, __LINE__, "parent");
        return;
    }
    auto* window = dynamic_cast<oWindow*>(pane->parent);
    auto* port =
        window != nullptr ? dynamic_cast<InternalScrollWindowPort*>(window->nativePort) : nullptr;
    if (port == nullptr) {
        xAssertFailed(__FILE__, __LINE__, "iswp->isPortType(iSCROLLWINDOW_PORT)");
        return;
    }
    port->setPanorama(panoramaWidth, panoramaHeight, reveal);
}

void oScrollPane::scrollBy(int32_t delta, bool vertical, bool drawNow) {
    xScrollPaneBy(*this, delta, vertical, drawNow);
}

int32_t oScrollPane::trackDrag(const DragCallback& move, const DragEndCallback& end,
                               const DragCallback& feedback) {
    return xTrackScrollPaneDrag(*this, move, end, feedback);
}

} // namespace qv
