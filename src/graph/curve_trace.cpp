/*
 * Thins and refines a sampled curve by the angle it makes on screen. RefineCurve hands triples of
 * points to Refiner, which asks TurnAt for the turn and then drops the middle point, keeps it, or
 * keeps it and recursively evaluates new points beside it. Points are appended in parameter order,
 * and each triple starts from the last point kept.
 */
#include "graph/curve_trace.h"

#include <algorithm>
#include <cstdlib>

namespace qv {
namespace {

constexpr int32_t OFFSET_FRACTION = 8;
constexpr int32_t SMALL_BUFFER_OFFSET = 8191;
constexpr int64_t TURN_UNIT = 45;
constexpr int64_t RIGHT_ANGLE = 90;
constexpr int64_t HALF_TURN = 180;
constexpr int64_t ALLOWANCE_PIXELS = 29;
constexpr int64_t SUBDIVIDE_PIXELS = 2;
constexpr int32_t GAP_PARAMETERS = 5;
constexpr int32_t EIGHTHS = 8;
constexpr int32_t BEFORE_BEND = 5;
constexpr int32_t AFTER_BEND = 3;
constexpr int32_t AT_GAP = 4;

class Refiner {
public:
    Refiner(const EvaluateTracePoint& evaluate, int32_t limit, std::vector<TracePoint>& out)
        : evaluate_(evaluate)
        , limit_(limit)
        , out_(out) {}

    void refine(const TracePoint& prev, const TracePoint& mid, const TracePoint& next) {
        const CurveTurn t = TurnAt(prev, mid, next);
        // Gap codes are negative, so with a limit of zero or more they fail this test. The
        // allowance is looser for short steps: 29 / 2 gives 14 extra degrees at 2 pixels, and 0
        // from 30 pixels on.
        if (t.degrees > limit_ + t.allowance) {
            if (t.s1 > SUBDIVIDE_PIXELS) {
                subdivide(prev, BEFORE_BEND, mid);
            }
            out_.push_back(mid);
            if (t.s2 > SUBDIVIDE_PIXELS) {
                subdivide(mid, AFTER_BEND, next);
            }
            return;
        }
        // Halving the sides closes in on the place where the curve leaves the plot, until 5 or
        // fewer parameters remain.
        if (t.degrees == TURN_GAP) {
            if (mid.parameter - prev.parameter > GAP_PARAMETERS) {
                subdivide(prev, AT_GAP, mid);
            }
            out_.push_back(mid);
            if (next.parameter - mid.parameter > GAP_PARAMETERS) {
                subdivide(mid, AT_GAP, next);
            }
            return;
        }
        if (t.degrees == 0 || t.degrees == TURN_ALL_GAP) {
            return;
        }
        out_.push_back(mid);
    }

private:
    // The weight k counts eighths from p: 5 before a bend and 3 after it both land nearer the
    // bend, so between 0 and 800 they give 500 and 300. Adjacent parameters have nothing between
    // them, which ends the recursion.
    void subdivide(const TracePoint& p, int32_t k, const TracePoint& q) {
        if (q.parameter - p.parameter <= 1) {
            return;
        }
        const auto parameter =
            static_cast<uint16_t>((p.parameter * (EIGHTHS - k) + q.parameter * k) / EIGHTHS);
        const TracePoint added = evaluate_(parameter);
        refine(p, added, q);
    }

    const EvaluateTracePoint& evaluate_;
    int32_t limit_;
    std::vector<TracePoint>& out_;
};

} // namespace

std::vector<uint16_t> ResetCurveParameters(int32_t n) {
    std::vector<uint16_t> parameters(static_cast<size_t>(std::max(n, 0)));
    if (n < 1) {
        return parameters;
    }
    const int32_t spacing = n > 1 ? CURVE_PARAMETER_END / (n - 1) : 0;
    const int32_t s = n < 2 ? SMALL_BUFFER_OFFSET : std::max(1, spacing / OFFSET_FRACTION);
    for (int32_t i = 0; i < n; ++i) {
        int64_t p = n > 1 ? static_cast<int64_t>(i) * CURVE_PARAMETER_END / (n - 1) : 0;
        const bool interior = i > 0 && i < n - 1;
        // With n = 5 the shift is 2047: sample 1 moves from 16383 to 18430 and sample 3 from 49151
        // to 51198, while sample 2 and both ends stay.
        if (interior && (i % 3 == 1 || i == n - 2)) {
            p += i % 2 == 1 ? s : -s;
        }
        parameters[static_cast<size_t>(i)] =
            static_cast<uint16_t>(std::clamp<int64_t>(p, 0, CURVE_PARAMETER_END));
    }
    return parameters;
}

CurveTurn TurnAt(const TracePoint& prev, const TracePoint& mid, const TracePoint& next) {
    CurveTurn t;
    if (!prev.visible || !mid.visible || !next.visible) {
        t.degrees = !prev.visible && !mid.visible && !next.visible ? TURN_ALL_GAP : TURN_GAP;
        return t;
    }
    const int64_t d1x = static_cast<int64_t>(mid.x) - prev.x;
    const int64_t d1y = static_cast<int64_t>(mid.y) - prev.y;
    const int64_t d2x = static_cast<int64_t>(next.x) - mid.x;
    const int64_t d2y = static_cast<int64_t>(next.y) - mid.y;
    // A repeated pixel has no direction; degrees stays 0, so refine drops the point, and the
    // divisors below cannot be zero.
    if ((d1x == 0 && d1y == 0) || (d2x == 0 && d2y == 0)) {
        return t;
    }
    t.s1 = std::max(std::llabs(d1x), std::llabs(d1y));
    t.s2 = std::max(std::llabs(d2x), std::llabs(d2y));
    t.allowance = static_cast<int32_t>(ALLOWANCE_PIXELS / std::min(t.s1, t.s2));
    const int64_t b = d1x * d2x + d1y * d2y;
    const int64_t c = std::llabs(d1x * d2y - d1y * d2x);
    // The angle is approximated linearly from the dot product b and cross product c. Steps (10, 0)
    // and (10, 5) give b = 100, c = 50 and 45 * 50 / 100 = 22 degrees.
    if (c < std::llabs(b)) {
        t.degrees = static_cast<int32_t>(b > 0 ? TURN_UNIT * c / b : HALF_TURN + TURN_UNIT * c / b);
    } else {
        t.degrees = static_cast<int32_t>(RIGHT_ANGLE - TURN_UNIT * b / c);
    }
    return t;
}

void RefineCurve(std::span<const TracePoint> first, int32_t limit,
                 const EvaluateTracePoint& evaluate, std::vector<TracePoint>& out) {
    out.clear();
    if (first.empty()) {
        return;
    }
    out.reserve(first.size() * 2 + 2);
    Refiner refiner(evaluate, limit, out);
    out.push_back(first.front());
    if (first.size() < 3) {
        if (first.size() == 2) {
            const auto middle =
                static_cast<uint16_t>((first[0].parameter + first[1].parameter) / 2);
            // Copied: the refinement appends to out, which may move its elements.
            const TracePoint start = out.back();
            refiner.refine(start, evaluate(middle), first[1]);
            out.push_back(first[1]);
        }
        return;
    }
    for (size_t d = 1; d + 1 < first.size(); ++d) {
        // Taking the last point kept, not first[d - 1], lets a slow bend whose samples were
        // dropped add up to a turn that is noticed.
        const TracePoint prev = out.back();
        refiner.refine(prev, first[d], first[d + 1]);
    }
    out.push_back(first.back());
}

} // namespace qv
