#include "numeric/ball_resolve.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "base/abort_poll.h"
#include "numeric/ball_slope.h"

namespace qv {

namespace {

// Integers a double holds with room for a half beside them (round's ties).
constexpr double EXACT_INTEGERS = 0x1p50;
// Units of the last place cut off each end of a piece whose ends are jumps the readers placed
// only to the nearest doubles: the argument's ball must keep off the jump on what is left.
constexpr std::array<double, 3> END_CUTS = {4, 1024, 0x1p20};
// A ball's radius holds 30 bits and each operation rounds it up, so a ball over a piece reaches
// about 2^-30 of its width past the values taken there. The ends of a piece are read by balls
// this many units of the last place wide (and at least this part of its width), which reach
// past the ends by less than a unit.
constexpr double END_BALL_UNITS = 0x1p20;
constexpr double END_BALL_SHARE = 0x1p-26;

bool IsResolvable(BallOp op) {
    switch (op) {
    case BallOp::FLOOR:
    case BallOp::CEILING:
    case BallOp::ROUND:
    case BallOp::STEP:
    case BallOp::MOD:
    case BallOp::ABS:
    case BallOp::MIN:
    case BallOp::MAX:
        return true;
    default:
        return false;
    }
}

// Functions real-analytic wherever their ball is finite: such an argument that is not constant
// takes any one value at isolated points only.
bool IsAnalyticWhereFinite(BallOp op) {
    switch (op) {
    case BallOp::CONSTANT:
    case BallOp::PI:
    case BallOp::E:
    case BallOp::DEGREE:
    case BallOp::VARIABLE:
    case BallOp::ADD:
    case BallOp::NEGATE:
    case BallOp::MULTIPLY:
    case BallOp::DIVIDE:
    case BallOp::POWER_INT:
    case BallOp::EXP:
    case BallOp::SIN:
    case BallOp::COS:
    case BallOp::TAN:
    case BallOp::CSC:
    case BallOp::SEC:
    case BallOp::COT:
    case BallOp::SINH:
    case BallOp::COSH:
    case BallOp::TANH:
    case BallOp::CSCH:
    case BallOp::SECH:
    case BallOp::COTH:
    case BallOp::ARCTAN:
    case BallOp::ARSINH:
        return true;
    default:
        return false;
    }
}

int32_t KidOf(const BallProgram& p, int32_t node, int32_t k) {
    return p.kids[static_cast<size_t>(p.nodes[static_cast<size_t>(node)].first + k)];
}

// Whether any node reached from node passes the test.
template <typename Test>
bool Reaches(const BallProgram& p, int32_t node, const Test& test) {
    const BallNode& n = p.nodes[static_cast<size_t>(node)];
    if (test(n)) {
        return true;
    }
    for (int32_t k = 0; k < n.count; ++k) {
        if (Reaches(p, KidOf(p, node, k), test)) {
            return true;
        }
    }
    return false;
}

// A real ball's ends, rounded outward to doubles.
struct Bounds {
    double low = 0;
    double high = 0;
};

std::optional<Bounds> RealBounds(const acb_t v) {
    if (!acb_is_finite(v) || !arb_is_zero(acb_imagref(v))) {
        return std::nullopt;
    }
    arf_t t;
    arf_init(t);
    arb_get_lbound_arf(t, acb_realref(v), 2 * BALL_PRECISION);
    const double low = arf_get_d(t, ARF_RND_FLOOR);
    arb_get_ubound_arf(t, acb_realref(v), 2 * BALL_PRECISION);
    const double high = arf_get_d(t, ARF_RND_CEIL);
    arf_clear(t);
    if (!std::isfinite(low) || !std::isfinite(high)) {
        return std::nullopt;
    }
    return Bounds{low, high};
}

// x = a ball that holds [a, b] and ends exactly at a (fromLow) or at b: its radius, rounded up to
// the bits a radius holds, reaches past the other end only.
void SetAnchoredBall(acb_t x, double a, double b, bool fromLow) {
    arf_t half;
    arf_t end;
    arf_t r;
    mag_t rad;
    arf_init(half);
    arf_init(end);
    arf_init(r);
    mag_init(rad);
    arf_set_d(half, a);
    arf_set_d(end, b);
    arf_sub(half, end, half, ARF_PREC_EXACT, ARF_RND_DOWN);
    arf_mul_2exp_si(half, half, -1);
    arf_get_mag(rad, half);
    arf_set_mag(r, rad);
    arf_set_d(end, fromLow ? a : b);
    acb_zero(x);
    if (fromLow) {
        arf_add(arb_midref(acb_realref(x)), end, r, ARF_PREC_EXACT, ARF_RND_DOWN);
    } else {
        arf_sub(arb_midref(acb_realref(x)), end, r, ARF_PREC_EXACT, ARF_RND_DOWN);
    }
    mag_set(arb_radref(acb_realref(x)), rad);
    mag_clear(rad);
    arf_clear(r);
    arf_clear(end);
    arf_clear(half);
}

// Resolves the program's steps over [a, b] in place, children before parents.
class StepResolver {
public:
    StepResolver(BallProgram& program, double a, double b, int64_t& budget)
        : p_(program)
        , a_(a)
        , b_(b)
        , budget_(budget)
        , done_(program.nodes.size(), false) {}

