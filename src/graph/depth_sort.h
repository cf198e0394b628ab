#pragma once

// Three-dimensional graphs drawn by the painter's rule: every element is cut into small
// items (curve segments, surface and contour cells, arrows, points, tags, axis ticks), each
// with a depth key; the items are sorted far to near and drawn in that order, so that near
// surfaces hide far ones without a depth buffer. A progress bar in the graph's frame shows
// the collection and the sort in every view of its notebook.

#include <cstdint>
#include <span>
#include <vector>

#include "math/forward.h"

namespace qv {

class oGraphPort;

// One drawable piece of an element. Part: the sample index of a curve segment, arrow,
// point or tag part; line << 16 | index for a grid line's segment; row << 16 | column for a
// surface or contour cell; DEPTH_AXIS_TICK | index and DEPTH_AXIS_NAME for an axis' labels;
// DEPTH_WHOLE_ELEMENT for an element drawn in one piece. Larger keys are farther.
struct DepthItem {
    MathObj elem = nullptr;
    int32_t part = 0;
    int32_t key = 0;
};
constexpr int32_t DEPTH_AXIS_TICK = 0x10000;
constexpr int32_t DEPTH_AXIS_NAME = 0x20000;
constexpr int32_t DEPTH_WHOLE_ELEMENT = -1;

enum class DepthProgress : uint8_t { NONE, SHOWN };

// Computes, sorts and draws a 'Z' graph into the port, with the geometry and scales last set
// (SetGraphScales). Export and copies pass DepthProgress::NONE; a quick graph never shows the
// bar. Errors propagate after the items are freed.
void DrawGraph3D(MathObj graph, oGraphPort& port, DepthProgress progress);
// Scenes DrawGraph3D drew whole since the program started (a count for tests: a slow graph
// turned by a drag is drawn once, at the release).
[[nodiscard]] uint64_t Scenes3DDrawn() noexcept;

// An estimate of the items of the theory's rows (groups recursively).
[[nodiscard]] int64_t CountDepthItems(MathObj theory);

// The items of the theory's rows, computed; the list starts with room for `capacity` items
// and doubles, collecting again, each time it fills. `doublings` counts those restarts.
[[nodiscard]] std::vector<DepthItem> CollectAllDepthItems(MathObj theory, int64_t capacity,
                                                          int32_t* doublings);

// Sorts far first; equal keys are spread over both sides of each split, so the recursion
// stays shallow. Answers the deepest recursion level reached.
int32_t SortDepthItems(std::span<DepthItem> items);

// Draws one item into the current port.
void DrawDepthItem(const DepthItem& item);

} // namespace qv
