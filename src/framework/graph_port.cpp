#include "framework/graph_port.h"

#include <string>

#include "base/assert_log.h"
#include "framework/postscript_port.h"

namespace qv {
namespace {

// drawGrid: a labelled tick every GRID_STEP units, GRID_TICK long; labels sit GRID_LABEL_DROP
// below the tick, GRID_TICK in from the left and GRID_RIGHT_LABEL in from the right.
constexpr int32_t GRID_STEP = 25;
constexpr int32_t GRID_TICK = 10;
constexpr int32_t GRID_LABEL_DROP = 3;
constexpr int32_t GRID_RIGHT_LABEL = 60;
constexpr int32_t GRID_FONT = 0;

// The largest multiple of `step` at or below `value`.
int32_t floorToMultiple(int32_t value, int32_t step) {
    int32_t quotient = value / step;
    if (value % step != 0 && value < 0) {
        --quotient;
    }
    return quotient * step;
}

} // namespace

void oGraphPort::drawString(std::string_view text, int32_t font, int32_t x, int32_t y) {
    drawDeluxeString(text, font, x, y, &foreColor, TransferMode::TM_COPY);
}

void oGraphPort::drawDeluxeString(std::string_view /*text*/, int32_t /*font*/, int32_t /*x*/,
                                  int32_t /*y*/, const oColor* /*color*/, TransferMode /*mode*/) {
    QV_CHECK(false, "oGr::drawDeluxeString");
}

void oGraphPort::drawRotatedString(std::string_view /*text*/, int32_t /*font*/, int32_t /*x*/,
                                   int32_t /*y*/, int32_t /*angle*/) {
    QV_CHECK(false, "oGr::drawRotatedString");
}

void oGraphPort::drawAsianString(std::string_view /*text*/, int32_t /*font*/, int32_t /*x*/,
                                 int32_t /*y*/) {
    QV_CHECK(false, "oGr::drawAsianString");
}

void oGraphPort::startDeluxeLine(int32_t /*width*/, const oColor* /*color*/, LineStyle /*style*/,
                                 TransferMode /*mode*/) {
    QV_CHECK(false, "oGr::startDeluxeLine");
}

void oGraphPort::startLine(int32_t width) {
    startDeluxeLine(width, &foreColor, LineStyle::DASH_SOLID, TransferMode::TM_COPY);
}

void oGraphPort::moveTo(int32_t /*x*/, int32_t /*y*/) {
    QV_CHECK(false, "oGr::moveTo");
}

void oGraphPort::move(int32_t /*dx*/, int32_t /*dy*/) {
    QV_CHECK(false, "oGr::move");
}

void oGraphPort::lineTo(int32_t /*x*/, int32_t /*y*/) {
    QV_CHECK(false, "oGr::lineTo");
}

void oGraphPort::line(int32_t /*dx*/, int32_t /*dy*/) {
    QV_CHECK(false, "oGr::line");
}

void oGraphPort::dotAt(int32_t /*x*/, int32_t /*y*/) {
    QV_CHECK(false, "oGr::dotAt");
}

void oGraphPort::arct(int32_t /*x1*/, int32_t /*y1*/, int32_t /*x2*/, int32_t /*y2*/,
                      int32_t /*r*/) {
    QV_CHECK(false, "oGr::arct");
}

void oGraphPort::endLine() {
    QV_CHECK(false, "oGr::endLine");
}

void oGraphPort::paintZone(const oZone& /*zone*/, const oColor* /*color*/) {
    QV_CHECK(false, "oGr::paintZone");
}

void oGraphPort::eraseZone(const oZone& /*zone*/) {
    QV_CHECK(false, "oGr::eraseZone");
}

void oGraphPort::eraseArea(xRegion& /*region*/) {
    QV_CHECK(false, "oGr::eraseArea");
}

void oGraphPort::paintPolygon(std::span<const oPoint> /*points*/, const oColor* /*fill*/,
                              TransferMode /*mode*/, int32_t /*lineWidth*/, int32_t /*shape*/) {
    QV_CHECK(false, "oGr::paintPolygon");
}

void oGraphPort::frameZone(const oZone& /*zone*/, int32_t /*lineWidth*/, const oColor* /*color*/,
                           LineStyle /*style*/, TransferMode /*mode*/) {
    QV_CHECK(false, "oGr::frameZone");
}

void oGraphPort::paintCircle(const oZone& /*zone*/) {
    QV_CHECK(false, "oGr::paintCircle");
}

void oGraphPort::integralSign(const oZone& /*zone*/, int32_t /*spacing*/, int32_t /*count*/,
                              uint32_t /*flags*/, int32_t /*stroke*/, bool /*noDraw*/) {
    QV_CHECK(false, "oGr::integralSign");
}

void oGraphPort::paintHorn(const oZone& /*zone*/, int32_t /*stroke*/, int32_t /*quadrant*/,
                           int32_t /*orientation*/) {
    QV_CHECK(false, "oGr::paintHorn");
}

bool oGraphPort::containsRect(int32_t /*x*/, int32_t /*y*/, oSize /*size*/) {
    return false;
}

void oGraphPort::savePix(int32_t /*x*/, int32_t /*y*/, oPixMap& /*picture*/) {
    QV_CHECK(false, "oGr::savePix");
}

void oGraphPort::restorePix(int32_t /*x*/, int32_t /*y*/, oPixMap& /*picture*/) {
    QV_CHECK(false, "oGr::restorePix");
}

void oGraphPort::restoreStretch(const oZone& /*zone*/, oPixMap& /*picture*/, int32_t /*quality*/) {
    QV_CHECK(false, "oGr::restoreStretch");
}

void oGraphPort::restoreColorize(int32_t /*x*/, int32_t /*y*/, oPixMap& /*picture*/,
                                 const oColor* /*fore*/, const oColor* /*back*/) {
    QV_CHECK(false, "oGr::restoreColorize");
}

void oGraphPort::drawImage(int32_t /*rid*/, const oZone& /*zone*/, const oColor* /*fore*/,
                           const oColor* /*back*/, TransferMode /*mode*/) {
    QV_CHECK(false, "oGr::drawImage");
}

void oGraphPort::stretchImage(int32_t /*rid*/, const oZone& /*zone*/) {
    QV_CHECK(false, "oGr::strImage");
}

void oGraphPort::clipToZone(const oZone* /*zone*/) {
    QV_CHECK(false, "oGr::clipToZone");
}

void oGraphPort::setColors(const oColor* /*fore*/, const oColor* /*back*/) {
    QV_CHECK(false, "oGr::setColors");
}

void oGraphPort::drawGrid() {
    for (int32_t y = floorToMultiple(bounds.top + GRID_STEP - 1, GRID_STEP); y < bounds.bottom;
         y += GRID_STEP) {
        startLine(1);
        moveTo(bounds.left, y);
        lineTo(bounds.left + GRID_TICK, y);
        moveTo(bounds.right - 1, y);
        lineTo(bounds.right - 1 - GRID_TICK, y);
        endLine();
        const std::string label = " " + std::to_string(y);
        drawString(label, GRID_FONT, bounds.left + GRID_TICK, y + GRID_LABEL_DROP);
        drawString(label, GRID_FONT, bounds.right - GRID_RIGHT_LABEL, y + GRID_LABEL_DROP);
    }
}

void oGraphPort::setOrigin(int32_t x, int32_t y) {
    oZoneOffset(clip, x - bounds.left, y - bounds.top);
    bounds.left = x;
    bounds.top = y;
    bounds.right = x + width;
    bounds.bottom = y + height;
    originX = -x;
    originY = -y;
}

bool isPrinter(const oGraphPort& port) {
    return dynamic_cast<const oPostScriptPort*>(&port) != nullptr;
}

} // namespace qv