    void resolve(int32_t i) {
        if (done_[static_cast<size_t>(i)]) {
            return;
        }
        done_[static_cast<size_t>(i)] = true;
        const int32_t count = p_.nodes[static_cast<size_t>(i)].count;
        for (int32_t k = 0; k < count; ++k) {
            resolve(KidOf(p_, i, k));
        }
        switch (p_.nodes[static_cast<size_t>(i)].op) {
        case BallOp::FLOOR:
        case BallOp::CEILING:
        case BallOp::ROUND:
        case BallOp::STEP:
            resolveStep(i);
            return;
        case BallOp::MOD:
            resolveMod(i);
            return;
        case BallOp::ABS:
            resolveAbs(i);
            return;
        case BallOp::MIN:
        case BallOp::MAX:
            resolveRamp(i);
            return;
        default:
            return;
        }
    }

private:
    // One evaluation of the budget, where one is left.
    bool spend() { return SpendBallEvaluations(budget_); }

    // The real bounds of node's value over the ball x; nothing where it is not real there.
    std::optional<Bounds> boundsAt(int32_t node, const acb_t x) {
        AcbBall v;
        if (!spend()) {
            return std::nullopt;
        }
        EvaluateBallNode(p_, node, v.get(), x, false, BALL_PRECISION);
        return RealBounds(v.get());
    }

    // The real bounds of u / v over the ball x, each real there.
    std::optional<Bounds> quotientAt(int32_t u, int32_t v, const acb_t x) {
        AcbBall bu;
        AcbBall bv;
        if (!spend() || !spend()) {
            return std::nullopt;
        }
        EvaluateBallNode(p_, u, bu.get(), x, false, BALL_PRECISION);
        EvaluateBallNode(p_, v, bv.get(), x, false, BALL_PRECISION);
        if (!RealBounds(bu.get()) || !RealBounds(bv.get())) {
            return std::nullopt;
        }
        acb_div(bu.get(), bu.get(), bv.get(), BALL_PRECISION);
        return RealBounds(bu.get());
    }

