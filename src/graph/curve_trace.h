#pragma once

// Adaptive curve sampling on pixels: the spread-out parameters of a fresh sample buffer,
// the turn a curve makes at a sample as drawn, and the second pass that drops samples on
// straight stretches and inserts new ones where the curve bends sharply or leaves the
// plot. Points are evaluated through a callback, each parameter at most once.

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace qv {

constexpr int32_t CURVE_PARAMETER_END = 65535;
// A turn where a point has no pixel, and where none of the three has one.
constexpr int32_t TURN_GAP = -2;
constexpr int32_t TURN_ALL_GAP = -3;

// Parameters of a reset buffer of n samples: evenly spread from 0 to 65535, with every
// third interior sample and the next-to-last moved a little off the grid so that periodic
// features do not alias.
[[nodiscard]] std::vector<uint16_t> ResetCurveParameters(int32_t n);

struct TracePoint {
    uint16_t parameter = 0;
    bool visible = false;
    int32_t x = 0;
    int32_t y = 0;
};

struct CurveTurn {
    // Degrees (0 straight on, 180 back), or TURN_GAP / TURN_ALL_GAP.
    int32_t degrees = 0;
    int32_t allowance = 0;
    int64_t s1 = 0;
    int64_t s2 = 0;
};

// The turn at mid between prev and next, in 64-bit integers so that points far outside
// the frame do not overflow.
[[nodiscard]] CurveTurn TurnAt(const TracePoint& prev, const TracePoint& mid,
                               const TracePoint& next);

using EvaluateTracePoint = std::function<TracePoint(uint16_t parameter)>;

// The second pass over the first pass's points (in parameter order): the refined polyline
// for angle limit `limit` (90 / resolution factor). New points come from `evaluate`.
void RefineCurve(std::span<const TracePoint> first, int32_t limit,
                 const EvaluateTracePoint& evaluate, std::vector<TracePoint>& out);

} // namespace qv
