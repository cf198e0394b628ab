/*
 * Turns each drawing call into a line of text and draws nothing. Every override formats its
 * arguments with the describe, quoted and number helpers, joins them through call() where there
 * are any, and appends the result with record(), so the lines stand in the order of the calls.
 * Only clipToZone and setColors also change the port's state; the others leave clip, colours and
 * origin as they were. Expected lines in tests depend on these exact formats, down to the commas
 * and spaces.
 */
#include "support/recording_port.h"

#include <memory>
#include <utility>

#include "framework/colour.h"
#include "framework/zone.h"

namespace qv::test {
namespace {

// Takes 64 bits so that signed coordinates and unsigned flags share one helper: a uint32_t with
// its top bit set still prints as a positive number.
std::string number(int64_t value) {
    return std::to_string(value);
}

// "name(a, b, c)".
std::string call(std::string_view name, std::initializer_list<std::string> args) {
    // The separator goes before each argument but the first, so an empty list gives "name()" and
    // two arguments give "name(a, b)".
    std::string text(name);
    text += '(';
    bool first = true;
    for (const std::string& arg : args) {
        if (!first) {
            text += ", ";
        }
        text += arg;
        first = false;
    }
    text += ')';
    return text;
}

// Points are parted by a space and their coordinates by a comma alone: (0,0) and (10,5) give
// "[(0,0) (10,5)]", and no points give "[]".
std::string describe(std::span<const oPoint> points) {
    std::string text = "[";
    for (size_t i = 0; i < points.size(); ++i) {
        text += (i == 0 ? "(" : " (") + number(points[i].x) + "," + number(points[i].y) + ")";
    }
    return text + "]";
}

} // namespace

// All six fields are written, so two zones with the same edges but another baseline or second give
// different lines.
std::string describe(const oZone& zone) {
    return "{" + number(zone.left) + "," + number(zone.top) + "," + number(zone.right) + "," +
           number(zone.bottom) + "," + number(zone.baseline) + "," + number(zone.second) + "}";
}

// Null stays visible as "null" and is not replaced by a default colour, so a line tells whether
// the caller passed a colour.
std::string describe(const oColor* color) {
    if (color == nullptr) {
        return "null";
    }
    return "rgba(" + number(color->red) + "," + number(color->green) + "," + number(color->blue) +
           "," + number(color->alpha) + ")";
}

std::string describe(TransferMode mode) {
    switch (mode) {
    case TransferMode::TM_COPY:
        return "copy";
    case TransferMode::TM_AND:
        return "and";
    case TransferMode::TM_INVERT:
        return "invert";
    }
    // Reached only by a value that none of the cases names; its number is written, so 9 would read
    // "mode9".
    return "mode" + number(static_cast<int>(mode));
}

std::string describe(LineStyle style) {
    switch (style) {
    case LineStyle::DASH_SOLID:
        return "solid";
    case LineStyle::DASH_DOTTED:
        return "dotted";
    case LineStyle::DASH_DASHED:
        return "dashed";
    }
    // As for modes, a value without a case keeps its number in the line.
    return "style" + number(static_cast<int>(style));
}

// Only carriage return and newline are escaped, which keeps a record on one line. Quotes and
// backslashes inside the text pass through unchanged.
std::string quoted(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '\r') {
            out += "\\r";
        } else if (c == '\n') {
            out += "\\n";
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// The fields are inherited, so they are set in the body, and `this->` tells them from the
// parameters of the same name. The clip starts as the whole bounds, as it is again after
// clipToZone(nullptr).
RecordingPort::RecordingPort(int32_t width, int32_t height, int32_t resolution) {
    this->resolution = resolution;
    scale = oScaleForResolution(resolution);
    this->width = width;
    this->height = height;
    bounds = oZone{0, 0, width, height, 0, 0};
    clip = bounds;
}

// The constructor works out the scale from the resolution again and sets fresh bounds and clip;
// the assignments then replace those with the current ones, which may have changed since. The
// lines are copied as a vector, so recording on either port afterwards leaves the other's lines
// alone. The caller owns the result.
oObject* RecordingPort::clone() const {
    auto copy = std::make_unique<RecordingPort>(width, height, resolution);
    copy->originX = originX;
    copy->originY = originY;
    copy->bounds = bounds;
    copy->clip = clip;
    copy->foreColor = foreColor;
    copy->backColor = backColor;
    copy->recorded = recorded;
    return copy.release();
}

void RecordingPort::unsetPort() {
    record("unsetPort()");
}

void RecordingPort::setPort() {
    record("setPort()");
}

void RecordingPort::drawDeluxeString(std::string_view text, int32_t font, int32_t x, int32_t y,
                                     const oColor* color, TransferMode mode) {
    record(call("drawDeluxeString", {quoted(text), number(font), number(x), number(y),
                                     describe(color), describe(mode)}));
}

void RecordingPort::drawRotatedString(std::string_view text, int32_t font, int32_t x, int32_t y,
                                      int32_t angle) {
    record(call("drawRotatedString",
                {quoted(text), number(font), number(x), number(y), number(angle)}));
}

void RecordingPort::drawAsianString(std::string_view text, int32_t font, int32_t x, int32_t y) {
    record(call("drawAsianString", {quoted(text), number(font), number(x), number(y)}));
}

void RecordingPort::startDeluxeLine(int32_t width, const oColor* color, LineStyle style,
                                    TransferMode mode) {
    record(
        call("startDeluxeLine", {number(width), describe(color), describe(style), describe(mode)}));
}

// No pen position is kept: the calls for lines and moves record their arguments as given, so the
// relative ones show offsets and not the point reached.
void RecordingPort::moveTo(int32_t x, int32_t y) {
    record(call("moveTo", {number(x), number(y)}));
}

void RecordingPort::move(int32_t dx, int32_t dy) {
    record(call("move", {number(dx), number(dy)}));
}

void RecordingPort::lineTo(int32_t x, int32_t y) {
    record(call("lineTo", {number(x), number(y)}));
}

void RecordingPort::line(int32_t dx, int32_t dy) {
    record(call("line", {number(dx), number(dy)}));
}

void RecordingPort::dotAt(int32_t x, int32_t y) {
    record(call("dotAt", {number(x), number(y)}));
}

void RecordingPort::arct(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t r) {
    record(call("arct", {number(x1), number(y1), number(x2), number(y2), number(r)}));
}

void RecordingPort::endLine() {
    record("endLine()");
}

void RecordingPort::paintZone(const oZone& zone, const oColor* color) {
    record(call("paintZone", {describe(zone), describe(color)}));
}

void RecordingPort::eraseZone(const oZone& zone) {
    record(call("eraseZone", {describe(zone)}));
}

// The region's shape is not recorded: calls with different regions give the same line.
void RecordingPort::eraseArea(xRegion& /*region*/) {
    record("eraseArea(region)");
}

void RecordingPort::paintPolygon(std::span<const oPoint> points, const oColor* fill,
                                 TransferMode mode, int32_t lineWidth, int32_t shape) {
    record(call("paintPolygon", {describe(points), describe(fill), describe(mode),
                                 number(lineWidth), number(shape)}));
}

void RecordingPort::frameZone(const oZone& zone, int32_t lineWidth, const oColor* color,
                              LineStyle style, TransferMode mode) {
    record(call("frameZone", {describe(zone), number(lineWidth), describe(color), describe(style),
                              describe(mode)}));
}

void RecordingPort::paintCircle(const oZone& zone) {
    record(call("paintCircle", {describe(zone)}));
}

void RecordingPort::integralSign(const oZone& zone, int32_t spacing, int32_t count, uint32_t flags,
                                 int32_t stroke, bool noDraw) {
    // The flag is written as 1 or 0, not as true or false.
    record(call("integralSign", {describe(zone), number(spacing), number(count), number(flags),
                                 number(stroke), number(noDraw ? 1 : 0)}));
}

void RecordingPort::paintHorn(const oZone& zone, int32_t stroke, int32_t quadrant,
                              int32_t orientation) {
    record(
        call("paintHorn", {describe(zone), number(stroke), number(quadrant), number(orientation)}));
}

// Answers false whatever the rectangle, even one inside the clip, so code under test takes its
// path for a rectangle not contained.
bool RecordingPort::containsRect(int32_t x, int32_t y, oSize size) {
    record(call("containsRect", {number(x), number(y), number(size.width), number(size.height)}));
    return false;
}

// The picture is neither filled nor read, here and in the restoring calls; the word "picture" only
// holds its place among the arguments.
void RecordingPort::savePix(int32_t x, int32_t y, oPixMap& /*picture*/) {
    record(call("savePix", {number(x), number(y), "picture"}));
}

void RecordingPort::restorePix(int32_t x, int32_t y, oPixMap& /*picture*/) {
    record(call("restorePix", {number(x), number(y), "picture"}));
}

void RecordingPort::restoreStretch(const oZone& zone, oPixMap& /*picture*/, int32_t quality) {
    record(call("restoreStretch", {describe(zone), "picture", number(quality)}));
}

void RecordingPort::restoreColorize(int32_t x, int32_t y, oPixMap& /*picture*/, const oColor* fore,
                                    const oColor* back) {
    record(
        call("restoreColorize", {number(x), number(y), "picture", describe(fore), describe(back)}));
}

void RecordingPort::drawImage(int32_t rid, const oZone& zone, const oColor* fore,
                              const oColor* back, TransferMode mode) {
    record(call("drawImage",
                {number(rid), describe(zone), describe(fore), describe(back), describe(mode)}));
}

void RecordingPort::stretchImage(int32_t rid, const oZone& zone) {
    record(call("stretchImage", {number(rid), describe(zone)}));
}

// The line shows the zone as asked, before it is cut. The new clip comes from the bounds and not
// from the previous clip, so successive calls do not narrow it: with bounds 0 to 100, asking for
// 50 to 150 gives 50 to 100, and asking for 0 to 80 next gives 0 to 80.
void RecordingPort::clipToZone(const oZone* zone) {
    record(call("clipToZone", {zone != nullptr ? describe(*zone) : "null"}));
    if (zone == nullptr) {
        clip = bounds;
        return;
    }
    oZoneIntersect(*zone, bounds, clip);
}

// The line keeps a null as "null", while the fields take the default colour in its place.
void RecordingPort::setColors(const oColor* fore, const oColor* back) {
    record(call("setColors", {describe(fore), describe(back)}));
    foreColor = oForeOrDefault(fore);
    backColor = oBackOrDefault(back);
}

} // namespace qv::test