    // The bounds over the piece: a ball's radius holds few bits, so a ball around [a, b] reaches
    // past its ends, and past a jump placed there. The piece is read by three balls: one at each
    // end, so narrow that it reaches past by less than a unit of the last place (and starts at
    // the end exactly), and one over the rest, whose ends are far from the jumps.
    template <typename BoundsAt>
    std::optional<Bounds> overPiece(const BoundsAt& boundsAt) {
        const double far = std::max(std::fabs(a_), std::fabs(b_));
        const double unit = std::nextafter(far, std::numeric_limits<double>::infinity()) - far;
        const double end = std::max(END_BALL_UNITS * unit, END_BALL_SHARE * (b_ - a_));
        const double inA = a_ + end;
        const double inB = b_ - end;
        const bool split = a_ < inA && inA < inB && inB < b_;
        const std::array<std::array<double, 2>, 3> parts = {
            {{a_, split ? inA : b_}, {inA, inB}, {split ? inB : a_, b_}}};
        std::optional<Bounds> hull;
        for (size_t k = 0; k < parts.size(); ++k) {
            if (k == 1 && !split) {
                continue;
            }
            AcbBall x;
            SetAnchoredBall(x.get(), parts[k][0], parts[k][1], k == 0);
            const std::optional<Bounds> r = boundsAt(x.get());
            if (!r) {
                return std::nullopt;
            }
            if (!split && hull) {
                // Two balls over the whole piece, each ending at one of its ends: the values
                // lie in both.
                return Bounds{std::max(hull->low, r->low), std::min(hull->high, r->high)};
            }
            hull = hull ? Bounds{std::min(hull->low, r->low), std::max(hull->high, r->high)} : r;
        }
        return hull;
    }

    std::optional<Bounds> over(int32_t node) {
        return overPiece([this, node](const acb_t x) { return boundsAt(node, x); });
    }

    // The bounds of a part with a slope of one sign over the piece: between its values at the
    // ends, balls over points that reach past them by the arithmetic's last bits only.
    std::optional<Bounds> monotone(int32_t node) {
        AcbBall x;
        AcbBall v;
        AcbBall s;
        SetBallInterval(x.get(), a_, b_);
        if (!spend() || !BallSlope(p_, node, x.get(), v.get(), s.get(), BALL_PRECISION)) {
            return std::nullopt;
        }
        const std::optional<Bounds> slope = RealBounds(s.get());
        if (!slope || !(slope->low >= 0 || slope->high <= 0)) {
            return std::nullopt;
        }
        const std::optional<Bounds> atA = atPoint(node, a_);
        const std::optional<Bounds> atB = atPoint(node, b_);
        if (!atA || !atB) {
            return std::nullopt;
        }
        return slope->low >= 0 ? Bounds{atA->low, atB->high} : Bounds{atB->low, atA->high};
    }

    // The bounds over the piece, narrowed by the part's slope where they do not decide.
    template <typename Decides>
    std::optional<Bounds> deciding(int32_t node, const Decides& decides) {
        const std::optional<Bounds> r = over(node);
        if (!r || decides(*r)) {
            return r;
        }
        const std::optional<Bounds> m = monotone(node);
        if (!m) {
            return r;
        }
        return Bounds{std::max(r->low, m->low), std::min(r->high, m->high)};
    }

    std::optional<Bounds> atPoint(int32_t node, double m) {
        AcbBall x;
        acb_set_d(x.get(), m);
        return boundsAt(node, x.get());
    }

    // Whether the node's value equals c on a set of measure 0 only: it is real-analytic on the
    // piece (its ball over the piece being finite) and not c at the middle.
    bool awayFrom(int32_t node, double c) {
        if (Reaches(p_, node, [](const BallNode& n) { return !IsAnalyticWhereFinite(n.op); })) {
            return false;
        }
        const double m = a_ + (b_ - a_) / 2;
        const std::optional<Bounds> at = atPoint(node, m);
        return at && (at->low > c || at->high < c);
    }

    // The integer floor takes over the piece, where one is proven.
    std::optional<double> floorOver(const Bounds& r, const std::function<bool(double)>& away) {
        const double n = std::floor(r.low);
        if (r.high < n + 1 || (r.high == n + 1 && away(n + 1))) {
            return n;
        }
        return std::nullopt;
    }

