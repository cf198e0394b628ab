#pragma once

// The graph port: the one drawing interface through which everything is drawn, on screen,
// into off-screen pictures and into PostScript. Concrete ports override the operations they
// implement; an operation a port does not implement logs an internal check and draws
// nothing.

#include <cstdint>
#include <span>
#include <string_view>

#include "framework/colour.h"
#include "framework/forward.h"
#include "framework/measure_port.h"
#include "framework/zone.h"
#include "x11/forward.h"

namespace qv {

// How drawn pixels combine with the destination.
enum class TransferMode : uint8_t {
    TM_COPY = 1,   // source replaces the destination
    TM_AND = 2,    // destination AND source
    TM_INVERT = 13 // every destination pixel inverted; drawing twice restores the picture
};

// Dash patterns of lines and frames, in multiples of the line width.
enum class LineStyle : int32_t {
    DASH_SOLID = 0,
    DASH_DOTTED = 1, // on 1, off 3
    DASH_DASHED = 2, // on 4, off 4
};

// Quality argument of restoreStretch that asks for bilinear filtering.
constexpr int32_t STRETCH_BILINEAR = 3;

// drawWrappedText draws at most this many lines and drops the rest of the text.
constexpr int32_t WRAPPED_TEXT_MAX_LINES = 100;

class oGraphPort : public oMeasurePort {
public:
    oGraphPort() = default;
    ~oGraphPort() override = default;
    oGraphPort(const oGraphPort&) = delete;
    oGraphPort& operator=(const oGraphPort&) = delete;
    oGraphPort(oGraphPort&&) = delete;
    oGraphPort& operator=(oGraphPort&&) = delete;

    // Text: baseline at y, starting at x. A null colour is the default foreground.
    virtual void drawString(std::string_view text, int32_t font, int32_t x, int32_t y);
    virtual void drawDeluxeString(std::string_view text, int32_t font, int32_t x, int32_t y,
                                  const oColor* color, TransferMode mode);
    // No port draws rotated or Asian text.
    virtual void drawRotatedString(std::string_view text, int32_t font, int32_t x, int32_t y,
                                   int32_t angle);
    virtual void drawAsianString(std::string_view text, int32_t font, int32_t x, int32_t y);

    // Polylines: the pen operations are valid only between startDeluxeLine (or startLine)
    // and endLine. Only one polyline may be in progress in the whole program.
    virtual void startDeluxeLine(int32_t width, const oColor* color, LineStyle style,
                                 TransferMode mode);
    virtual void startLine(int32_t width);
    virtual void moveTo(int32_t x, int32_t y);
    virtual void move(int32_t dx, int32_t dy);
    virtual void lineTo(int32_t x, int32_t y);
    virtual void line(int32_t dx, int32_t dy);
    virtual void dotAt(int32_t x, int32_t y);
    // A rounded corner from the pen toward (x1, y1) and (x2, y2) with radius r.
    virtual void arct(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t r);
    virtual void endLine();

    // Areas.
    virtual void paintZone(const oZone& zone, const oColor* color);
    virtual void eraseZone(const oZone& zone);
    virtual void eraseArea(xRegion& region);
    // Fills with `fill` (null: no fill) and, when lineWidth > 0, outlines the closed polygon
    // in foreColor. `shape` is a hint: 1 non-convex, 3 convex, anything else complex.
    virtual void paintPolygon(std::span<const oPoint> points, const oColor* fill, TransferMode mode,
                              int32_t lineWidth, int32_t shape);
    // The outline lies inside the zone.
    virtual void frameZone(const oZone& zone, int32_t lineWidth, const oColor* color,
                           LineStyle style, TransferMode mode);
    // Fills the ellipse inscribed in the zone with foreColor.
    virtual void paintCircle(const oZone& zone);
    // `count` integral signs, each `spacing` right of the one before.
    virtual void integralSign(const oZone& zone, int32_t spacing, int32_t count, uint32_t flags,
                              int32_t stroke, bool noDraw);
    // A quarter-elliptic crescent; quadrant 1..4 is upper right, lower right, lower left,
    // upper left.
    virtual void paintHorn(const oZone& zone, int32_t stroke, int32_t quadrant,
                           int32_t orientation);
    // True when a rectangle of `size` at (x, y) lies inside `bounds`.
    virtual bool containsRect(int32_t x, int32_t y, oSize size);

    // Pictures and image resources.
    virtual void savePix(int32_t x, int32_t y, oPixMap& picture);
    virtual void restorePix(int32_t x, int32_t y, oPixMap& picture);
    virtual void restoreStretch(const oZone& zone, oPixMap& picture, int32_t quality);
    virtual void restoreColorize(int32_t x, int32_t y, oPixMap& picture, const oColor* fore,
                                 const oColor* back);
    virtual void drawImage(int32_t rid, const oZone& zone, const oColor* fore, const oColor* back,
                           TransferMode mode);
    virtual void stretchImage(int32_t rid, const oZone& zone);

    // clip = zone intersected with bounds; null resets the clip to bounds.
    virtual void clipToZone(const oZone* zone);
    // Null colours set the defaults: opaque black and opaque white.
    virtual void setColors(const oColor* fore, const oColor* back);
    // Debug aid: ticks and labels every 25 units down both sides of the bounds.
    virtual void drawGrid();

    // Moves the port so that its bounds start at (x, y); the clip moves with them, so the
    // device pixels it covers stay the same.
    void setOrigin(int32_t x, int32_t y);
    // Draws the text into the zone, breaking lines at spaces and line breaks; a word wider
    // than the zone is cut. At most WRAPPED_TEXT_MAX_LINES lines are drawn.
    void drawWrappedText(std::string_view text, int32_t font, const oZone& zone);

    // Added to every coordinate a native port receives.
    int32_t originX = 0;
    int32_t originY = 0;
    // Size of the drawable in pixels.
    int32_t width = 0;
    int32_t height = 0;
    // The drawable area and the current clip, in port coordinates.
    oZone bounds;
    oZone clip;
    oColor foreColor = DEFAULT_FORE_COLOR;
    oColor backColor = DEFAULT_BACK_COLOR;
};

// True only for ports that write PostScript; layout asks it to skip screen-only shortcuts.
[[nodiscard]] bool isPrinter(const oGraphPort& port);

} // namespace qv
