/*
 * Brings points, rectangles and line segments into the span that X's 16-bit coordinates can carry.
 * The two cutting functions write their result back through the reference arguments and leave them
 * untouched when they return false, so a caller draws only after true.
 */
#include "x11/x_coordinates.h"

#include <algorithm>
#include <cmath>

namespace qv {

bool xFitsCoordinates(int32_t x, int32_t y) {
    return x >= X_COORDINATE_MIN && x <= X_COORDINATE_MAX && y >= X_COORDINATE_MIN &&
           y <= X_COORDINATE_MAX;
}

bool xClipRect(int32_t& x, int32_t& y, int32_t& width, int32_t& height) {
    const int64_t left = std::max<int64_t>(x, X_CLIP_MIN);
    const int64_t top = std::max<int64_t>(y, X_CLIP_MIN);
    // The sums are taken in 64 bits because x + width can pass the int32_t range. With x = -20000
    // and width = 30000, left becomes -16384, right 10000 and the new width 26384.
    const int64_t right = std::min<int64_t>(int64_t{x} + width, X_CLIP_MAX);
    const int64_t bottom = std::min<int64_t>(int64_t{y} + height, X_CLIP_MAX);
    if (right <= left || bottom <= top) {
        return false;
    }
    x = static_cast<int32_t>(left);
    y = static_cast<int32_t>(top);
    width = static_cast<int32_t>(right - left);
    height = static_cast<int32_t>(bottom - top);
    return true;
}

bool xClipSegment(int32_t& x1, int32_t& y1, int32_t& x2, int32_t& y2) {
    if (xFitsCoordinates(x1, y1) && xFitsCoordinates(x2, y2)) {
        return true;
    }
    // Liang and Barsky: the part of the segment for parameters t in [low, high].
    const double dx = static_cast<double>(x2) - x1;
    const double dy = static_cast<double>(y2) - y1;
    double low = 0.0;
    double high = 1.0;
    // p is the travel towards one edge and q the room before it. A segment from x = 0 to 65534 has
    // p = 65534 and q = 32767 at the right edge, so high drops to 0.5 and the end lands on 32767.
    const auto clip = [&](double p, double q) {
        if (p == 0.0) {
            return q >= 0.0;
        }
        const double t = q / p;
        if (p < 0.0) {
            low = std::max(low, t);
        } else {
            high = std::min(high, t);
        }
        return low <= high;
    };
    if (!clip(-dx, x1 - double{X_CLIP_MIN}) || !clip(dx, double{X_CLIP_MAX} - x1) ||
        !clip(-dy, y1 - double{X_CLIP_MIN}) || !clip(dy, double{X_CLIP_MAX} - y1)) {
        return false;
    }
    const double startX = x1 + low * dx;
    const double startY = y1 + low * dy;
    const double endX = x1 + high * dx;
    const double endY = y1 + high * dy;
    x1 = static_cast<int32_t>(std::lround(startX));
    y1 = static_cast<int32_t>(std::lround(startY));
    x2 = static_cast<int32_t>(std::lround(endX));
    y2 = static_cast<int32_t>(std::lround(endY));
    return true;
}

} // namespace qv