    std::optional<double> stepValue(BallOp op, int32_t arg, const Bounds& r) {
        const auto away = [this, arg](double c) {
            return awayFrom(arg, c);
        };
        switch (op) {
        case BallOp::FLOOR:
            return floorOver(r, away);
        case BallOp::CEILING: {
            const double n = std::ceil(r.high);
            if (r.low > n - 1 || (r.low == n - 1 && away(n - 1))) {
                return n;
            }
            return std::nullopt;
        }
        case BallOp::ROUND: {
            // Ties go to the even neighbour: an even n may reach them. The nearest integer to
            // the lower end, from its exact fraction (low + 1/2 may round up to the next one).
            const double whole = std::floor(r.low);
            const double n = r.low - whole >= 0.5 ? whole + 1 : whole;
            const bool even = std::fmod(n, 2) == 0;
            const bool lowOk = r.low > n - 0.5 || even || away(n - 0.5);
            const bool highOk = r.high < n + 0.5 || (r.high == n + 0.5 && (even || away(n + 0.5)));
            return lowOk && highOk ? std::optional<double>(n) : std::nullopt;
        }
        default:
            if (r.low >= 0) {
                return 1.0;
            }
            if (r.high < 0 || (r.high == 0 && away(0))) {
                return 0.0;
            }
            return std::nullopt;
        }
    }

    void setConstant(int32_t i, double value) {
        BallNode& n = p_.nodes[static_cast<size_t>(i)];
        n.op = BallOp::CONSTANT;
        n.count = 0;
        n.value = value;
        n.real = true;
        n.usesVariable = false;
    }

    void resolveStep(int32_t i) {
        const int32_t arg = KidOf(p_, i, 0);
        const BallOp op = p_.nodes[static_cast<size_t>(i)].op;
        const std::optional<Bounds> r = deciding(arg, [this, op, arg](const Bounds& b) {
            return std::fabs(b.low) < EXACT_INTEGERS && std::fabs(b.high) < EXACT_INTEGERS &&
                   stepValue(op, arg, b).has_value();
        });
        if (!r || !(std::fabs(r->low) < EXACT_INTEGERS && std::fabs(r->high) < EXACT_INTEGERS)) {
            return;
        }
        if (const std::optional<double> v = stepValue(op, arg, *r)) {
            setConstant(i, *v);
        }
    }

    // mod(u, v) = u - v floor(u / v), the floor proven as for a step.
    void resolveMod(int32_t i) {
        const int32_t u = KidOf(p_, i, 0);
        const int32_t v = KidOf(p_, i, 1);
        const std::optional<Bounds> q =
            overPiece([this, u, v](const acb_t x) { return quotientAt(u, v, x); });
        if (!q || !(std::fabs(q->low) < EXACT_INTEGERS && std::fabs(q->high) < EXACT_INTEGERS)) {
            return;
        }
        const auto away = [this, u, v](double c) {
            const bool analytic = !Reaches(p_, u, [](const BallNode& n) {
                return !IsAnalyticWhereFinite(n.op);
            }) && !Reaches(p_, v, [](const BallNode& n) { return !IsAnalyticWhereFinite(n.op); });
            const double m = a_ + (b_ - a_) / 2;
            AcbBall x;
            acb_set_d(x.get(), m);
            const std::optional<Bounds> at = analytic ? quotientAt(u, v, x.get()) : std::nullopt;
            return at && (at->low > c || at->high < c);
        };
        const std::optional<double> n = floorOver(*q, away);
        if (!n) {
            return;
        }
        const auto added = [this](BallNode node, std::vector<int32_t> kids) {
            node.first = static_cast<int32_t>(p_.kids.size());
            node.count = static_cast<int32_t>(kids.size());
            p_.kids.insert(p_.kids.end(), kids.begin(), kids.end());
            p_.nodes.push_back(node);
            done_.push_back(true);
            return static_cast<int32_t>(p_.nodes.size() - 1);
        };
        const bool variable = p_.nodes[static_cast<size_t>(i)].usesVariable;
        const int32_t whole = added(BallNode{BallOp::CONSTANT, 0, 0, *n, 0, 1, true, false}, {});
        const int32_t times =
            added(BallNode{BallOp::MULTIPLY, 0, 0, 0, 0, 1, true, variable}, {v, whole});
        const int32_t minus =
            added(BallNode{BallOp::NEGATE, 0, 0, 0, 0, 1, true, variable}, {times});
        const BallNode sum{BallOp::ADD, 0, 0, 0, 0, 1, true, variable};
        const int32_t first = static_cast<int32_t>(p_.kids.size());
        p_.kids.insert(p_.kids.end(), {u, minus});
        p_.nodes[static_cast<size_t>(i)] = sum;
        p_.nodes[static_cast<size_t>(i)].first = first;
        p_.nodes[static_cast<size_t>(i)].count = 2;
    }

