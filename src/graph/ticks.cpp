/*
 * Computes the tick positions of an axis range and the text of tick numbers. TickSetup takes a
 * range equation apart and hands its ends to TickSetupValues, which picks a mode and fills a
 * TickIter. A caller then counts i up from 0 while TickInRange holds and asks TickValue for each
 * value. The mode decides whether start and step are values or exponents, so the two must be read
 * together. IsMajorGridLine judges the value TickValue stored last and has to be called after it.
 */
#include "graph/ticks.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <span>

#include "base/error_codes.h"
#include "base/error_stack.h"
#include "math/declarations.h"
#include "math/error_obj.h"
#include "math/store.h"
#include "math/symbol_codes.h"
#include "math/symbols.h"
#include "math/types.h"
#include "notebook/nice_step.h"
#include "numeric/calc.h"

namespace qv {
namespace {

// The mantissa tables are floats: tick values are the float entries times powers of ten.
constexpr std::array<float, 4> MANTISSAS_COARSE = {1, 2, 5, 10};
// Each table ends in 10, which is the 1 of the next decade; a decade therefore has one tick less
// than the table has entries.
constexpr std::array<float, 9> MANTISSAS_MEDIUM = {1, 1.5, 2, 3, 4, 5, 6, 8, 10};
constexpr std::array<float, 17> MANTISSAS_FINE = {1, 1.2, 1.4, 1.6, 1.8, 2, 2.5, 3, 3.5,
                                                  4, 4.5, 5,   6,   7,   8, 9,   10};
constexpr double INDEX_MARGIN = 0.001;
constexpr double LOG_INDEX_MARGIN = 0.01;
constexpr double FINE_LOG_LIMIT = 0.1;
constexpr double COARSE_LIMIT = 0.3162;
constexpr double MEDIUM_LIMIT = 0.1414;
constexpr double MAJOR_TOLERANCE = 0.001;
constexpr double MAJOR_EVERY = 10;
constexpr int32_t MANTISSA_CENTURY = 100;
constexpr int32_t GROUP = 3;
constexpr double ZERO_SHARE = 0.00001;
constexpr size_t NUMBER_BUFFER = 64;

std::span<const float> MantissaTable(int32_t mode) {
    switch (mode) {
    case 0:
        return MANTISSAS_COARSE;
    case 1:
        return MANTISSAS_MEDIUM;
    default:
        return MANTISSAS_FINE;
    }
}

// A tick index from a double that may be far out: clamped into int32.
int32_t IndexOf(double x) {
    constexpr double LIMIT = 2147483647.0;
    // Written as a negated comparison so that NaN lands here too; -1 is the count of a run without
    // ticks.
    if (!(x > -LIMIT)) {
        return -1;
    }
    return x >= LIMIT ? std::numeric_limits<int32_t>::max() : static_cast<int32_t>(x);
}

// An arithmetic run of ticks from `from` to `to` by g (the ends are multiples of g).
void SetArithmetic(TickIter& it, double from, double to, double g, int32_t mode) {
    it.mode = mode;
    it.start = from;
    it.end = to;
    it.step = g;
    // The quotient is a whole number but for rounding errors, hence the 0.5. When no multiple lies
    // in the range, from is one step past to and the count becomes -1: for 0.1 : 0.9 by 1, from is
    // 1 and to is 0.
    it.count = IndexOf(std::floor((to - from) / g + 0.5));
}

// The smallest table index whose entry is at least v (ascending), or the largest whose
// entry is at most v (descending).
int32_t MantissaIndex(std::span<const float> table, double v, bool ascending) {
    const auto n = static_cast<int32_t>(table.size());
    if (ascending) {
        for (int32_t k = 0; k < n; ++k) {
            if (table[static_cast<size_t>(k)] >= v) {
                return k;
            }
        }
        return n - 1;
    }
    for (int32_t k = n - 1; k >= 0; --k) {
        if (table[static_cast<size_t>(k)] <= v) {
            return k;
        }
    }
    return 0;
}

// Floor division and remainder for a positive divisor.
int32_t FloorDiv(int32_t a, int32_t n) {
    // Plain division truncates towards zero; here -1 by 3 gives -((1 + 2) / 3) = -1, so that the
    // remainder k - q * n stays within 0 to n - 1 and can index a table.
    return a >= 0 ? a / n : -((-a + n - 1) / n);
}

} // namespace

void TickSetupValues(TickIter& it, MathObj variable, double c, double d, bool logarithmic,
                     double x) {
    // The reset leaves count at -1, so each early return below yields a run without ticks.
    it = TickIter{};
    it.variable = variable;
    if (!std::isfinite(c) || !std::isfinite(d)) {
        return;
    }
    double g = 0;
    double f = 0;
    double e = 0;
    if (x != 0) {
        // The step takes the direction of the range, so c / g is not above d / g even when c > d,
        // and the same ceil and floor serve both directions.
        g = c > d ? -std::fabs(x) : std::fabs(x);
        // A given step widens the range by a thousandth of a step, which keeps ticks on the ends:
        // 0 : 1 by 0.25 gives 0 to 1, five ticks. The chosen step narrows it instead and drops
        // them: 0 : 10 by 5 leaves only 5.
        f = c / g - INDEX_MARGIN;
        e = d / g + INDEX_MARGIN;
    } else {
        g = NiceStep((d - c) / 3);
        if (c > d) {
            g = -g;
        }
        f = c / g + INDEX_MARGIN;
        e = d / g - INDEX_MARGIN;
    }
    // A zero step has already been divided by above; the infinity or NaN it made is stopped here,
    // before it reaches the tick count.
    if (g == 0 || !std::isfinite(g) || !std::isfinite(f) || !std::isfinite(e)) {
        return;
    }
    if (!logarithmic) {
        SetArithmetic(it, g * std::ceil(f), g * std::floor(e), g, TICK_LINEAR);
        return;
    }
    const double size = std::fabs(g);
    if (size < FINE_LOG_LIMIT) {
        // The linear step that, at the middle of the range, is about as long as size is on the
        // logarithmic scale. From here on the run is in values, no longer in exponents.
        double h = NiceStep(std::pow(10.0, (c + d) / 2) * (std::pow(10.0, size) - 1));
        if (h == 0 || !std::isfinite(h)) {
            return;
        }
        if (c > d) {
            h = -h;
        }
        const double low = std::pow(10.0, c);
        const double high = std::pow(10.0, d);
        SetArithmetic(it, h * std::ceil(low / h + LOG_INDEX_MARGIN),
                      h * std::floor(high / h - LOG_INDEX_MARGIN), h, TICK_FINE_LOG);
        if (h < 0 && it.count >= 0) {
            ++it.count;
        }
        return;
    }
    if (size >= 1) {
        SetArithmetic(it, g * std::ceil(c / g + LOG_INDEX_MARGIN),
                      g * std::floor(d / g - LOG_INDEX_MARGIN), g, TICK_DECADES);
        // A descending run goes one step further: 3 : 0 by -1 starts at 2 and counts 1, then 2,
        // giving 100, 10 and 1. An empty run must stay at -1, as adding one would make tick 0
        // valid.
        if (g < 0 && it.count >= 0) {
            ++it.count;
        }
        return;
    }
    it.mode = size > COARSE_LIMIT ? 0 : size > MEDIUM_LIMIT ? 1 : 2;
    const std::span<const float> table = MantissaTable(it.mode);
    const auto n = static_cast<int32_t>(table.size()) - 1;
    const bool ascending = c <= d;
    it.mantissaCount = n;
    it.decade = std::floor(c);
    it.firstMantissa = MantissaIndex(table, std::pow(10.0, c - it.decade), ascending);
    const double w = std::floor(d - it.decade);
    const int32_t last = MantissaIndex(table, std::pow(10.0, d - it.decade - w), ascending);
    // Table steps between the two mantissas plus n for each whole decade, less one so that the end
    // is left out. For 0 : 2 with the coarse table this is 0 - 0 - 1 + 2 * 3 = 5, the ticks 1, 2,
    // 5, 10, 20 and 50. Descending, 2 : 0 gives -7, turned into 7 - 2 = 5 again.
    const double count = last - it.firstMantissa - 1 + w * n;
    it.count = IndexOf(ascending ? count : -count - 2);
    // In the mantissa modes TickValue uses the two ends only to tell the direction.
    it.start = c;
    it.end = d;
    it.step = g;
}

void TickSetup(MathObj equation, TickIter& it, double x) {
    MathObj left =
        equation != nullptr && ObjType(equation) == OBJ_EQUAL ? Child(equation, 0) : nullptr;
    MathObj span = left != nullptr ? Child(equation, 1) : nullptr;
    if (span == nullptr || ObjType(span) != OBJ_RANGE) {
        ThrowErrorObj(BadRangeSpecError, equation);
    }
    bool logarithmic = false;
    // The name is bound through a copy, while left itself is kept for the test for log(v). The
    // iterator is written only by the final call, so an error on the way leaves it as it was.
    MathObj var = left;
    BindNumberOrName(var);
    if (ObjType(left) == OBJ_APPLY && SubObjCount(left) == 2) {
        MathObj f = Child(left, 0);
        BindNumberOrName(f);
        if (f != nullptr && SymbolCodeOf(f) == LOG10_CODE) {
            logarithmic = true;
            var = Child(left, 1);
            BindNumberOrName(var);
        }
    }
    if (var == nullptr || !IsVarObj(var)) {
        ThrowErrorObj(BadRangeSpecError, equation);
    }
    const double c = CalcReal(Child(span, 0));
    const double d = CalcReal(Child(span, 1));
    TickSetupValues(it, var, c, d, logarithmic, x);
}

bool TickInRange(const TickIter& it, int32_t i) {
    return i >= 0 && i <= it.count;
}

double TickValue(TickIter& it, int32_t i) {
    const double h = i == TICK_HALFWAY ? 0.5 : i;
    double v = 0;
    switch (it.mode) {
    case TICK_LINEAR:
    case TICK_FINE_LOG:
        v = it.start + it.step * h;
        break;
    case TICK_DECADES:
        v = std::pow(10.0, it.start + it.step * h);
        break;
    default: {
        const std::span<const float> table = MantissaTable(it.mode);
        const int32_t n = it.mantissaCount;
        const auto first = static_cast<size_t>(it.firstMantissa);
        if (i == TICK_HALFWAY) {
            // The first mantissa may be the table's last entry, 10, which has no successor; the
            // halfway value is then that entry itself.
            const size_t next = first + 1 < table.size() ? first + 1 : first;
            v = std::pow(10.0, it.decade) *
                (static_cast<double>(table[first]) + static_cast<double>(table[next])) / 2;
        } else {
            const bool ascending = it.start <= it.end;
            // Descending indexes are raised by a hundred decades, taken off again below. With n =
            // 3 from decade 2, i = 1 gives k = 299: decade 99 - 100 = -1 and entry 2, so 10 * 5 =
            // 50.
            const int32_t k =
                ascending ? i + it.firstMantissa : MANTISSA_CENTURY * n + it.firstMantissa - i;
            const int32_t decades = FloorDiv(k, n) - (ascending ? 0 : MANTISSA_CENTURY);
            const auto entry = static_cast<size_t>(k - FloorDiv(k, n) * n);
            v = std::pow(10.0, it.decade + decades) * static_cast<double>(table[entry]);
        }
    }
    }
    it.index = i;
    it.value = v;
    if (it.variable != nullptr) {
        BindVarReal(it.variable, v);
    }
    return v;
}

bool IsMajorGridLine(const TickIter& it) {
    double c = 0;
    switch (it.mode) {
    case TICK_LINEAR:
        // Linear ticks are multiples of the step, so this is the number of the multiple: with step
        // 0.5 the value 5 is number 10 and major, 2.5 is number 5 and not. Zero is major.
        c = it.value / it.step;
        break;
    case TICK_DECADES:
        c = std::log10(it.value) / it.step;
        break;
    default:
        c = std::log10(it.value);
        return std::fabs(c - std::floor(c + 0.5)) <= MAJOR_TOLERANCE;
    }
    return std::fabs(std::floor(c / MAJOR_EVERY + 0.5) * MAJOR_EVERY - c) <= MAJOR_TOLERANCE;
}

double TickLabelValue(double v, double width) {
    // Start plus steps can leave a tiny remainder where zero is meant: on a width of 10, anything
    // below 0.0001 becomes 0. The comparison is strict, so a width of 0 changes nothing.
    return std::fabs(v) < width * ZERO_SHARE ? 0 : v;
}

TickNumberText FormatTickNumber(double v, int32_t digits) {
    if (std::isinf(v)) {
        return {"\xB0", ""};
    }
    if (std::isnan(v)) {
        return {"?", ""};
    }
    // Also catches negative zero, which would otherwise print with a sign.
    if (std::fabs(v) < SMALLEST_NORMAL) {
        return {"0", ""};
    }
    std::array<char, NUMBER_BUFFER> buffer{};
    (void)std::snprintf(buffer.data(), buffer.size(), "%-1.*g", digits, v);
    std::string text(buffer.data());
    TickNumberText out;
    const size_t e = text.find('e');
    if (e != std::string::npos) {
        // The exponent keeps the sign and leading zero printf gives it: 1234567 with 6 digits
        // prints as 1.23457e+06 and ends up as "1.234 57x10" with "+06".
        out.exponent = text.substr(e + 1);
        text.resize(e);
    }
    const size_t firstDigit = text.find_first_of("0123456789");
    if (firstDigit == std::string::npos) {
        out.digits = text;
        return out;
    }
    size_t point = text.find('.');
    if (point == std::string::npos) {
        point = text.size();
    }
    // A minus sign is copied ahead of the digits and not counted, so -123456 becomes "-123 456"
    // with no blank after the sign.
    std::string grouped = text.substr(0, firstDigit);
    for (size_t i = firstDigit; i < point; ++i) {
        if (i > firstDigit && (point - i) % GROUP == 0) {
            grouped += ' ';
        }
        grouped += text[i];
    }
    for (size_t i = point; i < text.size(); ++i) {
        // Counted from the decimal point, which is 0 itself; the blank goes before the fourth,
        // seventh and further decimals.
        const size_t after = i - point;
        if (after > 1 && (after - 1) % GROUP == 0) {
            grouped += ' ';
        }
        grouped += text[i];
    }
    out.digits = grouped;
    if (!out.exponent.empty()) {
        out.digits += "x10";
    }
    return out;
}

} // namespace qv
