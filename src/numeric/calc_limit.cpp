#include "numeric/calc_limit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "math/declarations.h"
#include "math/numbers.h"
#include "math/store.h"
#include "math/symbols.h"
#include "math/types.h"
#include "numeric/calc.h"
#include "numeric/calc_stack.h"
#include "numeric/non_finite.h"

namespace qv {
namespace {

constexpr double FIRST_OFFSET = 0.1340291204;
constexpr double START_ABOVE = 10492842.0;
constexpr double START_BELOW = -10392023.0;
constexpr double OUTWARD_FACTOR = 100;
constexpr double AGREEMENT = 1e-5;
constexpr double TINY = 1e-20;
constexpr double HUGE_VALUE = 1e50;
constexpr double VANISHED = 1e-200;
constexpr double EXPLODED = 1e200;
constexpr int32_t MAX_ROUNDS = 10'000;
constexpr size_t HISTORY = 20;
// A value whose editing text is this short is read back from that text.
constexpr size_t SHORT_TEXT = 9;
constexpr double JOIN_NEAR_ZERO = 0.1;

// Newest value first.
class History {
public:
    void push(double v) {
        for (size_t i = std::min(count_, HISTORY - 1); i > 0; --i) {
            values_[i] = values_[i - 1];
        }
        values_[0] = v;
        count_ = std::min(count_ + 1, HISTORY);
    }
    [[nodiscard]] size_t size() const { return count_; }
    [[nodiscard]] double operator[](size_t i) const { return values_[i]; }

private:
    std::array<double, HISTORY> values_{};
    size_t count_ = 0;
};

// Whether every stored value after the newest satisfies test, each no further out (by
// `further`) than the next older one.
template <class Test, class Further>
bool Trend(const History& h, Test test, Further further) {
    if (h.size() < 2) {
        return false;
    }
    for (size_t i = 1; i < h.size(); ++i) {
        if (!test(h[i])) {
            return false;
        }
        if (i + 1 < h.size() && further(h[i + 1], h[i])) {
            return false;
        }
    }
    return true;
}

bool HasRealInNumber(MathObj obj) {
    if (obj == nullptr) {
        return false;
    }
    BindNumberOrName(obj);
    switch (ObjType(obj)) {
    case OBJ_REAL:
        return true;
    case OBJ_NUM_TEXT:
        return !IsIntegerNumText(ObjText(obj));
    case OBJ_NEG:
    case OBJ_QUOTIENT:
    case OBJ_PAREN:
        for (int32_t i = 0; i < SubObjCount(obj); ++i) {
            if (HasRealInNumber(GetSubObj(obj, i))) {
                return true;
            }
        }
        return false;
    default:
        return false;
    }
}

bool IsMinusInfinity(MathObj obj) {
    return IsNegation(obj) && IsInfinitySymbol(GetSubObj(obj, 0));
}

// How many rounds in a row each trend of the walk's values has held.
struct Trends {
    int32_t oscillation = 0;
    int32_t vanishing = 0;
    int32_t growth = 0;
    int32_t fall = 0;
};

// The limit once a finite value reads back from a short text: the value itself when it
// agrees with the one before, or the first stored value the three older ones agree with.
std::optional<double> SettledValue(double v, const History& history) {
    const std::string text = FormatRealText(v, true, RealTextMode::EDITING);
    if (!std::isfinite(v) || text.size() > SHORT_TEXT) {
        return std::nullopt;
    }
    if (std::fabs(v - history[0]) < AGREEMENT) {
        return ParseNumText(text);
    }
    for (size_t i = 0; i + 3 < history.size(); ++i) {
        bool close = true;
        for (size_t j = i + 1; j <= i + 3; ++j) {
            close = close && std::fabs(history[j] - history[i]) < AGREEMENT;
        }
        if (close) {
            return history[i];
        }
    }
    return std::nullopt;
}

bool OutOfRange(double v) {
    return std::fabs(v) < VANISHED || std::fabs(v) > EXPLODED;
}

// The limit of a walk whose value vanished or exploded, by the trends before it.
double OutOfRangeLimit(double v, const Trends& trends) {
    if (trends.vanishing > 3) {
        return 0;
    }
    if (trends.growth > 0 && v > HUGE_VALUE) {
        return INF;
    }
    if (trends.fall > 0 && v < -HUGE_VALUE) {
        return -INF;
    }
    return std::fabs(v) < VANISHED ? 0 : v;
}

// Whether a step between stored values is more than three times the older step after it.
bool Oscillates(const History& history) {
    bool oscillates = false;
    for (size_t l = 0; l + 2 < history.size() && l < 17; ++l) {
        const double later = std::fabs(history[l + 1] - history[l + 2]);
        if (later != 0 && std::fabs(history[l] - history[l + 1]) > 3 * later) {
            oscillates = true;
        }
    }
    return oscillates;
}

void CountTrends(const History& history, Trends& trends) {
    trends.oscillation = Oscillates(history) ? trends.oscillation + 1 : 0;
    if (Trend(
            history, [](double y) { return std::fabs(y) < TINY; },
            [](double older, double newer) { return std::fabs(newer) > std::fabs(older); })) {
        ++trends.vanishing;
    }
    if (Trend(
            history, [](double y) { return y > HUGE_VALUE; },
            [](double older, double newer) { return newer < older; })) {
        ++trends.growth;
    }
    if (Trend(
            history, [](double y) { return y < -HUGE_VALUE; },
            [](double older, double newer) { return newer > older; })) {
        ++trends.fall;
    }
}

// Whether the five newest values agree; taken as so in the first five rounds.
bool NewestAgree(const History& history, int32_t round) {
    bool agree = true;
    if (round > 5) {
        for (size_t i = 0; i < 5 && agree; ++i) {
            for (size_t j = i + 1; j < 5; ++j) {
                agree = agree && std::fabs(history[i] - history[j]) <= TINY;
            }
        }
    }
    return agree;
}

// The limit the trends settle on after a round, if any.
std::optional<double> TrendLimit(const Trends& trends, bool agree, int32_t round, double v) {
    if (agree) {
        if (trends.vanishing > 5) {
            return 0.0;
        }
        if (round > 10 && trends.growth == 0 && trends.fall == 0) {
            return v;
        }
    }
    if (trends.oscillation <= 20) {
        if (trends.vanishing > 5) {
            return 0.0;
        }
        if (trends.growth > 5) {
            return INF;
        }
        if (trends.fall > 5) {
            return -INF;
        }
    }
    return std::nullopt;
}

// The limit of a walk that reached x0 without settling: the value there, unless it is huge
// against the last value's sign.
double LimitAtEnd(MathObj var, MathObj expr, double x0, double v) {
    const double f = CalcAtReal(var, expr, x0);
    if (f > HUGE_VALUE && v < 0) {
        return -INF;
    }
    if (f < -HUGE_VALUE && v >= 0) {
        return INF;
    }
    return std::isnan(f) ? v : f;
}

} // namespace

double OneSidedLimit(MathObj var, double x0, double h, MathObj expr, char side) {
    const bool above = side == '+';
    double x = x0 == INF ? START_ABOVE : x0 == -INF ? START_BELOW : above ? x0 + h : x0 - h;
    History history;
    history.push(CalcAtReal(var, expr, x));
    double v = history[0];
    Trends trends;
    for (int32_t round = 1;; ++round) {
        x = std::isinf(x0) ? x * OUTWARD_FACTOR : (x0 + x) / 2;
        const bool reached = std::isinf(x0) ? std::isinf(x) : (above ? x <= x0 : x >= x0);
        if (reached || round > MAX_ROUNDS) {
            break;
        }
        v = CalcAtReal(var, expr, x);
        if (const std::optional<double> settled = SettledValue(v, history)) {
            return *settled;
        }
        if (OutOfRange(v)) {
            return OutOfRangeLimit(v, trends);
        }
        history.push(v);
        CountTrends(history, trends);
        if (const std::optional<double> limit =
                TrendLimit(trends, NewestAgree(history, round), round, v)) {
            return *limit;
        }
    }
    return LimitAtEnd(var, expr, x0, v);
}

double CalcJoinSides(MathObj var, MathObj expr, double x, double below, double above) {
    if ((below == INF && above == -INF) || (below == -INF && above == INF)) {
        return NOT_A_NUMBER;
    }
    if (std::isinf(below)) {
        return below;
    }
    if (std::isinf(above)) {
        return above;
    }
    if (std::fabs(below) < JOIN_NEAR_ZERO && std::fabs(above) < JOIN_NEAR_ZERO &&
        (below < 0) != (above < 0) && below != 0 && above != 0) {
        return 0;
    }
    if (std::fabs(below - above) < AGREEMENT) {
        return (below + above) / 2;
    }
    const double r = CalcAtReal(var, expr, x);
    if (!std::isnan(r) && std::fabs(r - below) < AGREEMENT && std::fabs(r - above) < AGREEMENT) {
        return r;
    }
    return NOT_A_NUMBER;
}

void CalcLimit(MathObj limit) {
    MathObj var = SubObjCount(limit) > 0 ? GetSubObj(limit, 0) : nullptr;
    MathObj target = SubObjCount(limit) > 1 ? GetSubObj(limit, 1) : nullptr;
    MathObj expr = SubObjCount(limit) > 2 ? GetSubObj(limit, 2) : nullptr;
    if (target == nullptr || expr == nullptr) {
        PushReal(NOT_A_NUMBER);
        return;
    }
    // A target written with a real number is not approached: its value is not exact.
    if (HasRealInNumber(target) || var == nullptr || !IsVarObj(var)) {
        Calc(target);
        (void)PopReal();
        PushReal(NOT_A_NUMBER);
        return;
    }
    double result = 0;
    if (IsInfinitySymbol(target)) {
        result = OneSidedLimit(var, INF, 0, expr, '-');
    } else if (IsMinusInfinity(target)) {
        result = OneSidedLimit(var, -INF, 0, expr, '+');
    } else {
        Calc(target);
        const double x0 = PopReal();
        const char direction = LimitDirection(limit);
        if (direction == '+' || direction == '-') {
            result = OneSidedLimit(var, x0, FIRST_OFFSET, expr, direction);
        } else {
            double below = OneSidedLimit(var, x0, FIRST_OFFSET, expr, '-');
            double above = OneSidedLimit(var, x0, FIRST_OFFSET, expr, '+');
            below = std::fabs(below) < _calcEpsilon ? 0 : below;
            above = std::fabs(above) < _calcEpsilon ? 0 : above;
            result = CalcJoinSides(var, expr, x0, below, above);
        }
    }
    if (!std::isnan(result) && std::fabs(result) < _calcEpsilon) {
        result = 0;
    }
    PushReal(result);
}

} // namespace qv