    // |u| is u or -u where u keeps one sign.
    void resolveAbs(int32_t i) {
        const auto signed_ = [](const Bounds& b) {
            return b.low >= 0 || b.high <= 0;
        };
        const std::optional<Bounds> r = deciding(KidOf(p_, i, 0), signed_);
        if (!r || !signed_(*r)) {
            return;
        }
        BallNode& n = p_.nodes[static_cast<size_t>(i)];
        n.op = r->low >= 0 ? BallOp::ADD : BallOp::NEGATE;
        n.count = 1;
    }

    // The child that lies below (above, for max) every other: its index, or -1.
    static int32_t Beating(const std::vector<Bounds>& kids, bool isMax) {
        for (size_t k = 0; k < kids.size(); ++k) {
            bool beats = true;
            for (size_t j = 0; j < kids.size() && beats; ++j) {
                const Bounds& mine = kids[k];
                const Bounds& other = kids[j];
                beats = j == k || (isMax ? mine.low >= other.high : mine.high <= other.low);
            }
            if (beats) {
                return static_cast<int32_t>(k);
            }
        }
        return -1;
    }

    // min and max are the child that lies below (above) every other over the piece; where the
    // balls do not tell, the children's slopes may.
    void resolveRamp(int32_t i) {
        const BallNode n = p_.nodes[static_cast<size_t>(i)];
        const bool isMax = n.op == BallOp::MAX;
        std::vector<Bounds> kids;
        for (int32_t k = 0; k < n.count; ++k) {
            const std::optional<Bounds> r = over(KidOf(p_, i, k));
            if (!r) {
                return;
            }
            kids.push_back(*r);
        }
        int32_t k = Beating(kids, isMax);
        for (int32_t j = 0; j < n.count && k < 0; ++j) {
            if (const std::optional<Bounds> m = monotone(KidOf(p_, i, j))) {
                Bounds& b = kids[static_cast<size_t>(j)];
                b = Bounds{std::max(b.low, m->low), std::min(b.high, m->high)};
            }
        }
        k = k < 0 ? Beating(kids, isMax) : k;
        if (k >= 0) {
            BallNode& m = p_.nodes[static_cast<size_t>(i)];
            m.op = BallOp::ADD;
            m.first = n.first + k;
            m.count = 1;
        }
    }

