#pragma once

// Which part of a graph row is under a point: the pointer shape and help text it shows, and
// the zone in which that answer holds.

#include <cstdint>

#include "framework/zone.h"
#include "math/forward.h"

namespace qv {

// Part codes: a control, a corner box or anything outside the frame; the plot area; the plot
// area with the knife armed, or kept armed.
constexpr int32_t GRAPH_PART_CONTROL = 0;
constexpr int32_t GRAPH_PART_PLOT = 6;
constexpr int32_t GRAPH_PART_KNIFE = 7;
constexpr int32_t GRAPH_PART_KNIFE_KEPT = 8;

// Refines part, help and zone (coming in as the graph row's own answer) for the point, with
// the graph's absolute box in the display metrics.
void GraphClickPart(MathObj graph, oPoint point, int32_t& part, int32_t& help, oZone& zone);

} // namespace qv
