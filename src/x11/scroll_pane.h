#pragma once

// Scrolled panes: a window-sized view of a larger drawing, the panorama, scrolled with the two
// bars of its window. The pane's coordinates are panorama coordinates: bounds is the visible
// part and moves as the pane scrolls, while location stays. A scrolled pane is the content of
// a scrolling window.

#include <cstdint>

#include "x11/pane.h"

namespace qv {

// While a window redraws after an expose: the exposed part, in the window's coordinates, so
// that scrolled panes draw only that; null redraws everything visible.
extern const oZone* _redrawZone;

class oScrollPane : public oEmbeddedPane {
public:
    oScrollPane() = default;
    ~oScrollPane() override = default;
    oScrollPane(const oScrollPane&) = delete;
    oScrollPane& operator=(const oScrollPane&) = delete;
    oScrollPane(oScrollPane&&) = delete;
    oScrollPane& operator=(oScrollPane&&) = delete;

    // Follows the mouse and scrolls while it is outside the window: feedback is called
    // before and after each automatic scroll (to take drag feedback away and draw it back).
    int32_t trackDrag(const DragCallback& move, const DragEndCallback& end,
                      const DragCallback& feedback = {}) override;
    // Zones are moved into the window's coordinates, not clipped.
    void invalidate(const oZone* zone) override;
    bool keyDown(int32_t /*keyCode*/) override { return false; }
    bool textInput(uint16_t /*character*/) override { return false; }
    void redraw() override;
    void activate() override {}
    void deactivate() override {}
    void blinkCaret() override {}
    bool idle() override { return false; }
    // Draws a part of the panorama; the panes that show something implement it.
    virtual void drawView(const oZone& /*zone*/) {}

    // Makes a scrolling window for the pane; flags must not hold oScrollingWin.
    static oWindow* newScrollingWindow(oScrollPane* pane, const char* title, const oZone* zone,
                                       uint8_t flags);
    // Sets the panorama's size; with a reveal point the view scrolls to show it, without one
    // a view at the bottom stays at the bottom.
    static void setPanorama(oScrollPane* pane, int32_t panoramaWidth, int32_t panoramaHeight,
                            const oPoint* reveal);
    // Draws the zone: the panorama part through drawView, the rest erased.
    void drawZone(const oZone& zone);
    // Scrolls the picture by delta pixels (positive: right or down) by copying what stays
    // visible and drawing or invalidating the strip uncovered.
    void scrollBy(int32_t delta, bool vertical, bool drawNow);

    int32_t panoramaWidth = -1;
    int32_t panoramaHeight = -1;
};

} // namespace qv