    BallProgram& p_;
    double a_;
    double b_;
    int64_t& budget_;
    std::vector<bool> done_;
};

// The integral over [a, b] enclosed by the width times the program's ball over it: exact for a
// program that no longer depends on the variable, and the enclosure of a sliver for any.
std::optional<CertifiedBall> WidthTimesBall(const BallProgram& program, double a, double b,
                                            bool absolute, int64_t& budget) {
    if (!SpendBallEvaluations(budget)) {
        return std::nullopt;
    }
    acb_t v;
    acb_t x;
    arb_t width;
    acb_init(v);
    acb_init(x);
    arb_init(width);
    SetBallInterval(x, a, b);
    EvaluateBall(program, v, x, false, BALL_PRECISION);
    if (absolute) {
        acb_abs(acb_realref(v), v, BALL_PRECISION);
        arb_zero(acb_imagref(v));
    }
    arb_t start;
    arb_init(start);
    arb_set_d(width, b);
    arb_set_d(start, a);
    arb_sub(width, width, start, BALL_PRECISION);
    arb_clear(start);
    acb_mul_arb(v, v, width, BALL_PRECISION);
    std::optional<CertifiedBall> ball = BallToDoubles(v);
    arb_clear(width);
    acb_clear(x);
    acb_clear(v);
    return ball;
}

// The resolved integral over [a, b]: the rules where the program still depends on the variable.
std::optional<CertifiedBall> ResolvedIntegral(const BallProgram& program, double a, double b,
                                              bool absolute, int64_t& budget) {
    if (Reaches(program, program.root,
                [](const BallNode& n) { return n.op == BallOp::VARIABLE; })) {
        return IntegrateBall(program, a, b, absolute, budget);
    }
    return WidthTimesBall(program, a, b, absolute, budget);
}

std::optional<CertifiedBall> Added(const std::optional<CertifiedBall>& x,
                                   const std::optional<CertifiedBall>& y) {
    if (!x || !y) {
        return std::nullopt;
    }
    CertifiedBall sum{x->midRe + y->midRe, x->midIm + y->midIm, x->radius + y->radius};
    // The sum's own rounding, one unit of the last place of each part.
    sum.radius +=
        2 * std::numeric_limits<double>::epsilon() * (std::fabs(sum.midRe) + std::fabs(sum.midIm));
    return sum;
}

// The integral over a piece with steps, a < b finite: the steps resolved over all of it but a few
// units of the last place at each end, those slivers enclosed by their width times the
// integrand's ball over them. Not guarded: the caller guards.
std::optional<CertifiedBall> ResolvedSegment(const BallProgram& program, double a, double b,
                                             bool absolute, int64_t& budget) {
    const double far = std::max(std::fabs(a), std::fabs(b));
    const double unit = std::nextafter(far, std::numeric_limits<double>::infinity()) - far;
    for (const double cut : END_CUTS) {
        const double inA = a + cut * unit;
        const double inB = b - cut * unit;
        if (!(inA < inB) || budget <= 0) {
            break;
        }
        const BallProgram resolved = ResolveSteps(program, inA, inB, budget);
        if (HasSteps(resolved)) {
            continue;
        }
        // The slivers at the ends: their width times the integrand's ball over them.
        return Added(Added(ResolvedIntegral(resolved, inA, inB, absolute, budget),
                           WidthTimesBall(program, a, inA, absolute, budget)),
                     WidthTimesBall(program, inB, b, absolute, budget));
    }
    // Steps that jump inside: what resolves over the whole piece is resolved, and the rules
    // bisect at the rest.
    return IntegrateBall(ResolveSteps(program, a, b, budget), a, b, absolute, budget);
}

} // namespace

void SetBallInterval(acb_t x, double a, double b) {
    arf_t l;
    arf_t r;
    arf_init(l);
    arf_init(r);
    arf_set_d(l, a);
    arf_set_d(r, b);
    acb_zero(x);
    arb_set_interval_arf(acb_realref(x), l, r, BALL_PRECISION);
    arf_clear(r);
    arf_clear(l);
}

BallProgram ResolveSteps(const BallProgram& program, double a, double b, int64_t& budget) {
    BallProgram resolved = program;
    if (resolved.root >= 0) {
        StepResolver(resolved, a, b, budget).resolve(resolved.root);
    }
    return resolved;
}

bool HasSteps(const BallProgram& program) {
    return program.root >= 0 &&
           Reaches(program, program.root, [](const BallNode& n) { return IsResolvable(n.op); });
}

std::optional<CertifiedBall> IntegrateSegment(const BallProgram& program, double a, double b,
                                              bool absolute, int64_t& budget) {
    if (!HasSteps(program) || !(a < b) || !std::isfinite(a) || !std::isfinite(b)) {
        return IntegrateBall(program, a, b, absolute, budget);
    }
    // Thousands of pieces may go by without a call of the rules, which poll: each polls here.
    xCheckAbort();
    std::optional<CertifiedBall> integral;
    if (!RunGuarded([&] { integral = ResolvedSegment(program, a, b, absolute, budget); })) {
        return std::nullopt;
    }
    return integral;
}

} // namespace qv
