#include "math/factor.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "app/process_services.h"
#include "math/numbers.h"
#include "math/store.h"
#include "math/type_chars.h"
#include "math/types.h"
#include "math/uncalculate.h"

namespace qv {

namespace {

// Integral reals above this are returned as they are: their factors are beyond trial
// division.
constexpr double MAX_FACTORED_REAL = 1e18;
// The abort poll runs once per this many odd trial divisors of a real.
constexpr int64_t REAL_ABORT_POLL = 16;
// The first trial divisor after 2 and 3; divisors then run 6k - 1 and 6k + 1.
constexpr int64_t FIRST_WHEEL_DIVISOR = 5;
constexpr int64_t WHEEL_STEP = 6;
constexpr int64_t THREE = 3;

struct PrimePower {
    double prime = 0;
    int32_t multiplicity = 0;
};

// Prime powers in increasing order, at most MAX_FACTOR_PAIRS of them; primes found once the
// list is full are multiplied into one further factor, so the value is always kept.
struct FactorList {
    std::vector<PrimePower> pairs;
    double leftover = 1;

    void add(double prime) {
        if (!pairs.empty() && pairs.back().prime == prime) {
            ++pairs.back().multiplicity;
        } else if (static_cast<int32_t>(pairs.size()) < MAX_FACTOR_PAIRS) {
            pairs.push_back(PrimePower{prime, 1});
        } else {
            leftover *= prime;
        }
    }
};

MathObj BuildFactors(const FactorList& list, bool negative) {
    OwnedObj product(NewNaryObj(OBJ_PRODUCT, 0));
    if (negative) {
        InsertSubObj(product.get(), 0, NewMinusOneObj());
    }
    for (const PrimePower& p : list.pairs) {
        MathObj prime = NewRealObj(p.prime);
        MathObj factor =
            p.multiplicity == 1 ? prime : NewPowerObj(prime, NewIntObj(p.multiplicity));
        InsertSubObj(product.get(), SubObjCount(product.get()), factor);
    }
    if (list.leftover != 1) {
        InsertSubObj(product.get(), SubObjCount(product.get()), NewRealObj(list.leftover));
    }
    return UnwrapTrivial(product.release());
}

void DivideOut(int64_t& n, int64_t d, FactorList& list) {
    while (n % d == 0) {
        list.add(static_cast<double>(d));
        n /= d;
    }
}

// The factors of an integral real x > 1, by trial division up to its square root.
void FactorIntegralReal(double x, FactorList& list) {
    xCheckAbort();
    while (x > 1 && std::floor(x / 2) == x / 2) {
        list.add(2);
        x /= 2;
    }
    int64_t count = 0;
    for (double d = THREE; x > 1 && d * d <= x; d += 2) {
        if (++count % REAL_ABORT_POLL == 0) {
            xCheckAbort();
        }
        while (std::floor(x / d) == x / d) {
            list.add(d);
            x /= d;
        }
    }
    if (x != 1) {
        list.add(x);
    }
}

// An integer object's factors, or the object itself.
MathObj FactorIfInteger(MathObj obj) {
    if (ObjType(obj) != OBJ_INT) {
        return obj;
    }
    const int32_t n = IntObjValue(obj);
    DisposeObj(obj);
    return FactorInteger(n);
}

} // namespace

MathObj FactorInteger(int32_t value) {
    if (value == 0 || value == 1) {
        return NewIntObj(value);
    }
    // In 64 bits, so that -2147483648 has a magnitude.
    int64_t n = value;
    const bool negative = n < 0;
    n = negative ? -n : n;
    FactorList list;
    DivideOut(n, 2, list);
    DivideOut(n, THREE, list);
    // Trial division runs up to the square root (at most 46341 for an int32), so a cofactor
    // left over is a prime.
    for (int64_t d = FIRST_WHEEL_DIVISOR; n > 1 && d * d <= n; d += WHEEL_STEP) {
        DivideOut(n, d, list);
        DivideOut(n, d + 2, list);
    }
    if (n > 1) {
        list.add(static_cast<double>(n));
    }
    return BuildFactors(list, negative);
}

MathObj FactorRealNumber(double x) {
    if (x == 0 || !(x <= MAX_FACTORED_REAL)) {
        return NewRealObj(x);
    }
    if (x == std::floor(x)) {
        FactorList list;
        FactorIntegralReal(x, list);
        return list.pairs.empty() ? NewRealObj(x) : BuildFactors(list, /*negative=*/false);
    }
    MathObj exact = RecogniseReal(x);
    if (exact == nullptr) {
        return NewRealObj(x);
    }
    if (ObjType(exact) == OBJ_INT) {
        return FactorIfInteger(exact);
    }
    if (ObjType(exact) == OBJ_QUOTIENT && SubObjCount(exact) == 2) {
        OwnedObj owned(exact);
        for (int32_t i = 0; i < 2; ++i) {
            if (MathObj part = DetachSubObj(exact, i)) {
                SetSubObj(exact, i, FactorIfInteger(part));
            }
        }
        return owned.release();
    }
    return exact;
}

} // namespace qv
