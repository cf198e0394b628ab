/*
 * Reads pixels back from the X server and turns them into plain RGB lists that tests can compare.
 * View and screen readings both go through ReadWindowPixels, the first after shifting the zone
 * into window coordinates, the second with the root window. MeanOf stands apart: it works on a
 * screenshot file and leaves the arithmetic to an external command.
 */
#include "support/read_pixels.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include <gtest/gtest.h>

#include "support/view_points.h"
#include "x11/graphics.h"
#include "x11/window.h"
#include "x11/window_port.h"

// Last: Xlib defines None and Bool.
#include <X11/Intrinsic.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace qv::test {
namespace {

// One colour part of a pixel, scaled to 0 .. 255.
uint32_t Part(unsigned long pixel, unsigned long mask) {
    // Shifts the mask down to its lowest set bit, then stretches the part to 255. With mask 0xF800
    // the shift is 11 and the mask becomes 31, so a part of 16 gives 16 * 255 / 31 = 131. A zero
    // mask gives 0, and the max keeps the division valid.
    int shift = 0;
    while (mask != 0 && (mask & 1) == 0) {
        mask >>= 1;
        ++shift;
    }
    return static_cast<uint32_t>(((pixel >> shift) & mask) * 255 / std::max(mask, 1UL));
}

} // namespace

ReadPixels ReadWindowPixels(unsigned long window, const oZone& zone) {
    Display* d = xgGraph.xoDisplay;
    XSync(d, False);
    ReadPixels pixels{zone, {}};
    // Must come before the casts below: a negative width would turn into a huge unsigned one.
    if (zone.width() <= 0 || zone.height() <= 0) {
        return pixels;
    }
    XImage* image = XGetImage(d, window, zone.left, zone.top, static_cast<unsigned>(zone.width()),
                              static_cast<unsigned>(zone.height()), AllPlanes, ZPixmap);
    if (image == nullptr) {
        return pixels;
    }
    for (int32_t y = 0; y < zone.height(); ++y) {
        for (int32_t x = 0; x < zone.width(); ++x) {
            const unsigned long p = XGetPixel(image, x, y);
            // Row by row, the order ReadPixels::at() relies on for its index.
            pixels.rgb.push_back(Part(p, image->red_mask) << 16 | Part(p, image->green_mask) << 8 |
                                 Part(p, image->blue_mask));
        }
    }
    XDestroyImage(image);
    return pixels;
}

ReadPixels ReadViewPixels(FileView* view, const oZone& zone) {
    // With location.left 100 and bounds.left 20, dx is 80, so 30 in the view is 110 in the window.
    const int32_t dx = view->location.left - view->bounds.left;
    const int32_t dy = view->location.top - view->bounds.top;
    const oZone inWindow{zone.left + dx, zone.top + dy, zone.right + dx, zone.bottom + dy, 0, 0};
    ReadPixels pixels = ReadWindowPixels(XtWindow(WindowOf(view)->port()->drawArea()), inWindow);
    // Puts back the zone as asked, so that at() takes view coordinates.
    pixels.zone = zone;
    return pixels;
}

ReadPixels ReadScreenPixels(const oZone& zone) {
    return ReadWindowPixels(DefaultRootWindow(xgGraph.xoDisplay), zone);
}

double MeanOf(const std::string& png, const oZone& screen) {
    const std::string out = png + ".mean";
    const std::string command =
        "timeout 15 convert " + png + " -crop " + std::to_string(screen.right - screen.left) + "x" +
        std::to_string(screen.bottom - screen.top) + "+" + std::to_string(screen.left) + "+" +
        std::to_string(screen.top) + " -colorspace Gray -format '%[fx:mean]' info: > " + out;
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream in(out);
    // Stays -1 when the output file is missing or empty.
    double mean = -1;
    in >> mean;
    return mean;
}

// Compares by position in the lists and ignores the zones; two empty readings give 0.
int32_t DifferingPixels(const ReadPixels& before, const ReadPixels& after) {
    if (after.rgb.size() != before.rgb.size()) {
        return -1;
    }
    int32_t differing = 0;
    for (size_t i = 0; i < before.rgb.size(); ++i) {
        differing += before.rgb[i] != after.rgb[i] ? 1 : 0;
    }
    return differing;
}

} // namespace qv::test
