#include "numeric/ball_zero.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "numeric/ball_integral.h"
#include "numeric/ball_program.h"

namespace qv {

namespace {

// The pieces' balls evaluated before the proof is given up.
constexpr int32_t MOST_ZERO_PIECES = 4'096;
// A piece this narrow beside its ends' size, on which the expression is bounded, holds no more
// of an integral than the arithmetic's reach of 0 (1e-12): a range ends at a jump only as the
// nearest double does, so the step may take its other value on the last units of the last
// place (floor(2.5x) is 1 at 0.4 in doubles), and the argument's ball, rounded outward, always
// reaches past a jump at an end.
constexpr double NEGLIGIBLE_PIECE = 0x1p-40;

// The program's ball over the real interval [a, b] (a point where a == b).
void BallOver(const BallProgram& program, acb_t v, double a, double b) {
    acb_t x;
    arf_t l;
    arf_t r;
    acb_init(x);
    arf_init(l);
    arf_init(r);
    arf_set_d(l, a);
    arf_set_d(r, b);
    arb_set_interval_arf(acb_realref(x), l, r, BALL_PRECISION);
    EvaluateBall(program, v, x, false, BALL_PRECISION);
    arf_clear(r);
    arf_clear(l);
    acb_clear(x);
}

bool ZeroAt(const BallProgram& program, double x) {
    acb_t v;
    acb_init(v);
    BallOver(program, v, x, x);
    const bool zero = acb_is_zero(v) != 0;
    acb_clear(v);
    return zero;
}

// Whether the ball of the program over the real interval [a, b] is 0 exactly; true where it is,
// or where the piece is negligible and the expression bounded on it or 0 at both its ends (the
// ball of a piece that ends at 0, rounded outward, reaches below it, where sqrt(x) turns
// complex); false where it holds a value other than 0 (no proof is possible); nothing where it
// holds both.
std::optional<bool> ZeroOver(const BallProgram& program, double a, double b) {
    const bool negligible = b - a <= NEGLIGIBLE_PIECE * std::max({1.0, std::fabs(a), std::fabs(b)});
    acb_t v;
    acb_init(v);
    BallOver(program, v, a, b);
    std::optional<bool> zero;
    if (acb_is_zero(v) ||
        (negligible && (acb_is_finite(v) || (ZeroAt(program, a) && ZeroAt(program, b))))) {
        zero = true;
    } else if (acb_is_finite(v) && !acb_contains_zero(v)) {
        zero = false;
    }
    acb_clear(v);
    return zero;
}

} // namespace

bool BallsProveZero(MathObj expression, MathObj variable, double lo, double hi) {
    // An infinite end: as far as the doubles reach, every point a sample could take.
    lo = std::max(lo, -std::numeric_limits<double>::max());
    hi = std::min(hi, std::numeric_limits<double>::max());
    if (!(lo <= hi) || !_ballsAllowed) {
        return false;
    }
    const std::optional<BallProgram> program = CompileBallProgram(expression, variable);
    if (!program) {
        return false;
    }
    bool proven = false;
    const bool ran = RunGuarded([&] {
        std::vector<std::pair<double, double>> pieces = {{lo, hi}};
        int32_t evaluated = 0;
        while (!pieces.empty()) {
            const auto [a, b] = pieces.back();
            pieces.pop_back();
            if (++evaluated > MOST_ZERO_PIECES) {
                return;
            }
            const std::optional<bool> zero = ZeroOver(*program, a, b);
            if (zero && *zero) {
                continue;
            }
            const double m = a + (b - a) / 2;
            if ((zero && !*zero) || !(m > a && m < b)) {
                return;
            }
            pieces.emplace_back(a, m);
            pieces.emplace_back(m, b);
        }
        proven = true;
    });
    return ran && proven;
}

} // namespace qv
