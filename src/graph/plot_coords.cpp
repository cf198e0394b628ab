/*
 * Turns coordinates into 16-bit fixed point, then into pixels and colours, using the scales and
 * view held in _graphGeom. A point is evaluated and stored once, with flags that record whether it
 * is computed and whether it has a value; projection reads those flags. In 3-D the projection can
 * also leave turned coordinates in the shared facet slots, which ShadeFacet reads afterwards, so
 * the slots of a facet must be filled before it is shaded. The double-precision projections work
 * apart from the stored points and keep no state.
 */
#include "graph/plot_coords.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "display/pix_hash.h"
#include "gen/rids.h"
#include "graph/graph_geometry.h"
#include "math/store.h"
#include "notebook/nice_step.h"
#include "numeric/calc.h"
#include "x11/process_services.h"

namespace qv {
namespace {

constexpr double FIXED_ONE = 4096.0;
// The largest accepted value gives 7.99975 * 4096 + 0.5 = 32767.476, hence 32767. Results
// therefore fit in 16 bits and never meet NO_VALUE.
constexpr double FIXED_LIMIT = 7.99975;
constexpr int32_t NO_VALUE = -32768;
// This is PARALLEL_EYE in 4.12 (20 * 4096), as NEAREST_DEPTH is NEAREST_EYE (0.25 * 4096). Change
// each pair together, or the integer and the double projections will disagree.
constexpr int32_t PARALLEL_DIVISOR = 81920;
constexpr int32_t MIN_DIVISOR = 1000;
constexpr int32_t NEAREST_DEPTH = 1024;
constexpr double PARALLEL_EYE = 20.0;
constexpr double NEAREST_EYE = 0.25;
constexpr int32_t SHADE_LIMIT = 0x100000;
constexpr int32_t SHADE_SHIFT = 8;
constexpr int32_t SHADE_UNIT = 256;
constexpr int32_t CHANNEL_MAX = 255;
// Just below 256, so that 1.0 truncates to 255 instead of overflowing a byte.
constexpr double CHANNEL_SCALE = 255.99;
constexpr int32_t COORDS_MAPPING_SOLID = 1;
constexpr int32_t MAPPING_GRADIENT = 2;
constexpr int32_t MAPPING_CUSTOM = 3;
constexpr int32_t MAPPING_COMPLEX = 5;
constexpr int32_t MAPPING_DIRECT = 6;
constexpr int32_t OPTICAL_ILLUMINATED = 4;
constexpr int32_t COORDS_OPTICAL_APRIL = 5;
constexpr int32_t SEXTANTS = 6;

using Palette = std::array<Rgb, 5>;
// Each row holds five evenly spaced stops, giving the four intervals CustomColor blends across.
// The row is chosen by the option's value less one, so the order of the rows matters.
constexpr std::array<Palette, 7> PALETTES = {{
    {{{0, 0, 0}, {64, 64, 0}, {255, 0, 0}, {255, 255, 0}, {255, 255, 255}}},
    {{{0, 0, 0}, {0, 0, 255}, {128, 0, 128}, {255, 0, 0}, {255, 255, 255}}},
    {{{0, 0, 0}, {0, 0, 255}, {0, 255, 0}, {255, 255, 0}, {255, 255, 255}}},
    {{{0, 0, 0}, {0, 192, 0}, {240, 240, 0}, {255, 16, 16}, {255, 255, 255}}},
    {{{0, 0, 0}, {192, 0, 96}, {255, 0, 0}, {255, 128, 0}, {255, 255, 255}}},
    {{{0, 0, 0}, {128, 64, 0}, {96, 96, 96}, {48, 0, 208}, {255, 255, 255}}},
    {{{64, 0, 128}, {0, 0, 255}, {0, 255, 0}, {255, 255, 0}, {255, 0, 0}}},
}};

uint64_t evaluations = 0;
uint64_t turns = 0;

// Rotated coordinates of the facet's points, in slots 0..3.
struct Rotated {
    int32_t x = 0;
    int32_t y = 0;
    int32_t z = 0;
};
std::array<Rotated, 4> facet{};

// Fix12Mul, inline: every point drawn is turned several times a drawing.
constexpr int32_t Mul412(int32_t a, int32_t b) {
    // Adding half a unit before the shift rounds to nearest: 1.5 * 0.5 is 6144 * 2048 = 12582912,
    // which gives 3072, or 0.75. Both operands are cut to 16 bits, so they must already be in
    // range.
    constexpr int32_t SHIFT = 12;
    return (static_cast<int32_t>(static_cast<int16_t>(a)) * static_cast<int16_t>(b) +
            (1 << (SHIFT - 1))) >>
           SHIFT;
}

// Multiplies by the fixed-point rotation, rounding each product by itself. The second row is
// subtracted, so y comes out negated; the projections and the shading normal both rely on that
// sign.
Rotated Rotate(const PlotPoint& p) {
    ++turns;
    const auto& r = _graphGeom.rotation412;
    Rotated out;
    for (int32_t k = 0; k < 3; ++k) {
        const int32_t c = p.at[static_cast<size_t>(k)];
        out.x += Mul412(r[static_cast<size_t>(k)], c);
        out.y -= Mul412(r[static_cast<size_t>(3 + k)], c);
        out.z += Mul412(r[static_cast<size_t>(6 + k)], c);
    }
    return out;
}

// The pixel of a turned point; false when it lies behind the eye.
bool ProjectTurned(const Rotated& r, int32_t& px, int32_t& py) {
    const oZone& d = _graphGeom.drawnArea;
    const int64_t sf = static_cast<int64_t>(_graphGeom.projectionScale) * _graphGeom.zoom;
    // Without perspective, a constant divisor takes the place of the depth, so size doesn't change
    // with distance.
    int64_t divisor = PARALLEL_DIVISOR;
    if (_graphGeom.perspective != 0) {
        // The depth is measured from the eye. Points at or nearer than the limit are refused
        // before the division, and px and py are then left as they were.
        const int64_t depth = static_cast<int64_t>(r.z) + _graphGeom.perspective412;
        if (depth <= NEAREST_DEPTH) {
            return false;
        }
        divisor = std::max<int64_t>(MIN_DIVISOR, depth);
    }
    const int64_t a = r.x * sf;
    const int64_t b = r.y * sf;
    // Half the divisor times the sum of the bounds plus one puts the origin at the middle of the
    // area: with bounds 0 and 99, x = 0 gives pixel 50.
    px = static_cast<int32_t>((a + (divisor / 2) * (d.right + d.left + 1)) / divisor);
    py = static_cast<int32_t>(((divisor / 2) * (d.bottom + d.top + 1) - b) / divisor);
    return true;
}

// Fix12Clamp(To412(v)) in one step, as every sampled point takes it: the 4.12 value
// floor(v * 4096 + 0.5) when it lies within the clamp's +-FIX12_LIMIT, else the clamp's
// no-value (also for an infinite or undefined v). The floor is taken in integers, which is
// exact on that range and spares the real rounding.
int16_t Normalised(double v) {
    constexpr double LOWEST = -FIX12_LIMIT;
    constexpr double BEYOND = FIX12_LIMIT + 1;
    const double scaled = v * FIXED_ONE + 0.5;
    // Written as a negated range test because NaN fails both comparisons and so must land in this
    // branch.
    if (!(scaled >= LOWEST && scaled < BEYOND)) {
        return static_cast<int16_t>(FIX12_NONE);
    }
    // The cast truncates toward zero, which is one too high for a negative fraction: -0.0003
    // scales to -0.7288, casts to 0 and is corrected to -1.
    auto k = static_cast<int32_t>(scaled);
    if (k > scaled) {
        --k;
    }
    return static_cast<int16_t>(k);
}

uint8_t Channel(double v) {
    return static_cast<uint8_t>(Clamp01(v) * CHANNEL_SCALE);
}

Rgb RgbOf(const ColourOption& c) {
    return {c.rgba[0], c.rgba[1], c.rgba[2]};
}

// Maps low..high to 0..1 without clamping. When low equals high the quotient is infinite or NaN,
// which Clamp01 later takes as 1 and HueColor as black.
double Ranged(double v, bool ranged, double low, double high) {
    return ranged ? (v - low) / (high - low) : v;
}

Rgb CustomColor(int32_t palette, double g) {
    const Palette& stops = PALETTES[static_cast<size_t>(std::clamp(palette, 1, 7) - 1)];
    // Spreads g over 0..1023: the upper two bits choose the interval and the lower eight the place
    // in it.
    const auto l = static_cast<int32_t>(Clamp01(g) * 1023.99);
    const int32_t stop = std::min(l >> 8, 3);
    // The extra one in the upper half lets t reach 256, so an interval ends exactly on its next
    // stop. For g = 0.5, l is 511, the interval is 1 and t is 256, which gives stop 2 unmixed.
    const int32_t t = (l & 0xFF) + ((l & 0x80) != 0 ? 1 : 0);
    Rgb out{};
    for (size_t c = 0; c < 3; ++c) {
        out[c] = static_cast<uint8_t>((stops[static_cast<size_t>(stop)][c] * (SHADE_UNIT - t) +
                                       stops[static_cast<size_t>(stop + 1)][c] * t) >>
                                      8);
    }
    return out;
}

// Turns three components into a colour by one of several schemes. Values outside 0..1 are
// acceptable, since Channel and BlendColor clamp; in schemes 3 and 4, x is an angle in radians for
// HueColor.
Rgb DirectColor(int32_t kind, Vec3 v) {
    const double x = v.x;
    const double y = v.y;
    const double z = v.z;
    switch (kind) {
    case 2:
        return {Channel(1 - x), Channel(1 - y), Channel(1 - z)};
    case 3: {
        const Rgb grey{Channel(y), Channel(y), Channel(y)};
        // The weight of the hue is z at y = 0.5 and falls to 0 at y = 0 and y = 1, so the ends
        // stay black and white. With y = 0.25 and z = 1 it is 0.5.
        return BlendColor(grey, HueColor(x), y < 0.5 ? 2 * y * z : 2 * (1 - y) * z);
    }
    case 4: {
        const Rgb grey{Channel(z), Channel(z), Channel(z)};
        return BlendColor(grey, HueColor(x), y * z);
    }
    case 5:
        return {Channel(x + 0.95 * y + 0.62 * z), Channel(x - 0.28 * y - 0.64 * z),
                Channel(x - 1.1 * y + 1.72 * z)};
    default:
        return {Channel(x), Channel(y), Channel(z)};
    }
}

} // namespace

int32_t To412(double x) {
    if (!std::isfinite(x) || std::fabs(x) > FIXED_LIMIT) {
        return NO_VALUE;
    }
    return static_cast<int32_t>(std::floor(x * FIXED_ONE + 0.5));
}

uint64_t PlotPointEvaluations() noexcept {
    return evaluations;
}

void NotePlotPointEvaluation() noexcept {
    ++evaluations;
}

// The count rises before the evaluation, so a failed one is counted too. The point is marked
// computed only by StorePlotPoint; if evaluation throws, a later call tries again.
void EvalPlotPoint(MathObj expr, PlotPoint& point) {
    if ((point.flags & POINT_COMPUTED) != 0) {
        return;
    }
    ++evaluations;
    if (_graphGeom.is3D) {
        const Vec3 v = CalcVector3(expr);
        StorePlotPoint(v.x, v.y, v.z, point);
    } else {
        const Vec2 v = CalcVector2(expr);
        StorePlotPoint(v.x, v.y, 0, point);
    }
    // Checked after the result is stored, so an abort here doesn't lose the point's value.
    xCheckAbort();
}

void StorePlotPoint(double x, double y, double z, PlotPoint& point) {
    const auto& a = _graphGeom.axes;
    if (_graphGeom.is3D) {
        point.at = {Normalised((x - a[0].centre) * a[0].factor),
                    Normalised((y - a[1].centre) * a[1].factor),
                    Normalised((z - a[2].centre) * a[2].factor)};
    } else {
        // Maps the axis range to -1..1, which is -4096..4096 once stored: with low 0 and width 10,
        // x = 7.5 gives 0.5, or 2048. Points outside the range keep their place as far as the
        // fixed point reaches.
        point.at = {Normalised((x - a[0].low) / a[0].width * 2 - 1),
                    Normalised((y - a[1].low) / a[1].width * 2 - 1), 0};
    }
    point.flags |= POINT_COMPUTED;
    // Works as long as the FIX12_NONE that Normalised stores equals NO_VALUE. The flag is also
    // cleared when all coordinates are good, so a point stored again doesn't keep an old mark.
    const bool none = point.at[0] == NO_VALUE || point.at[1] == NO_VALUE || point.at[2] == NO_VALUE;
    point.flags =
        static_cast<uint8_t>(none ? point.flags | POINT_NO_VALUE : point.flags & ~POINT_NO_VALUE);
}

bool PlotPointToPixel(const PlotPoint& point, int32_t& px, int32_t& py, int32_t slot) {
    if ((point.flags & POINT_NO_VALUE) != 0) {
        return false;
    }
    if (_graphGeom.is3D) {
        const Rotated r = Rotate(point);
        // The slot is filled before projecting, so a point behind the eye still leaves its
        // coordinates there. A point without a value has returned earlier and leaves the slot's
        // previous content.
        if (slot >= 0 && slot < static_cast<int32_t>(facet.size())) {
            facet[static_cast<size_t>(slot)] = r;
        }
        return ProjectTurned(r, px, py);
    }
    const oZone& d = _graphGeom.drawnArea;
    // The plot box is 8192 units wide, from -4096 to 4096. With left 0 and right 100, those ends
    // give pixels 0 and 100. The y term is subtracted because pixel rows grow downward.
    constexpr int64_t DIVISOR = 8192;
    const int64_t a = static_cast<int64_t>(d.right - d.left) * point.at[0];
    const int64_t b = static_cast<int64_t>(d.bottom - d.top) * point.at[1];
    px = static_cast<int32_t>((a + (DIVISOR / 2) * (d.right + d.left + 1)) / DIVISOR);
    py = static_cast<int32_t>(((DIVISOR / 2) * (d.bottom + d.top + 1) - b) / DIVISOR);
    return true;
}

void TurnPlotPoint(const PlotPoint& point, TurnedPoint& turned) {
    const Rotated r = Rotate(point);
    turned.x = r.x;
    turned.y = r.y;
    turned.z = r.z;
    // The turned coordinates are set even for a hidden point, but px and py may keep their earlier
    // values, so test shown before using them.
    turned.shown = (point.flags & POINT_NO_VALUE) == 0 && ProjectTurned(r, turned.px, turned.py);
}

void SetFacetPoint(int32_t slot, const TurnedPoint& point) {
    if (slot >= 0 && slot < static_cast<int32_t>(facet.size())) {
        facet[static_cast<size_t>(slot)] = Rotated{point.x, point.y, point.z};
    }
}

uint64_t PlotPointsTurned() noexcept {
    return turns;
}

int32_t DepthKey(const PlotPoint& point) {
    // A larger key lies farther from the eye, as the depth in ProjectTurned is this z plus the
    // eye's distance. Each 3-D call turns the point again; TurnPlotPoint keeps the result for
    // reuse.
    return _graphGeom.is3D ? Rotate(point).z : 0;
}

// The projection in doubles, for coordinates that needn't fit the 4.12 range. It uses the same
// signs and eye limits as the integer path.
void ProjectNormalised(double x, double y, double z, double& px, double& py) {
    const auto& r = _graphGeom.rotation;
    const double w = r[0] * x + r[1] * y + r[2] * z;
    const double a = -(r[3] * x + r[4] * y + r[5] * z);
    const double s = _graphGeom.zoom;
    if (_graphGeom.perspective != 0) {
        const double t = r[6] * x + r[7] * y + r[8] * z + _graphGeom.perspective;
        if (t > NEAREST_EYE) {
            px = s * w / t;
            py = s * a / t;
        } else {
            // Both results are DBL_MAX for a point too near or behind the eye, and callers must
            // test for that. Returning here keeps the scaling below from turning the mark into
            // some other value.
            px = DBL_MAX;
            py = DBL_MAX;
            return;
        }
    } else {
        px = s * w / PARALLEL_EYE;
        py = s * a / PARALLEL_EYE;
    }
    const oZone& d = _graphGeom.drawnArea;
    // Half the mean of width and height, so both axes share one scale: an area of 400 by 300 gives
    // 175.
    const int32_t g = (d.right + d.bottom - d.left - d.top) / 4;
    px = g * px + (d.left + d.right) / 2;
    py = (d.top + d.bottom) / 2 - g * py;
}

void ProjectWorld(double x, double y, double z, double& px, double& py) {
    const auto& a = _graphGeom.axes;
    // Same scaling as the 3-D branch of StorePlotPoint; the two must stay alike for lines and
    // stored points to meet.
    ProjectNormalised((x - a[0].centre) * a[0].factor, (y - a[1].centre) * a[1].factor,
                      (z - a[2].centre) * a[2].factor, px, py);
}

void ShadeFacet(Rgb& rgb, int32_t optical) {
    if (!_graphGeom.is3D) {
        return;
    }
    const Rotated& p0 = facet[0];
    const Rotated& p1 = facet[1];
    const Rotated& p2 = facet[2];
    const Rotated& p3 = facet[3];
    const int64_t d1x = p0.x - p3.x;
    const int64_t d1y = p0.y - p3.y;
    const int64_t d1z = p0.z - p3.z;
    const int64_t d2x = p1.x - p2.x;
    const int64_t d2y = p1.y - p2.y;
    const int64_t d2z = p1.z - p2.z;
    int64_t nx = d1y * d2z - d1z * d2y;
    int64_t ny = d1z * d2x - d1x * d2z;
    int64_t nz = d1x * d2y - d1y * d2x;
    int64_t c = std::max({std::llabs(nx), std::llabs(ny), std::llabs(nz)});
    // A facet collapsed to a line or point has no normal and keeps its colour.
    if (c == 0) {
        return;
    }
    // All three components are scaled down together, which keeps the direction.
    while (c > SHADE_LIMIT) {
        nx >>= SHADE_SHIFT;
        ny >>= SHADE_SHIFT;
        nz >>= SHADE_SHIFT;
        c >>= SHADE_SHIFT;
    }
    if (c == 0) {
        return;
    }
    // Divides by the largest component, not the length, so that component becomes 256 or -256.
    const int64_t d = SHADE_UNIT * nx / c;
    const int64_t e = SHADE_UNIT * ny / c;
    const int64_t f = SHADE_UNIT * nz / c;
    // The normal's sign depends on the order of the corners. Negating the light values when f is
    // negative makes both sides of a facet shade alike.
    const bool facing = f >= 0;
    int64_t g = 4 * (d + f - e) / 7;
    std::array<int64_t, 3> factor{};
    if (optical == OPTICAL_ILLUMINATED) {
        if (!facing) {
            g = -g;
        }
        // A facet square to the view has d = e = 0 and f = 256, so g is 146 and k is 49; a channel
        // of 255 then becomes 255 * 49 / 64 = 195. The floor is 20.
        const int64_t k = (g < 0 ? 100 : g + 100) / 5;
        factor = {k, k, k};
    } else {
        const bool april = optical == COORDS_OPTICAL_APRIL;
        // Three light values from different directions, one for each channel: k goes to red, gg to
        // green and l to blue.
        const int64_t l = april ? g : 4 * (e + d + f) / 7;
        const int64_t gg = april ? 4 * (f - e - d) / 7 : g;
        const int64_t k = april ? 4 * (e + f - d) / 7 : 4 * (f - e - d) / 7;
        const auto level = [facing](int64_t v) {
            return std::max<int64_t>(0, ((facing ? v : -v) + 100) / 5);
        };
        const int64_t m = level(l);
        const int64_t n = level(gg);
        const int64_t o = level(k);
        const int64_t mean = (m + n + o) / 3;
        // Draws each light toward the mean to soften the tint. Outside the April case, d = f = 256
        // and e = 0 give levels 78, 78 and 20 with mean 58, so red gets 39 and the others 68:
        // white becomes (155, 255, 255).
        const auto mix = [april, mean](int64_t own) {
            return april ? (own + 3 * mean) / 4 : (own + mean) / 2;
        };
        factor = {mix(o), mix(n), mix(m)};
    }
    // Factors are in 64ths and may exceed 64, hence the cap before the narrowing to a byte.
    for (size_t i = 0; i < 3; ++i) {
        rgb[i] = static_cast<uint8_t>(std::min<int64_t>(CHANNEL_MAX, rgb[i] * factor[i] / 64));
    }
}

void SurfacePointColor(MathObj surface, MathObj valueExpr, PlotPoint& point, bool ranged,
                       double low, double high) {
    // The colour is computed once and kept in the point, so a change of the options or range shows
    // only after this flag is cleared.
    if ((point.flags & POINT_COLOUR_COMPUTED) != 0) {
        return;
    }
    const ElemOptions* o = ElemOptionsOf(surface);
    if (o == nullptr) {
        return;
    }
    point.flags &= static_cast<uint8_t>(~POINT_NO_COLOUR);
    Rgb out = RgbOf(o->colour);
    switch (o->popups[OPT_MAPPING].value) {
    case COORDS_MAPPING_SOLID:
        break;
    case MAPPING_GRADIENT:
    case MAPPING_CUSTOM: {
        const double v = CalcReal(valueExpr);
        if (!std::isfinite(v)) {
            // A value that isn't finite marks the point, yet a colour is still stored and the
            // point counts as computed, so the flag must be read along with the colour.
            point.flags |= POINT_NO_COLOUR;
        }
        const double g = Ranged(v, ranged, low, high);
        out = o->popups[OPT_MAPPING].value == MAPPING_GRADIENT
                  ? BlendColor(RgbOf(o->colour), RgbOf(o->colour2), g)
                  : CustomColor(o->popups[OPT_CUSTOM_MAPPING].value, g);
        break;
    }
    case MAPPING_COMPLEX: {
        const ComplexValue z = CalcComplex(valueExpr);
        const double r = std::hypot(z.re, z.im);
        if (!std::isfinite(r)) {
            point.flags |= POINT_NO_COLOUR;
        }
        const Rgb hue = DensityColor(z.re, z.im, false);
        // Below magnitude 1 the hue fades to black, above it to white, and both forms give the
        // full hue at 1. Magnitudes 0.25 and 4 each keep about a quarter of the hue.
        out = r < 1 ? BlendColor({0, 0, 0}, hue, r) : BlendColor({255, 255, 255}, hue, 1 / r);
        break;
    }
    case MAPPING_DIRECT: {
        Vec3 v = CalcVector3(valueExpr);
        if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) {
            point.flags |= POINT_NO_COLOUR;
        }
        v = {Ranged(v.x, ranged, low, high), Ranged(v.y, ranged, low, high),
             Ranged(v.z, ranged, low, high)};
        out = DirectColor(o->popups[OPT_DIRECT_MAPPING].value, v);
        break;
    }
    default:
        break;
    }
    point.data = out;
    point.flags |= POINT_COLOUR_COMPUTED;
}

