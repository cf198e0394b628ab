/*
 * Searches for rational roots by the rational root theorem, and turns symbolic coefficients into
 * the integers that search works on. IntegerCoefficients simplifies each entry, reads it as an
 * exact fraction and clears the denominators; entry k becomes element k of the vector.
 * IntegerPolyRationalRoots trims zero coefficients at both ends, pairs the divisors of the two end
 * terms and tries each reduced pair, with either sign, by exact division. Arithmetic that would
 * leave int64_t gives an empty optional or a rejected candidate, not a wrapped value.
 */
#include "math/rational_roots.h"

#include <cstdint>
#include <cstdlib>
#include <numeric>
#include <optional>
#include <vector>

#include "base/abort_poll.h"
#include "math/numbers.h"
#include "math/polynomial.h"
#include "math/simplify.h"
#include "math/store.h"
#include "math/type_chars.h"

namespace qv {

namespace {

// Divisors are found by trial division, so a term above this is not searched.
constexpr int64_t MAX_DIVISOR_SEARCH = 1'000'000'000'000;
// The abort poll runs once per this many trial divisors.
constexpr int64_t ABORT_POLL = 4096;

// The functions below keep den positive and num no lower than -INT64_MAX, so negating num cannot
// overflow.
struct Fraction {
    int64_t num = 0;
    int64_t den = 1;
};

std::optional<Fraction> Reduced(__int128 num, __int128 den) {
    if (den == 0) {
        return std::nullopt;
    }
    if (den < 0) {
        num = -num;
        den = -den;
    }
    // Euclid's algorithm on the magnitudes: 6/-4 first becomes -6/4, then -3/2. A zero numerator
    // leaves a equal to den, so 0/6 becomes 0/1.
    __int128 a = num < 0 ? -num : num;
    __int128 b = den;
    while (b != 0) {
        const __int128 t = a % b;
        a = b;
        b = t;
    }
    if (a > 1) {
        num /= a;
        den /= a;
    }
    if (num > INT64_MAX || num < -INT64_MAX || den > INT64_MAX) {
        return std::nullopt;
    }
    return Fraction{static_cast<int64_t>(num), static_cast<int64_t>(den)};
}

// The exact rational value of an integer, or of negations, quotients and products of them.
std::optional<Fraction> ExactValue(MathObj c) {
    if (c == nullptr) {
        return std::nullopt;
    }
    switch (ObjType(c)) {
    case OBJ_INT:
        return Fraction{IntObjValue(c), 1};
    case OBJ_NEG: {
        const std::optional<Fraction> inner = ExactValue(Child(c, 0));
        if (!inner || SubObjCount(c) != 1) {
            return std::nullopt;
        }
        return Fraction{-inner->num, inner->den};
    }
    case OBJ_QUOTIENT: {
        const std::optional<Fraction> a = ExactValue(Child(c, 0));
        const std::optional<Fraction> b = ExactValue(Child(c, 1));
        if (!a || !b || b->num == 0) {
            return std::nullopt;
        }
        // Two int64_t factors always fit in __int128, so the range check can wait until after the
        // reduction.
        return Reduced(static_cast<__int128>(a->num) * b->den,
                       static_cast<__int128>(a->den) * b->num);
    }
    case OBJ_PRODUCT: {
        Fraction product{1, 1};
        for (int32_t i = 0; i < SubObjCount(c); ++i) {
            const std::optional<Fraction> f = ExactValue(GetSubObj(c, i));
            const std::optional<Fraction> next =
                f ? Reduced(static_cast<__int128>(product.num) * f->num,
                            static_cast<__int128>(product.den) * f->den)
                  : std::nullopt;
            // One factor without an exact value, or a partial product out of range, rejects the
            // whole product.
            if (!next) {
                return std::nullopt;
            }
            product = *next;
        }
        return product;
    }
    default:
        return std::nullopt;
    }
}

// The positive divisors of n > 0, or none when n is too large to search.
std::optional<std::vector<int64_t>> Divisors(int64_t n) {
    if (n > MAX_DIVISOR_SEARCH) {
        return std::nullopt;
    }
    std::vector<int64_t> low;
    std::vector<int64_t> high;
    // The size limit on n keeps d at or below 1,000,000, so d * d cannot overflow.
    for (int64_t d = 1; d * d <= n; ++d) {
        if (d % ABORT_POLL == 0) {
            xCheckAbort();
        }
        if (n % d == 0) {
            low.push_back(d);
            if (d != n / d) {
                high.push_back(n / d);
            }
        }
    }
    // For 12, low is 1, 2, 3 and high is 12, 6, 4; appending high reversed gives ascending order.
    // The root of a square enters only once.
    low.insert(low.end(), high.rbegin(), high.rend());
    return low;
}

// True when (den x - num) divides the polynomial exactly: the quotient's coefficients, found
// from the top, must all be integers and the constant term must cancel. An overflow answers
// false, so a root may be missed but never invented.
bool IsRoot(const std::vector<int64_t>& a, int64_t num, int64_t den) {
    // Synthetic division; needs at least two coefficients, den > 0 and num/den in lowest terms.
    // For 2x^2 - x - 3 and 3/2, b starts at 2/2 = 1, then (3*1 - 1)/2 = 1, and the end is 3*1 - 3
    // = 0, so 3/2 is a root.
    const size_t n = a.size() - 1;
    if (a[n] % den != 0) {
        return false;
    }
    int64_t b = a[n] / den;
    for (size_t i = n - 1; i >= 1; --i) {
        int64_t t = 0;
        if (__builtin_mul_overflow(num, b, &t) || __builtin_add_overflow(a[i], t, &t) ||
            t % den != 0) {
            return false;
        }
        b = t / den;
    }
    int64_t last = 0;
    return !__builtin_mul_overflow(num, b, &last) && !__builtin_add_overflow(a[0], last, &last) &&
           last == 0;
}

} // namespace

std::optional<std::vector<RationalRoot>>
IntegerPolyRationalRoots(const std::vector<int64_t>& coefficients) {
    size_t low = 0;
    while (low < coefficients.size() && coefficients[low] == 0) {
        ++low;
    }
    size_t high = coefficients.size();
    while (high > low && coefficients[high - 1] == 0) {
        --high;
    }
    // Empty or all zero: there is no end term whose divisors could be listed.
    if (low == high) {
        return std::nullopt;
    }
    std::vector<RationalRoot> roots;
    // Each trimmed low zero is a factor x; the root 0 is listed once whatever its multiplicity.
    if (low > 0) {
        roots.push_back(RationalRoot{0, 1});
    }
    const std::vector<int64_t> a(coefficients.begin() + static_cast<std::ptrdiff_t>(low),
                                 coefficients.begin() + static_cast<std::ptrdiff_t>(high));
    // A single remaining term has no nonzero root, so an empty list here is a finished answer,
    // unlike nullopt.
    if (a.size() < 2) {
        return roots;
    }
    // The magnitude of INT64_MIN does not fit in int64_t, so llabs must not see it.
    if (a.front() == INT64_MIN || a.back() == INT64_MIN) {
        return std::nullopt;
    }
    const std::optional<std::vector<int64_t>> ps = Divisors(std::llabs(a.front()));
    const std::optional<std::vector<int64_t>> qs = Divisors(std::llabs(a.back()));
    // Counts every pair with both signs, before the gcd filter drops any.
    if (!ps || !qs ||
        2 * static_cast<int64_t>(ps->size()) * static_cast<int64_t>(qs->size()) >
            MAX_RATIONAL_ROOT_CANDIDATES) {
        return std::nullopt;
    }
    for (const int64_t q : *qs) {
        for (const int64_t p : *ps) {
            // Skipping 2/4 after 1/2 keeps the roots distinct.
            if (std::gcd(p, q) != 1) {
                continue;
            }
            for (const int64_t num : {p, -p}) {
                if (IsRoot(a, num, q)) {
                    roots.push_back(RationalRoot{num, q});
                }
            }
        }
    }
    return roots;
}

std::optional<std::vector<int64_t>> IntegerCoefficients(MathObj list) {
    std::vector<Fraction> values;
    int64_t common = 1;
    for (int32_t k = 0; k < SubObjCount(list); ++k) {
        const OwnedObj c(Simplify(DupObj(PolyCoeff(list, k))));
        const std::optional<Fraction> v = ExactValue(c.get());
        if (!v) {
            return std::nullopt;
        }
        // Dividing before multiplying gives the least common multiple: 4 and 6 give 4 / 2 * 6 =
        // 12.
        const __int128 lcm = static_cast<__int128>(common) / std::gcd(common, v->den) * v->den;
        if (lcm > INT64_MAX) {
            return std::nullopt;
        }
        common = static_cast<int64_t>(lcm);
        values.push_back(*v);
    }
    std::vector<int64_t> scaled;
    int64_t content = 0;
    for (const Fraction& v : values) {
        int64_t s = 0;
        // v.den divides common, so the division is exact. INT64_MIN is refused because std::gcd
        // needs a representable magnitude.
        if (__builtin_mul_overflow(v.num, common / v.den, &s) || s == INT64_MIN) {
            return std::nullopt;
        }
        scaled.push_back(s);
        content = std::gcd(content, s);
    }
    // 2/3 and 4/3 scale to 2 and 4, then become 1 and 2. An all-zero list has content 0 and must
    // skip the division.
    if (content > 1) {
        for (int64_t& s : scaled) {
            s /= content;
        }
    }
    return scaled;
}

} // namespace qv
