/*
 * Draws text, lines, shapes and images of a port with Xlib calls on the drawable and GC of its X
 * half. A typical drawing method fetches that half, gives up if it is null, sets colour and
 * function on the GC, adds the port's origin and issues the request. Polylines span several calls:
 * startDeluxeLine prepares the GC, the pen methods draw with it as it stands, and endLine puts the
 * foreground back. The line state, the polygon buffer and the cache of scaled images are shared by
 * every port in the process, so a line begun on one port must end before another begins on a
 * different one.
 */
#include "x11/native_port.h"

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "base/assert_log.h"
#include "framework/colour.h"
#include "framework/horn_raster.h"
#include "framework/pixel_format.h"
#include "framework/thin_outlines.h"
#include "framework/zone.h"
#include "gen/atlas_rects.h"
#include "x11/colour_manager.h"
#include "x11/font_table.h"
#include "x11/graphics.h"
#include "x11/image_atlas.h"
#include "x11/pixmap.h"
#include "x11/port_base.h"
#include "x11/region.h"
#include "x11/resources.h"
#include "x11/x_coordinates.h"
#include "x11/x_helpers.h"

namespace qv {
namespace {

constexpr int32_t SHAPE_HINT_IGNORED = 0x4;
constexpr int32_t SHAPE_NONCONVEX = 1;
constexpr int32_t SHAPE_CONVEX = 3;
// A picture with one of these bits set has colours of its own, so restoreColorize copies it
// unchanged instead of painting it in two colours.
constexpr uint32_t COLOUR_FORMATS = OCC_COLOR | OCC_32BIT | OCC_8BIT | OCC_16BIT;

// The one polyline in progress in the whole program.
struct LineState {
    // Kept in port coordinates, without the origin or the half-width shift; lineTo adds both as it
    // draws.
    oPoint pen;
    bool inLine = false;
    // Stays set after endLine; lineTo halves it for its shift and dotAt chooses its way of drawing
    // by it.
    int32_t width = 0;
    // The foreground pixel that endLine writes back to the GC.
    uint32_t savedPixel = 0;
};
LineState lineState;

// Reused across polygons; never shrinks.
std::vector<XPoint> polygonBuffer;

// Scaled image resources: the first size each rid was stretched to.
std::map<int32_t, std::unique_ptr<InternalPixmapPort>> scaledImages;

// Narrows to the short fields of XPoint without a range check, so larger values would wrap.
// fillPolygon and paintPolygon test each point with xFitsCoordinates before they convert it.
XPoint toX(oPoint p) {
    return {static_cast<short>(p.x), static_cast<short>(p.y)};
}

// An image resource: a rectangle of the colour image atlas, or the bits of a monochrome
// bitmap. The record's own type tells which, since both share the image table.
struct ImageSource {
    int32_t type = 0;
    const ImageInfo* info = nullptr;
};

// A null info in the result means there is nothing to draw. An invalid rid, a colour image without
// info and a monochrome one without bits are logged; a resource of another type gives null
// quietly.
ImageSource imageOf(int32_t rid) {
    ImageSource source;
    if (!xIsValidRid(rid)) {
        xAssertFailed(__FILE__, __LINE__, "res");
        return source;
    }
    const ResRecord* record = xResTableEntry(rid);
    source.type = record->type;
    source.info = record->extra.image;
    if (source.type == RT_CImage && source.info == nullptr) {
        xAssertFailed(__FILE__, __LINE__, "color_image_res");
    } else if (source.type == RT_MImage &&
               (source.info == nullptr || source.info->bits == nullptr)) {
        xAssertFailed(__FILE__, __LINE__, "image_res");
        // A bitmap without bits is as useless as one without info, so both look the same to the
        // callers.
        source.info = nullptr;
    } else if (source.type != RT_CImage && source.type != RT_MImage) {
        source.info = nullptr;
    }
    return source;
}

// Copies the image at its own size to (x, y) of the drawable, a monochrome one in the two
// pixels.
void copyImage(int32_t rid, const ImageSource& source, Drawable to, GC gc, int32_t x, int32_t y,
               uint32_t fore, uint32_t back) {
    const ImageInfo* info = source.info;
    // The position must already include the origin. One that does not fit X coordinates draws
    // nothing, since it would wrap to another place.
    if (info == nullptr || !xFitsCoordinates(x, y)) {
        return;
    }
    if (source.type == RT_CImage) {
        const AtlasRect* rect = xAtlasRect(extractIndex(rid));
        // A colour image that has no atlas rectangle or no pixmap is left out silently, while the
        // monochrome path below logs the same failure. The two pixels play no part for colour
        // images.
        const unsigned long pixmap = rect != nullptr ? xAtlasPicturePixmap(*rect) : 0;
        if (pixmap != 0) {
            XCopyArea(xDisplay(), pixmap, to, gc, 0, 0, info->width, info->height, x, y);
        }
        return;
    }
    // The two pixels are part of the request, so the copy below is a plain XCopyArea and needs no
    // foreground or background in the GC.
    const MonoImage* bitmap = xGetMonoImagePixmap(rid, fore, back, xgGraph.rootWindow, _rootDepth);
    if (bitmap == nullptr || bitmap->pixmap == 0) {
        xAssertFailed(__FILE__, __LINE__, "ppm");
        return;
    }
    XCopyArea(xDisplay(), bitmap->pixmap, to, gc, 0, 0, info->width, info->height, x, y);
}

// Takes device coordinates and adds no origin. One point out of range drops the whole polygon,
// since leaving out just that point would change its shape. Complex lets the outline be concave or
// cross itself.
void fillPolygon(Drawable d, GC gc, const std::vector<oPoint>& points) {
    std::vector<XPoint> xs;
    xs.reserve(points.size());
    for (oPoint p : points) {
        if (!xFitsCoordinates(p.x, p.y)) {
            return;
        }
        xs.push_back(toX(p));
    }
    if (xs.size() >= 2) {
        XFillPolygon(xDisplay(), d, gc, xs.data(), static_cast<int>(xs.size()), Complex,
                     CoordModeOrigin);
    }
}

// The zone is in device coordinates, as for fillPolygon.
void fillInscribed(Drawable d, GC gc, const oZone& z) {
    xFillArcNorm(d, gc, z.left, z.top, z.width(), z.height());
}

} // namespace

// The failure is logged once per call and the caller goes on with null, so each user must test the
// result before touching the GC.
InternalPortBase* oNativePort::half() {
    if (nativePort == nullptr) {
        xAssertFailed(__FILE__, __LINE__, "ipb");
    }
    return nativePort;
}

// The y given is the baseline, as XDrawString takes it, not the top of the text.
void oNativePort::drawDeluxeString(std::string_view text, int32_t font, int32_t x, int32_t y,
                                   const oColor* color, TransferMode mode) {
    InternalPortBase* h = half();
    if (text.empty() || h == nullptr) {
        return;
    }
    if (!xFitsCoordinates(x + originX, y + originY)) {
        // Far outside any window: its coordinates would wrap onto the visible part.
        return;
    }
    const Drawable d = h->getDrawable();
    h->setForeground(color, /*compare=*/true);
    h->setMode(mode);
    const FontTableEntry* entry = xFontEntry(font);
    const auto* xfont = static_cast<const XFontStruct*>(xEntryFont(font));
    XSetFont(xDisplay(), h->gc, xfont != nullptr ? xfont->fid : 0);
    XDrawString(xDisplay(), d, h->gc, x + originX, y + originY, text.data(),
                static_cast<int>(text.size()));
    // XDrawString draws no underline, so a bar one pixel high goes just below the baseline: with y
    // 20 and originY 5 the text stands on row 25 and the bar fills row 26.
    if (entry != nullptr && (entry->desc.style & FONT_UNDERLINE) != 0) {
        const int32_t w = stringWidth(text, font);
        if (w != 0) {
            xFillRectNorm(d, h->gc, x + originX, y + 1 + originY, std::abs(w), 1);
        }
    }
}

void oNativePort::drawRotatedString(std::string_view /*text*/, int32_t /*font*/, int32_t /*x*/,
                                    int32_t /*y*/, int32_t /*angle*/) {
}

void oNativePort::drawAsianString(std::string_view /*text*/, int32_t /*font*/, int32_t /*x*/,
                                  int32_t /*y*/) {
}

// Sets colour, function and line style on the GC for the whole polyline. Drawing with other
// methods before endLine would change them under the line.
void oNativePort::startDeluxeLine(int32_t width, const oColor* color, LineStyle style,
                                  TransferMode mode) {
    if (lineState.inLine) {
        xAssertFailed(__FILE__, __LINE__, "missing endLine");
        return;
    }
    // Set before the early return below, so a width under 1 or a missing X half still opens a
    // line, and the caller still owes an endLine; without it the next start is refused.
    lineState.inLine = true;
    InternalPortBase* h = half();
    if (width < 1 || h == nullptr) {
        return;
    }
    lineState.width = width;
    if (mode == TransferMode::TM_INVERT) {
        // Inverting draws with white ^ black and leaves the cached colour alone.
        lineState.savedPixel = h->forePixel;
        XSetForeground(xDisplay(), h->gc, xWhitePixel() ^ xBlackPixel());
        h->setFunction(X_FUNCTION_INVERT);
    } else {
        h->setForeground(color, /*compare=*/true);
        h->setMode(mode);
        // Read after setForeground, so it is the line's own pixel. The inverting branch saves the
        // cached pixel and then changes the GC directly; in both cases endLine writes back the
        // value of forePixel, which keeps the GC and the cache in step.
        lineState.savedPixel = h->forePixel;
    }
    xSetLineStyle(h->gc, width, static_cast<int32_t>(style));
}

// Only places the pen, so it needs no line in progress and may come before startDeluxeLine.
void oNativePort::moveTo(int32_t x, int32_t y) {
    lineState.pen = {x, y};
}

void oNativePort::move(int32_t dx, int32_t dy) {
    lineState.pen.x += dx;
    lineState.pen.y += dy;
}

void oNativePort::lineTo(int32_t x, int32_t y) {
    if (!lineState.inLine) {
        xAssertFailed(__FILE__, __LINE__, "lineTo");
        return;
    }
    InternalPortBase* h = half();
    if (h == nullptr) {
        return;
    }
    // X centres a wide line on its path, so the path moves right and down by half the width. With
    // width 3, a line from (10, 10) to (20, 10) is drawn along y 11 and covers rows 10 to 12.
    // Width 1 gives a shift of 0.
    const int32_t shift = lineState.width / 2;
    int32_t x1 = lineState.pen.x + shift + originX;
    int32_t y1 = lineState.pen.y + shift + originY;
    int32_t x2 = x + shift + originX;
    int32_t y2 = y + shift + originY;
    // When the clip reports false no request is sent, but the pen below still moves, so the next
    // segment starts at the right place.
    if (xClipSegment(x1, y1, x2, y2)) {
        XDrawLine(xDisplay(), h->getDrawable(), h->gc, x1, y1, x2, y2);
    }
    // The caller's own point is kept, not the shifted or clipped one; otherwise the shift would
    // add up from segment to segment.
    lineState.pen = {x, y};
}

// Goes through lineTo, so the check for a line in progress and the pen update apply here too.
void oNativePort::line(int32_t dx, int32_t dy) {
    lineTo(lineState.pen.x + dx, lineState.pen.y + dy);
}

void oNativePort::dotAt(int32_t x, int32_t y) {
    lineState.pen = {x, y};
    // A wide dot is a line of length zero, which brings in the half-width shift and needs a line
    // in progress. A thin one is a single point at exactly (x, y) and skips both.
    if (lineState.width > 1) {
        lineTo(x, y);
        return;
    }
    InternalPortBase* h = half();
    if (h != nullptr && xFitsCoordinates(x + originX, y + originY)) {
        XDrawPoint(xDisplay(), h->getDrawable(), h->gc, x + originX, y + originY);
    }
}

// An unmatched call is logged but still resets the state. Just the foreground is restored;
// function and line style stay as the line left them, which is why the other drawing methods set
// their own function or mode first.
void oNativePort::endLine() {
    if (!lineState.inLine) {
        xAssertFailed(__FILE__, __LINE__, "endLine");
    }
    lineState.inLine = false;
    // Read directly instead of through half(), so a port without an X half is not logged again as
    // its line ends.
    InternalPortBase* h = nativePort;
    if (h != nullptr && h->gc != nullptr) {
        XSetForeground(xDisplay(), h->gc, lineState.savedPixel);
    }
}

void oNativePort::paintZone(const oZone& zone, const oColor* color) {
    InternalPortBase* h = half();
    if (h == nullptr) {
        return;
    }
    h->setForeground(color, /*compare=*/true);
    h->setFunction(X_FUNCTION_COPY);
    // Tested after the GC is set, so an empty zone draws nothing yet leaves its colour and
    // function behind. A negative size is not dropped here but goes on to xFillRectNorm.
    if (zone.width() == 0 || zone.height() == 0) {
        return;
    }
    xFillRectNorm(h->getDrawable(), h->gc, zone.left + originX, zone.top + originY, zone.width(),
                  zone.height());
}

void oNativePort::eraseZone(const oZone& zone) {
    paintZone(zone, &backColor);
}

// Fills the bounding box of the region with the background colour while the GC is clipped to the
// region, so just the region's own parts are painted.
void oNativePort::eraseArea(xRegion& region) {
    if (region.mode != RegionMode::RM_erase) {
        xAssertFailed(__FILE__, __LINE__, "r->mode == RM_erase");
        return;
    }
    InternalPortBase* h = half();
    if (h == nullptr) {
        return;
    }
    // Taken before the region moves, because eraseZone adds the origin itself. With originX 5, a
    // region from 10 to 20 moves to 15 to 25 and the box is painted there too; bounds taken
    // afterwards would land at 20 to 30.
    const oZone box = xRegionBounds(region);
    // The region stays moved to device coordinates for the caller.
    xOffsetRegion(region, originX, originY);
    xSetClipRegion(h, region.region);
    eraseZone(box);
    // Opens the clip to the port's whole bounds, not to the clip set before this call; a caller
    // that needs a narrower one must set it again.
    clipToZone(nullptr);
}

// Fills first and strokes second, so the outline lies on top. A null fill gives the outline alone,
// and a lineWidth of 0 or less the fill alone.
void oNativePort::paintPolygon(std::span<const oPoint> points, const oColor* fill,
                               TransferMode mode, int32_t lineWidth, int32_t shape) {
    InternalPortBase* h = half();
    const auto n = static_cast<int32_t>(points.size());
    if (n < 2 || h == nullptr) {
        return;
    }
    if (n >= _MaxLinesPerPolygon) {
        xAssertFailed(__FILE__, __LINE__, "npoints < _MaxLinesPerPolygon");
    }
    // The extra element is for the closing point of the outline: a triangle needs four. Taking the
    // larger size keeps the buffer from being cut down by a small polygon.
    polygonBuffer.resize(std::max(polygonBuffer.size(), points.size() + 1));
    for (size_t i = 0; i < points.size(); ++i) {
        if (!xFitsCoordinates(points[i].x + originX, points[i].y + originY)) {
            // Glyph shapes are small: one that reaches so far lies outside every window.
            return;
        }
        polygonBuffer[i] = toX({points[i].x + originX, points[i].y + originY});
    }
    const Drawable d = h->getDrawable();
    h->setMode(mode);
    if (fill != nullptr) {
        h->setFillColor(fill);
        // With the ignored bit removed, a shape of 5 counts as 1 and becomes Nonconvex, and 7
        // counts as 3 and becomes Convex. Other values become Complex, which is right for any
        // outline; a polygon wrongly passed as Convex has undefined results in X.
        const int32_t hint = shape & ~SHAPE_HINT_IGNORED;
        const int xShape =
            hint == SHAPE_NONCONVEX ? Nonconvex : (hint == SHAPE_CONVEX ? Convex : Complex);
        XFillPolygon(xDisplay(), d, h->gc, polygonBuffer.data(), n, xShape, CoordModeOrigin);
    }
    if (lineWidth > 0) {
        // The outline takes the port's foreground, whatever the fill colour was, and must be set
        // after the fill since both use the same GC.
        h->setForeground(&foreColor, /*compare=*/true);
        // Inverting keeps the wide line: a thin polyline draws its closing corner twice.
        if (lineWidth == 1 && mode == TransferMode::TM_COPY && xThinOutlines(this)) {
            // Width 0 asks X for its thin line, which servers may draw faster but with slightly
            // different pixels than a line of width 1.
            XSetLineAttributes(xDisplay(), h->gc, 0, LineSolid, CapButt, JoinMiter);
            xCountThinOutline();
        } else {
            xSetLineStyle(h->gc, lineWidth, static_cast<int32_t>(LineStyle::DASH_SOLID));
        }
        // XFillPolygon closes the path by itself, XDrawLines does not. Repeating the first point
        // gives n segments, and X also joins the last to the first where they meet.
        polygonBuffer[static_cast<size_t>(n)] = polygonBuffer[0];
        XDrawLines(xDisplay(), d, h->gc, polygonBuffer.data(), n + 1, CoordModeOrigin);
    }
}

void oNativePort::frameZone(const oZone& zone, int32_t lineWidth, const oColor* color,
                            LineStyle style, TransferMode mode) {
    InternalPortBase* h = half();
    if (lineWidth <= 0 || h == nullptr) {
        return;
    }
    const Drawable d = h->getDrawable();
    h->setForeground(color, /*compare=*/true);
    h->setMode(mode);
    xSetLineStyle(h->gc, lineWidth, static_cast<int32_t>(style));
    // The stroke is centred on the path: half a width in keeps it inside the zone.
    const int32_t inset = lineWidth / 2;
    // For a zone 20 wide and a line of 3, the inset is 1 and the width 17, so the path runs from 1
    // to 18 and the strokes cover pixels 0 to 2 and 17 to 19, exactly the zone. A line thicker
    // than the zone makes these sizes negative.
    xDrawRectNorm(d, h->gc, zone.left + inset + originX, zone.top + inset + originY,
                  zone.width() - lineWidth, zone.height() - lineWidth);
}

void oNativePort::paintCircle(const oZone& zone) {
    InternalPortBase* h = half();
    if (h == nullptr) {
        return;
    }
    h->setForeground(&foreColor, /*compare=*/true);
    h->setFunction(X_FUNCTION_COPY);
    xFillArcNorm(h->getDrawable(), h->gc, zone.left + originX, zone.top + originY, zone.width(),
                 zone.height());
}

// Draws count signs side by side, each made of two hook polygons, an optional stem and two filled
// ends.
void oNativePort::integralSign(const oZone& zone, int32_t spacing, int32_t count, uint32_t flags,
                               int32_t stroke, bool noDraw) {
    InternalPortBase* h = half();
    if (h == nullptr) {
        return;
    }
    const Drawable d = h->getDrawable();
    h->setFunction(X_FUNCTION_COPY);
    h->setForeground(&foreColor, /*compare=*/true);
    // A stroke of 0 thus still gives a line one pixel thick; paintHorn adds one in the same way.
    const int32_t thickness = stroke + 1;
    xSetLineStyle(h->gc, thickness, static_cast<int32_t>(LineStyle::DASH_SOLID));
    // Returns only after the GC has its function, colour and line style, so a call with noDraw
    // still changes the GC.
    if (noDraw) {
        return;
    }
    // A copy in device coordinates, because the two fill helpers add no origin. The loop moves it
    // by spacing after each sign: three signs with spacing 8 stand at 0, 8 and 16.
    oZone sign = zone;
    oZoneOffset(sign, originX, originY);
    for (int32_t i = 0; i < count; ++i) {
        const IntegralSignParts parts = xIntegralSignParts(sign, flags, thickness);
        fillPolygon(d, h->gc, parts.upperHook);
        fillPolygon(d, h->gc, parts.lowerHook);
        if (parts.hasStem) {
            XDrawLine(xDisplay(), d, h->gc, parts.stemFrom.x, parts.stemFrom.y, parts.stemTo.x,
                      parts.stemTo.y);
        }
        fillInscribed(d, h->gc, parts.upperEnd);
        fillInscribed(d, h->gc, parts.lowerEnd);
        oZoneOffset(sign, spacing, 0);
    }
}

void oNativePort::paintHorn(const oZone& zone, int32_t stroke, int32_t quadrant,
                            int32_t orientation) {
    InternalPortBase* h = half();
    if (h == nullptr) {
        return;
    }
    const Drawable d = h->getDrawable();
    h->setFunction(X_FUNCTION_COPY);
    h->setForeground(&foreColor, /*compare=*/true);
    // Moved before the outline is computed, since fillPolygon expects device coordinates.
    oZone device = zone;
    oZoneOffset(device, originX, originY);
    fillPolygon(d, h->gc, xHornPolygon(device, quadrant, orientation, stroke + 1));
}

// The picture's own size decides how much is copied, from (x, y) of the port to the picture's top
// left corner. The copy uses the picture's GC, so the port's clip and function do not affect it.
void oNativePort::savePix(int32_t x, int32_t y, oPixMap& picture) {
    InternalPortBase* h = half();
    if (h == nullptr) {
        return;
    }
    InternalPixmapPort& target = picture.half();
    target.setFunction(X_FUNCTION_COPY);
    XCopyArea(xDisplay(), h->getDrawable(), target.getDrawable(), target.gc, x + originX,
              y + originY, static_cast<unsigned>(target.getWidth()),
              static_cast<unsigned>(target.getHeight()), 0, 0);
}

void oNativePort::restorePix(int32_t x, int32_t y, oPixMap& picture) {
    InternalPortBase* h = half();
    InternalPixmapPort& source = picture.half();
    if (h == nullptr || source.getWidth() == 0 || source.getHeight() == 0) {
        return;
    }
    // Fetched before the rescue test below, so that test describes the drawable just obtained. A
    // picture holding a rescue pixmap is not copied.
    const Drawable from = source.getDrawable();
    if (source.holdsRescuePixmap()) {
        return;
    }
    if (!xFitsCoordinates(x + originX, y + originY)) {
        return;
    }
    h->setFunction(X_FUNCTION_COPY);
    XCopyArea(xDisplay(), from, h->getDrawable(), h->gc, 0, 0,
              static_cast<unsigned>(source.getWidth()), static_cast<unsigned>(source.getHeight()),
              x + originX, y + originY);
}

// The scaled copy is local and goes away on return, so each call scales again; stretchImage is the
// one that keeps its results.
void oNativePort::restoreStretch(const oZone& zone, oPixMap& picture, int32_t quality) {
    InternalPortBase* h = half();
    if (h == nullptr || zone.width() <= 0 || zone.height() <= 0) {
        return;
    }
    InternalPixmapPort scaled(zone.width(), zone.height(), picture.half().getColorCap(), 0);
    picture.half().scaleInto(scaled, quality);
    h->setFunction(X_FUNCTION_COPY);
    XCopyArea(xDisplay(), scaled.getDrawable(), h->getDrawable(), h->gc, 0, 0,
              static_cast<unsigned>(zone.width()), static_cast<unsigned>(zone.height()),
              zone.left + originX, zone.top + originY);
}

void oNativePort::restoreColorize(int32_t x, int32_t y, oPixMap& picture, const oColor* fore,
                                  const oColor* back) {
    InternalPortBase* h = half();
    if (h == nullptr) {
        return;
    }
    // A colour picture ignores both colours given and is restored as it is.
    if ((picture.half().getColorCap() & COLOUR_FORMATS) != 0) {
        restorePix(x, y, picture);
        return;
    }
    const int32_t w = picture.half().getWidth();
    const int32_t ht = picture.half().getHeight();
    h->setFunction(X_FUNCTION_COPY);
    h->setForeground(back != nullptr ? back : &DEFAULT_BACK_COLOR, /*compare=*/true);
    const Drawable d = h->getDrawable();
    // The background covers the whole picture first; the loop then adds just the black pixels in
    // the foreground colour. If the image cannot be read, the plain background remains.
    XFillRectangle(xDisplay(), d, h->gc, x + originX, y + originY, static_cast<unsigned>(w),
                   static_cast<unsigned>(ht));
    h->setForeground(fore, /*compare=*/true);
    XImage* image = picture.half().getImage();
    if (image == nullptr) {
        return;
    }
    // One buffer serves all rows, and a row becomes a single request instead of one for each
    // pixel. A row without black sends none. With x 10 and originX 0, black at columns 1 and 3
    // gives points at 11 and 13.
    std::vector<XPoint> row;
    for (int32_t py = 0; py < ht; ++py) {
        row.clear();
        for (int32_t px = 0; px < w; ++px) {
            if (XGetPixel(image, px, py) == xBlackPixel()) {
                row.push_back(toX({px + x + originX, py + y + originY}));
            }
        }
        if (!row.empty()) {
            XDrawPoints(xDisplay(), d, h->gc, row.data(), static_cast<int>(row.size()),
                        CoordModeOrigin);
        }
    }
}

// Only the zone's top left corner is used: the image keeps its own size, and stretchImage is the
// one that fits it to a zone.
void oNativePort::drawImage(int32_t rid, const oZone& zone, const oColor* fore, const oColor* back,
                            TransferMode mode) {
    InternalPortBase* h = half();
    if (h == nullptr) {
        return;
    }
    h->setMode(mode);
    const ImageSource source = imageOf(rid);
    copyImage(rid, source, h->getDrawable(), h->gc, zone.left + originX, zone.top + originY,
              xPixelOfColour(oForeOrDefault(fore)), xPixelOfColour(oBackOrDefault(back)));
}

// Tries the cheapest way first: a plain draw when the size already fits, then the cached picture,
// and only then scaling. An unknown image or an empty zone draws nothing.
void oNativePort::stretchImage(int32_t rid, const oZone& zone) {
    InternalPortBase* h = half();
    const int32_t w = zone.width();
    const int32_t ht = zone.height();
    int32_t ownW = 0;
    int32_t ownH = 0;
    if (h == nullptr || !xGetImageResSize(rid, &ownW, &ownH) || w <= 0 || ht <= 0) {
        return;
    }
    if (ownW == w && ownH == ht) {
        drawImage(rid, zone, &foreColor, &backColor, static_cast<TransferMode>(0));
        return;
    }
    // There is one entry per rid, so its size must match as well, and a purged one no longer
    // counts. The iterator is used again at the end, so nothing in between may erase this entry.
    const auto cached = scaledImages.find(rid);
    if (cached != scaledImages.end() && cached->second->getWidth() == w &&
        cached->second->getHeight() == ht && !cached->second->isPurged()) {
        h->setFunction(X_FUNCTION_COPY);
        XCopyArea(xDisplay(), cached->second->getDrawable(), h->getDrawable(), h->gc, 0, 0,
                  static_cast<unsigned>(w), static_cast<unsigned>(ht), zone.left + originX,
                  zone.top + originY);
        return;
    }
    const ImageSource image = imageOf(rid);
    if (image.info == nullptr) {
        xAssertFailed(__FILE__, __LINE__, "0");
        return;
    }
    // Monochrome images are scaled as monochrome pictures in the port's colours.
    const uint32_t format = image.type == RT_MImage ? 0 : OCC_DISPLAY;
    // On the heap because the cache may take it over below; the source at the image's own size is
    // needed for the scaling only and stays local.
    auto scaled = std::make_unique<InternalPixmapPort>(w, ht, format, 0);
    InternalPixmapPort source(image.info->width, image.info->height, format, 0);
    source.setFunction(X_FUNCTION_COPY);
    copyImage(rid, image, source.getDrawable(), source.gc, 0, 0, xPixelOfColour(foreColor),
              xPixelOfColour(backColor));
    source.scaleInto(*scaled, STRETCH_BILINEAR);
    h->setFunction(X_FUNCTION_COPY);
    XCopyArea(xDisplay(), scaled->getDrawable(), h->getDrawable(), h->gc, 0, 0,
              static_cast<unsigned>(w), static_cast<unsigned>(ht), zone.left + originX,
              zone.top + originY);
    // A new rid is stored, and a purged entry is replaced whatever its size. A live entry of
    // another size stays: after 40 x 40, a stretch to 60 x 60 is drawn and dropped on return, and
    // is scaled again next time.
    if (cached == scaledImages.end()) {
        scaledImages.emplace(rid, std::move(scaled));
    } else if (cached->second->isPurged()) {
        cached->second = std::move(scaled);
    }
}

// Stores the clip in port coordinates even when there is no X half, and null means the whole
// bounds. A zone reaching outside is cut to the bounds, so drawing cannot leave the port.
void oNativePort::clipToZone(const oZone* zone) {
    if (zone != nullptr) {
        oZoneIntersect(*zone, bounds, clip);
    } else {
        clip = bounds;
    }
    InternalPortBase* h = half();
    if (h == nullptr || h->gc == nullptr) {
        return;
    }
    if (clip.right <= clip.left || clip.bottom <= clip.top) {
        // A list of no rectangles lets nothing through. Removing the clip instead would do the
        // opposite and let everything be drawn.
        XSetClipRectangles(xDisplay(), h->gc, 0, 0, nullptr, 0, Unsorted);
        return;
    }
    const DeviceRect r = xZoneToDeviceRect(*this, clip);
    XRectangle rect{r.x, r.y, r.width, r.height};
    XSetClipRectangles(xDisplay(), h->gc, 0, 0, &rect, 1, Unsorted);
}

// A null colour goes through the default helpers, so it does not mean keeping the current one.
void oNativePort::setColors(const oColor* fore, const oColor* back) {
    foreColor = oForeOrDefault(fore);
    backColor = oBackOrDefault(back);
}

// Either pointer may be null when the caller needs just one side or only the answer whether the
// size is known.
bool xGetImageResSize(int32_t rid, int32_t* width, int32_t* height) {
    int32_t w = 0;
    int32_t h = 0;
    const bool known = xResImageSize(rid, w, h);
    if (width != nullptr) {
        *width = w;
    }
    if (height != nullptr) {
        *height = h;
    }
    return known;
}

size_t xScaledImageCacheSize() {
    return scaledImages.size();
}

// Does not ask whether the entry was purged, so a size here does not promise that stretchImage can
// reuse the picture.
oSize xScaledImageCached(int32_t rid) {
    const auto it = scaledImages.find(rid);
    if (it == scaledImages.end()) {
        return {};
    }
    return {it->second->getWidth(), it->second->getHeight()};
}

// Destroys the kept pixmap ports at this call instead of leaving them to static destruction.
void xClearScaledImageCache() {
    scaledImages.clear();
}

} // namespace qv
