/*
 * Splits an integrand by linearity: a depth-first search records the child positions down to the
 * first sum, and each term's copy of the whole tree is edited by following that path again.
 * Positions serve where pointers would not, since a copy has its own nodes.
 */
#include "numeric/integrand_terms.h"

#include "math/types.h"

namespace qv {

namespace {

// The path from the integrand to its first sum along products, numerators, brackets and
// negation; empty where there is none.
bool FindSum(MathObj obj, std::vector<int32_t>& path) {
    if (obj == nullptr) {
        return false;
    }
    const char type = ObjType(obj);
    if (type == OBJ_SUM) {
        return true;
    }
    const int32_t last = LastMultiplyingPosition(obj);
    for (int32_t i = 0; i <= last; ++i) {
        path.push_back(i);
        if (FindSum(GetSubObj(obj, i), path)) {
            return true;
        }
        // Drops a branch without a sum, so the path holds only the steps leading to the one found.
        path.pop_back();
    }
    return false;
}

MathObj Follow(MathObj obj, const std::vector<int32_t>& path, size_t steps) {
    for (size_t i = 0; i < steps; ++i) {
        obj = GetSubObj(obj, path[i]);
    }
    return obj;
}

} // namespace

int32_t LastMultiplyingPosition(MathObj obj) {
    const char type = ObjType(obj);
    if (type == OBJ_PRODUCT) {
        return SubObjCount(obj) - 1;
    }
    if (type == OBJ_QUOTIENT || type == OBJ_PAREN || type == OBJ_NEG) {
        // (a + b)/c splits into a/c and b/c, but c/(a + b) does not split, so the denominator is
        // left out.
        return 0;
    }
    return -1;
}

std::vector<OwnedObj> SumTermIntegrands(MathObj integrand) {
    std::vector<int32_t> path;
    std::vector<OwnedObj> terms;
    // An empty path after success means the integrand is itself the sum, with no parent to hold a
    // term.
    if (!FindSum(integrand, path) || path.empty()) {
        return terms;
    }
    const MathObj sum = Follow(integrand, path, path.size());
    for (int32_t i = 0; i < SubObjCount(sum); ++i) {
        if (GetSubObj(sum, i) == nullptr) {
            // A partial list would not add up to the integrand.
            return {};
        }
        OwnedObj term = OwnCopy(GetSubObj(sum, i));
        OwnedObj copy = OwnCopy(integrand);
        // One step short of the full path is the sum's parent, where the term takes the sum's
        // place.
        SetSubObj(Follow(copy.get(), path, path.size() - 1), path.back(), term.release());
        terms.push_back(std::move(copy));
    }
    return terms;
}

} // namespace qv
