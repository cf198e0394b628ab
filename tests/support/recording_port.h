#pragma once

// A graph port that records every drawing call as one line of text, for tests to compare.
//
// Lines read like calls: `drawDeluxeString("ab", 0, 10, 20, rgba(0,0,0,255), copy)`,
// `paintZone({0,0,10,10,0,0}, null)`, `moveTo(3, 4)`. Zones are {left,top,right,bottom,
// baseline,second}, colours rgba(...) or null, modes copy/and/invert, line styles
// solid/dotted/dashed, polygons [(x,y) ...]. drawString and startLine are not overridden, so
// they appear as the deluxe calls they forward to. Clip and colours behave as on a native
// port (clip = zone intersected with bounds, null colours are the defaults); measuring goes
// through the installed font metrics.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "framework/graph_port.h"

namespace qv::test {

class RecordingPort final : public oGraphPort {
public:
    // Bounds and clip {0, 0, width, height}; resolution in pixels per 16 points.
    RecordingPort(int32_t width, int32_t height, int32_t resolution = RESOLUTION_POINTS);
    ~RecordingPort() override = default;
    RecordingPort(const RecordingPort&) = delete;
    RecordingPort& operator=(const RecordingPort&) = delete;
    RecordingPort(RecordingPort&&) = delete;
    RecordingPort& operator=(RecordingPort&&) = delete;

    // A new port with the same geometry, state and lines: the byte copy of the base class
    // would share the line store.
    [[nodiscard]] oObject* clone() const override;

    [[nodiscard]] const std::vector<std::string>& lines() const { return recorded; }
    void clear() { recorded.clear(); }

    void unsetPort() override;
    void setPort() override;
    void drawDeluxeString(std::string_view text, int32_t font, int32_t x, int32_t y,
                          const oColor* color, TransferMode mode) override;
    void drawRotatedString(std::string_view text, int32_t font, int32_t x, int32_t y,
                           int32_t angle) override;
    void drawAsianString(std::string_view text, int32_t font, int32_t x, int32_t y) override;
    void startDeluxeLine(int32_t width, const oColor* color, LineStyle style,
                         TransferMode mode) override;
    void moveTo(int32_t x, int32_t y) override;
    void move(int32_t dx, int32_t dy) override;
    void lineTo(int32_t x, int32_t y) override;
    void line(int32_t dx, int32_t dy) override;
    void dotAt(int32_t x, int32_t y) override;
    void arct(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t r) override;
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
    bool containsRect(int32_t x, int32_t y, oSize size) override;
    void savePix(int32_t x, int32_t y, oPixMap& picture) override;
    void restorePix(int32_t x, int32_t y, oPixMap& picture) override;
    void restoreStretch(const oZone& zone, oPixMap& picture, int32_t quality) override;
    void restoreColorize(int32_t x, int32_t y, oPixMap& picture, const oColor* fore,
                         const oColor* back) override;
    void drawImage(int32_t rid, const oZone& zone, const oColor* fore, const oColor* back,
                   TransferMode mode) override;
    void stretchImage(int32_t rid, const oZone& zone) override;
    void clipToZone(const oZone* zone) override;
    void setColors(const oColor* fore, const oColor* back) override;

private:
    void record(std::string line) { recorded.push_back(std::move(line)); }

    std::vector<std::string> recorded;
};

// The text forms used in the recorded lines.
[[nodiscard]] std::string describe(const oZone& zone);
[[nodiscard]] std::string describe(const oColor* color);
[[nodiscard]] std::string describe(TransferMode mode);
[[nodiscard]] std::string describe(LineStyle style);
[[nodiscard]] std::string quoted(std::string_view text);

} // namespace qv::test
