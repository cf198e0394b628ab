#pragma once

// Pixels read back from the X server (a window's, a notebook view's or the screen's), and the
// brightness of a zone of a screenshot, for the x11 tests' pixel checks.

#include <cstdint>
#include <string>
#include <vector>

#include "display/file_view.h"
#include "framework/zone.h"

namespace qv::test {

// The pixels of a zone, row by row, as 0xRRGGBB whatever the visual's masks.
struct ReadPixels {
    // Where they were read, in the coordinates they were asked in.
    oZone zone{};
    // Empty when the server gave no image.
    std::vector<uint32_t> rgb;

    [[nodiscard]] bool empty() const { return rgb.empty(); }
    // The pixel at (x, y) of `zone`'s coordinates.
    [[nodiscard]] uint32_t at(int32_t x, int32_t y) const {
        return rgb[static_cast<size_t>(y - zone.top) * static_cast<size_t>(zone.width()) +
                   static_cast<size_t>(x - zone.left)];
    }
};

// The sum of a pixel's red, green and blue (0 .. 765).
[[nodiscard]] constexpr uint32_t ChannelSum(uint32_t rgb) {
    return ((rgb >> 16) & 0xFF) + ((rgb >> 8) & 0xFF) + (rgb & 0xFF);
}

// A zone of a window (its own coordinates), after the requests sent so far have been drawn.
[[nodiscard]] ReadPixels ReadWindowPixels(unsigned long window, const oZone& zone);
// A zone of the view (the view's coordinates), read back from its window.
[[nodiscard]] ReadPixels ReadViewPixels(FileView* view, const oZone& zone);
// A zone of the screen.
[[nodiscard]] ReadPixels ReadScreenPixels(const oZone& zone);
// How many pixels of two readings of one zone differ; -1 when their sizes differ.
[[nodiscard]] int32_t DifferingPixels(const ReadPixels& before, const ReadPixels& after);

// The mean brightness (0 black .. 1 white) of a screen zone of a screenshot; -1 when it
// cannot be read.
[[nodiscard]] double MeanOf(const std::string& png, const oZone& screen);

} // namespace qv::test
