#pragma once

// The graph port that draws with Xlib, base of windows, panes, list boxes, dialog items,
// off-screen pictures and picture recorders. Coordinates are port coordinates plus the
// origin; colours and modes reach the GC through the caching operations of the X half.

#include <cstdint>
#include <string_view>

#include "framework/forward.h"
#include "framework/graph_port.h"
#include "x11/forward.h"

namespace qv {

class oNativePort : public oGraphPort {
public:
    oNativePort() = default;
    // The X half belongs to the subclass that made it and is not destroyed here.
    ~oNativePort() override = default;
    oNativePort(const oNativePort&) = delete;
    oNativePort& operator=(const oNativePort&) = delete;
    oNativePort(oNativePort&&) = delete;
    oNativePort& operator=(oNativePort&&) = delete;

    // Native ports need no bracket around drawing.
    void unsetPort() override {}
    void setPort() override {}
    void drawDeluxeString(std::string_view text, int32_t font, int32_t x, int32_t y,
                          const oColor* color, TransferMode mode) override;
    void drawRotatedString(std::string_view text, int32_t font, int32_t x, int32_t y,
                           int32_t angle) override;
    void drawAsianString(std::string_view text, int32_t font, int32_t x, int32_t y) override;

    void startDeluxeLine(int32_t width, const oColor* color, LineStyle style,
                         TransferMode mode) override;
    void moveTo(int32_t x, int32_t y) override;
    void move(int32_t dx, int32_t dy) override;
    // A line of width w covers the w pixels right of and below the ideal line.
    void lineTo(int32_t x, int32_t y) override;
    void line(int32_t dx, int32_t dy) override;
    void dotAt(int32_t x, int32_t y) override;
    void endLine() override;

    void paintZone(const oZone& zone, const oColor* color) override;
    void eraseZone(const oZone& zone) override;
    void eraseArea(xRegion& region) override;
    void paintPolygon(std::span<const oPoint> points, const oColor* fill, TransferMode mode,
                      int32_t lineWidth, int32_t shape) override;
    void frameZone(const oZone& zone, int32_t lineWidth, const oColor* color, LineStyle style,
                   TransferMode mode) override;
    void paintCircle(const oZone& zone) override;
    void integralSign(const oZone& zone, int32_t spacing, int32_t count, uint32_t flags,
                      int32_t stroke, bool noDraw) override;
    void paintHorn(const oZone& zone, int32_t stroke, int32_t quadrant,
                   int32_t orientation) override;

    void savePix(int32_t x, int32_t y, oPixMap& picture) override;
    void restorePix(int32_t x, int32_t y, oPixMap& picture) override;
    void restoreStretch(const oZone& zone, oPixMap& picture, int32_t quality) override;
    void restoreColorize(int32_t x, int32_t y, oPixMap& picture, const oColor* fore,
                         const oColor* back) override;
    void drawImage(int32_t rid, const oZone& zone, const oColor* fore, const oColor* back,
                   TransferMode mode) override;
    void stretchImage(int32_t rid, const oZone& zone) override;

    void clipToZone(const oZone* zone) override;
    // The GC takes the colours at the next drawing operation.
    void setColors(const oColor* fore, const oColor* back) override;

protected:
    // The X half, or null (logged).
    InternalPortBase* half();
};

// The size of an image resource; false (sizes 0) when it has none.
bool xGetImageResSize(int32_t rid, int32_t* width, int32_t* height);
// Number of scaled images kept by stretchImage, and the size kept for a rid (0 x 0 when
// none): the cache keeps the first size each rid was stretched to.
[[nodiscard]] size_t xScaledImageCacheSize();
[[nodiscard]] oSize xScaledImageCached(int32_t rid);
// Empties the scaled-image cache (at program exit).
void xClearScaledImageCache();

} // namespace qv