double Clamp01(double x) {
    // NaN and both infinities give 1, negative infinity included, so the casts that follow always
    // get a number in range.
    if (!std::isfinite(x) || x > 1) {
        return 1;
    }
    return x < 0 ? 0 : x;
}

Rgb BlendColor(const Rgb& c0, const Rgb& c1, double t) {
    // The weight is 0..255, so t = 0 returns c0 and t = 1 returns c1 exactly. Halfway from black
    // to white gives 127.
    const auto a = static_cast<int32_t>(Clamp01(t) * CHANNEL_SCALE);
    Rgb out{};
    for (size_t i = 0; i < 3; ++i) {
        out[i] = static_cast<uint8_t>((c0[i] * (CHANNEL_MAX - a) + c1[i] * a) / CHANNEL_MAX);
    }
    return out;
}

// A negative angle wraps into the six sextants like a positive one.
Rgb HueColor(double x) {
    double h = std::fmod(x / (std::numbers::pi / 3), SEXTANTS);
    if (!std::isfinite(h)) {
        return {0, 0, 0};
    }
    if (h < 0) {
        h += SEXTANTS;
    }
    // The whole part picks the sextant and the fraction moves one channel up (u) or down (v). An
    // angle of pi/2 is 1.5 sextants: k = 1, u = 127, v = 128, giving (128, 255, 0).
    const auto k = static_cast<int32_t>(std::floor(h));
    const auto u = static_cast<uint8_t>((h - k) * CHANNEL_SCALE);
    const auto v = static_cast<uint8_t>(CHANNEL_MAX - u);
    switch (k) {
    case 0:
        return {255, u, 0};
    case 1:
        return {v, 255, 0};
    case 2:
        return {0, 255, u};
    case 3:
        return {0, v, 255};
    case 4:
        return {u, 0, 255};
    default:
        return {255, 0, v};
    }
}

} // namespace qv
