/*
 * Turns points by exchanging and negating coordinates, so the results are exact integers, and
 * turns a zone by sending both its corners through the same point routine before its edges are
 * sorted.
 */
#include "framework/quarter_turn.h"

#include <utility>

#include "framework/zone.h"

namespace qv {
namespace {

// Negation that wraps instead of overflowing for the most negative value.
int32_t negated(int32_t value) {
    return static_cast<int32_t>(0U - static_cast<uint32_t>(value));
}

} // namespace

void oRotatePoint(int32_t angle, int32_t& x, int32_t& y) {
    // Both parameters are references, so the old pair must be saved before either is overwritten.
    const int32_t oldX = x;
    const int32_t oldY = y;
    switch (angle) {
    case QUARTER_TURN:
        x = oldY;
        y = negated(oldX);
        break;
    case HALF_TURN:
    case -HALF_TURN:
        x = negated(oldX);
        y = negated(oldY);
        break;
    case -QUARTER_TURN:
        x = negated(oldY);
        y = oldX;
        break;
    default:
        break;
    }
}

void oRotateZone(int32_t angle, oZone& zone) {
    oRotatePoint(angle, zone.left, zone.top);
    oRotatePoint(angle, zone.right, zone.bottom);
    if (zone.left > zone.right) {
        std::swap(zone.left, zone.right);
    }
    // A quarter turn of left 1, top 2, right 5, bottom 7 gives 2, -1, 7, -5; top and bottom then
    // trade places.
    if (zone.top > zone.bottom) {
        std::swap(zone.top, zone.bottom);
    }
}

} // namespace qv
