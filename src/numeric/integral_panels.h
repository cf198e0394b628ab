#pragma once

// The panels' side of a definite integral, as the checks that judge their estimate see it: the
// integral being computed, its integrand's values and the panels' estimate over a range.

#include <cstdint>

#include "math/forward.h"
#include "numeric/calc_stack.h"
#include "numeric/integral_judge.h"
#include "numeric/non_finite.h"

namespace qv {

// How deep panels are refined where the notebook sets no depth of its own.
constexpr int32_t DEFAULT_DEPTH_LIMIT = 43;
// An integral has a value only where its panels' errors together are within this part of it,
// or within the notebook's tolerance where that is larger: thousands of panels, each within
// the tolerance of the integral's size, add up to far more than a value that cancels.
constexpr double VALUE_TOLERANCE = 1e-5;
// The evaluations the panels of one integral may take, all ranges and retries together, until
// the integral sets its own.
constexpr int64_t PANEL_BUDGET = 1'000'000;

// The integral being computed.
struct IntegContext {
    MathObj integrand = nullptr;
    MathObj variable = nullptr;
    double tolerance = 0;
    // The part of the whole value its errors together may reach.
    double valueTolerance = VALUE_TOLERANCE;
    // The largest angular frequency of the integrand's oscillating factors, 0 for none.
    double frequency = 0;
    // The errors of the ranges integrated so far.
    double error = 0;
    // The sizes of the ranges integrated so far: about the integral of |f|.
    double size = 0;
    // The error each range is refined to, where the ranges cancel one another; 0: the
    // tolerance of the range's own value.
    double errorGoal = 0;
    double differential = 1;
    bool transform = false;
    int32_t depthLimit = DEFAULT_DEPTH_LIMIT;
    int64_t evaluations = 0;
    // The panels' evaluations over the whole integral, and how many they may take.
    int64_t total = 0;
    int64_t budget = PANEL_BUDGET;
    // The largest value seen in the range being integrated.
    double largest = 0;
    // The panels stopped for want of evaluations or of progress, not for what the integrand
    // showed (a pole, a value not finite): an independent method may yet settle it.
    bool gaveUp = false;
    // The deepest panel refined in a plain range, and its middle: where the integrand is
    // hardest to follow (a singular point, a kink).
    int32_t deepest = 0;
    double hardest = NOT_A_NUMBER;
    // The largest mapped value |F(t)| = |f(1/t)| / t^2 of the oscillating tail panels so far,
    // and whether a later one grew past it: a tail whose amplitude falls slower than 1/x^2
    // (sin(x)/x) is never bounded by its panels.
    double tailLargest = 0;
    bool slowTail = false;
    // No kink (abs, floor, min, ...) in the integrand: a panel's rules err by their leading
    // terms only where the integrand is smooth.
    bool smooth = true;
    // The integrand is g(x) times sin or cos of kx + c, g not oscillating: only then does
    // the tail beyond X hold no more than its bound, the oscillation's mean being 0. Beside a
    // plain term, or squared, the tail holds about its mean times the integral of g.
    bool meanZeroTail = false;
    // Where set, counts the finite values other than 0 that the rules of either method saw: an
    // estimate from rules that saw nothing but zeros (a peak between all their points) says
    // nothing of the integral.
    int64_t* valuesNotZero = nullptr;
    // A factor of the integrand is a step that is 0 over the whole range: 0 though no sample
    // need say so.
    bool zeroByStep = false;
};

// The integrand's value at x (at 1/x on the mapped tail), divided by the differential: counted
// against the panels' budget and the caller's, NaN once either is spent.
ComplexValue IntegrandAt(IntegContext& ctx, double x);

// The differential's value, by which every integrand value is divided.
double DifferentialValue(const IntegContext& ctx);

// Clears what the panels kept of an earlier pass (errors, sizes, counts, a give-up) and sets
// the evaluations the next may take.
void ClearPanelsPass(IntegContext& ctx, int64_t budget);

// The panels' estimate of the integral over [lo, hi], lo < hi, an end of which may be infinite.
IntegralEstimate PanelsEstimate(IntegContext& ctx, double lo, double hi);

// How far from 0 the integral's finite panels reach.
double FiniteExtent(double lo, double hi);

// Whether the panels can follow the oscillation over the finite part within their budget.
bool PanelsCanFollow(const IntegContext& ctx, double lo, double hi);

} // namespace qv
