#include "math/order.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "base/assert_log.h"
#include "math/declarations.h"
#include "math/integration.h"
#include "math/numbers.h"
#include "math/store.h"
#include "math/symbols.h"
#include "math/term_list.h"
#include "math/type_table.h"
#include "math/value_class.h"

namespace qv {

namespace {

constexpr uint8_t NO_RANK = 255;

struct Rank {
    char type;
    uint8_t rank;
};

// Lower ranks come first among factors.
constexpr Rank FACTOR_RANKS[] = {
    {OBJ_INT, 5},         {OBJ_NUM_TEXT, 7},       {OBJ_REAL, 9},           {OBJ_POWER, 10},
    {OBJ_FACTORIAL, 12},  {OBJ_SUBSCRIPT, 13},     {OBJ_SUM, 15},           {OBJ_NEG, 16},
    {OBJ_RANGE, 17},      {OBJ_SQRT, 18},          {OBJ_NTH_ROOT, 19},      {OBJ_PAREN, 19},
    {OBJ_ABS, 19},        {OBJ_LIST, 20},          {OBJ_QUOTIENT, 21},      {OBJ_PLACEHOLDER, 22},
    {OBJ_VAR, 45},        {OBJ_NAME, 48},          {OBJ_PATTERN, 51},       {OBJ_DOT, 57},
    {OBJ_CROSS, 61},      {OBJ_CONJUGATE, 66},     {OBJ_GREATER_EQUAL, 72}, {OBJ_NOT_EQUAL, 73},
    {OBJ_LESS_EQUAL, 74}, {OBJ_GREATER, 75},       {OBJ_EQUAL, 76},         {OBJ_LESS, 78},
    {OBJ_MATRIX, 81},     {OBJ_INTEGRAL, 83},      {OBJ_RESERVED, 85},      {OBJ_LIMIT, 87},
    {OBJ_APPLY, 91},      {OBJ_INDEX_PRODUCT, 94}, {OBJ_SUMMATION, 96},     {OBJ_DERIV_OP, 100},
    {OBJ_PRODUCT, 101}};

// The ranks of the terms of sums.
constexpr Rank SUM_RANKS[] = {
    {OBJ_POWER, 10},    {OBJ_FACTORIAL, 12},     {OBJ_SUBSCRIPT, 13},   {OBJ_SUM, 15},
    {OBJ_NEG, 16},      {OBJ_RANGE, 17},         {OBJ_PAREN, 19},       {OBJ_ABS, 19},
    {OBJ_LIST, 20},     {OBJ_QUOTIENT, 21},      {OBJ_PLACEHOLDER, 22}, {OBJ_NTH_ROOT, 23},
    {OBJ_SQRT, 23},     {OBJ_APPLY, 27},         {OBJ_PRODUCT, 29},     {OBJ_INT, 40},
    {OBJ_NUM_TEXT, 40}, {OBJ_REAL, 40},          {OBJ_VAR, 45},         {OBJ_NAME, 49},
    {OBJ_PATTERN, 51},  {OBJ_GREATER_EQUAL, 72}, {OBJ_NOT_EQUAL, 73},   {OBJ_LESS_EQUAL, 74},
    {OBJ_GREATER, 75},  {OBJ_EQUAL, 76},         {OBJ_LESS, 78},        {OBJ_DERIV_OP, 110}};

template <size_t N>
constexpr TypeTable<uint8_t> MakeRankTable(const Rank (&ranks)[N]) {
    TypeTable<uint8_t> table(NO_RANK);
    for (const Rank& r : ranks) {
        table.set({r.type}, r.rank);
    }
    return table;
}

// NOLINTBEGIN(readability-identifier-naming,bugprone-reserved-identifier): the rank tables keep
// their established names
constexpr TypeTable<uint8_t> _factorRank = MakeRankTable(FACTOR_RANKS);
constexpr TypeTable<uint8_t> _sumRank = MakeRankTable(SUM_RANKS);
// NOLINTEND(readability-identifier-naming,bugprone-reserved-identifier)

uint8_t RankOf(const TypeTable<uint8_t>& table, MathObj obj) {
    return table[ObjType(obj)];
}

bool IsPowerOrSubscript(MathObj obj) {
    return ObjType(obj) == OBJ_POWER || ObjType(obj) == OBJ_SUBSCRIPT;
}

bool IsRoot(MathObj obj) {
    return ObjType(obj) == OBJ_SQRT || ObjType(obj) == OBJ_NTH_ROOT;
}

bool IsPowerOrRoot(MathObj obj) {
    return ObjType(obj) == OBJ_POWER || IsRoot(obj);
}

// Different types with equal bases: the larger type character first (subscript, power,
// square root, root).
int32_t ByTypeCharacter(MathObj a, MathObj b) {
    if (ObjType(a) == ObjType(b)) {
        return ORD_EQUAL;
    }
    return ObjType(a) > ObjType(b) ? ORD_BEFORE : ORD_AFTER;
}

int32_t EqualBecomes(int32_t result, int32_t replacement) {
    return result == ORD_EQUAL ? replacement : result;
}

// Numbers of different types meet only as bases of powers in sums: integers, then typed
// numbers, then reals.
int32_t NumberTypeOrder(char type) {
    switch (type) {
    case OBJ_INT:
        return 0;
    case OBJ_NUM_TEXT:
        return 1;
    default:
        return 2;
    }
}

int32_t CompareNumberTypes(MathObj a, MathObj b) {
    const int32_t ta = NumberTypeOrder(ObjType(a));
    const int32_t tb = NumberTypeOrder(ObjType(b));
    if (ta == tb) {
        return ORD_EQUAL;
    }
    return ta < tb ? ORD_BEFORE : ORD_AFTER;
}

int32_t CompareTexts(const std::string& a, const std::string& b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const auto ca = static_cast<signed char>(a[i]);
        const auto cb = static_cast<signed char>(b[i]);
        if (ca != cb) {
            return ca < cb ? ORD_BEFORE : ORD_AFTER;
        }
    }
    if (a.size() == b.size()) {
        return ORD_EQUAL;
    }
    return a.size() < b.size() ? ORD_BEFORE : ORD_AFTER;
}

// --- The Order table ----------------------------------------------------------------------

int32_t OrderChildren(MathObj a, MathObj b, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        const int32_t c = FactorCompare(Child(a, i), Child(b, i));
        if (c != ORD_EQUAL) {
            return c;
        }
    }
    return ORD_EQUAL;
}

int32_t OrderFromLast(MathObj a, MathObj b) {
    int32_t i = SubObjCount(a) - 1;
    int32_t j = SubObjCount(b) - 1;
    for (; i >= 0 && j >= 0; --i, --j) {
        const int32_t c = FactorCompare(GetSubObj(a, i), GetSubObj(b, j));
        if (c != ORD_EQUAL) {
            return c;
        }
    }
    if (SubObjCount(a) == SubObjCount(b)) {
        return ORD_EQUAL;
    }
    return SubObjCount(a) < SubObjCount(b) ? ORD_BEFORE : ORD_AFTER;
}

MathObj Inner(MathObj negation) {
    return Child(negation, 0);
}

int32_t OrderSum(MathObj a, MathObj b) {
    const int32_t n = std::min(SubObjCount(a), SubObjCount(b));
    for (int32_t i = 0; i < n; ++i) {
        MathObj s = GetSubObj(a, i);
        MathObj t = GetSubObj(b, i);
        const bool sNeg = s != nullptr && ObjType(s) == OBJ_NEG;
        const bool tNeg = t != nullptr && ObjType(t) == OBJ_NEG;
        if (tNeg && !sNeg) {
            return EqualBecomes(FactorCompare(s, Inner(t)), ORD_BEFORE);
        }
        if (sNeg && !tNeg) {
            return EqualBecomes(FactorCompare(Inner(s), t), ORD_AFTER);
        }
        const int32_t c = sNeg ? FactorCompare(Inner(s), Inner(t)) : FactorCompare(s, t);
        if (c != ORD_EQUAL) {
            return c;
        }
    }
    if (SubObjCount(a) == SubObjCount(b)) {
        return ORD_EQUAL;
    }
    return SubObjCount(a) < SubObjCount(b) ? ORD_BEFORE : ORD_AFTER;
}

int32_t OrderText(MathObj a, MathObj b) {
    return CompareTexts(ObjText(a), ObjText(b));
}

int32_t OrderVar(MathObj a, MathObj b) {
    if (ObjType(b) != OBJ_VAR) {
        return ORD_EQUAL;
    }
    MathObj da = getvardef(a);
    MathObj db = getvardef(b);
    if (da == db) {
        return ORD_EQUAL;
    }
    // The imaginary unit comes after every other variable.
    if (IsImaginaryUnit(a)) {
        return ORD_AFTER;
    }
    if (IsImaginaryUnit(b)) {
        return ORD_BEFORE;
    }
    return CompareTexts(DeclName(da), DeclName(db));
}

int32_t OrderInt(MathObj a, MathObj b) {
    if (ObjType(b) != OBJ_INT) {
        return CompareNumberTypes(a, b);
    }
    const int32_t x = IntObjValue(a);
    const int32_t y = IntObjValue(b);
    if (x == y) {
        return ORD_EQUAL;
    }
    // The larger integer first.
    return x > y ? ORD_BEFORE : ORD_AFTER;
}

int32_t OrderReal(MathObj a, MathObj b) {
    if (ObjType(b) != OBJ_REAL) {
        return CompareNumberTypes(a, b);
    }
    const double x = RealObjValue(a);
    const double y = RealObjValue(b);
    if (x == y) {
        return ORD_EQUAL;
    }
    // The smaller real first.
    return x < y ? ORD_BEFORE : ORD_AFTER;
}

int32_t OrderNumText(MathObj a, MathObj b) {
    if (ObjType(b) != OBJ_NUM_TEXT) {
        return CompareNumberTypes(a, b);
    }
    return OrderText(a, b);
}

int32_t OrderByType(MathObj a, MathObj b) {
    switch (ObjType(a)) {
    case OBJ_FACTORIAL:
    case OBJ_NTH_ROOT:
    case OBJ_SQRT:
    case OBJ_PAREN:
    case OBJ_NEG:
    case OBJ_CONJUGATE:
    case OBJ_DERIV_OP:
    case OBJ_PIECEWISE:
    case OBJ_ABS:
        return OrderChildren(a, b, 1);
    case OBJ_QUOTIENT:
    case OBJ_RANGE:
    case OBJ_APPLY:
    case OBJ_LESS:
    case OBJ_EQUAL:
    case OBJ_GREATER:
    case OBJ_LESS_EQUAL:
    case OBJ_GREATER_EQUAL:
    case OBJ_POWER:
    case OBJ_SUBSCRIPT:
    case OBJ_CROSS:
    case OBJ_DOT:
    case OBJ_RESERVED:
    case OBJ_NOT_EQUAL:
        return OrderChildren(a, b, 2);
    case OBJ_LIMIT:
        return OrderChildren(a, b, 3);
    case OBJ_EVAL_BAR:
    case OBJ_PRODUCT:
    case OBJ_INTEGRAL:
    case OBJ_MATRIX:
    case OBJ_SUMMATION:
    case OBJ_INDEX_PRODUCT:
        return OrderFromLast(a, b);
    case OBJ_SUM:
        return OrderSum(a, b);
    case OBJ_NAME:
    case OBJ_PATTERN:
        return OrderText(a, b);
    case OBJ_NUM_TEXT:
        return OrderNumText(a, b);
    case OBJ_VAR:
        return OrderVar(a, b);
    case OBJ_INT:
        return OrderInt(a, b);
    case OBJ_REAL:
        return OrderReal(a, b);
    case OBJ_PLACEHOLDER:
        return ORD_EQUAL;
    default:
        QV_CHECK(false, "UnOrder");
        return ORD_EQUAL;
    }
}

int32_t CompareRanks(const TypeTable<uint8_t>& table, MathObj a, MathObj b) {
    const uint8_t ra = RankOf(table, a);
    const uint8_t rb = RankOf(table, b);
    if (ra == rb) {
        return ORD_EQUAL;
    }
    return ra < rb ? ORD_BEFORE : ORD_AFTER;
}

int32_t CompareClassValues(int32_t ca, int32_t cb, bool higherFirst) {
    if (ca == cb) {
        return ORD_EQUAL;
    }
    return (ca < cb) != higherFirst ? ORD_BEFORE : ORD_AFTER;
}

int32_t CompareClasses(MathObj a, MathObj b, bool higherFirst) {
    return CompareClassValues(GetClass(a), GetClass(b), higherFirst);
}

// Null slots never meet in sums or products; they order first and equal to each other.
bool NullOrder(MathObj a, MathObj b, int32_t& result) {
    if (a != nullptr && b != nullptr) {
        return false;
    }
    result = a == b ? ORD_EQUAL : a == nullptr ? ORD_BEFORE : ORD_AFTER;
    return true;
}

bool ImaginaryNeighbour(MathObj obj) {
    const char type = ObjType(obj);
    return type == OBJ_VAR || type == OBJ_INT || type == OBJ_SQRT || type == OBJ_NTH_ROOT;
}

int32_t FactorComparePower(MathObj a, MathObj b) {
    if (IsPowerOrSubscript(b) || IsRoot(b)) {
        const int32_t c = OrderCompare(Child(a, 0), Child(b, 0));
        if (c != ORD_EQUAL) {
            return c;
        }
        const int32_t byType = ByTypeCharacter(a, b);
        return byType != ORD_EQUAL ? byType : OrderCompare(Child(a, 1), Child(b, 1));
    }
    // x before x^2.
    return EqualBecomes(OrderCompare(Child(a, 0), b), ORD_AFTER);
}

int32_t FactorCompareRoot(MathObj a, MathObj b) {
    if (IsPowerOrSubscript(b) || IsRoot(b)) {
        if (OrderCompare(Child(a, 0), Child(b, 0)) == ORD_EQUAL) {
            return ByTypeCharacter(a, b);
        }
        return OrderCompare(a, b);
    }
    if (ObjType(b) == OBJ_VAR) {
        return OrderCompare(a, b);
    }
    return EqualBecomes(OrderCompare(Child(a, 0), b), ORD_AFTER);
}

MathObj LastFactor(MathObj product) {
    return SubObjCount(product) > 0 ? GetSubObj(product, SubObjCount(product) - 1) : nullptr;
}

// Moves entries of value class 1 to the front, keeping the order of both groups.
void ConstantsFirst(TermList& list) {
    (void)std::stable_partition(list.entries.begin(), list.entries.end(), [](TermEntry& e) {
        return e.obj != nullptr && EntryClass(e) == CLASS_CONSTANT;
    });
}

// Sum terms made of nothing but variables and their integer powers (x, x^3, x^2*y*z^4), the
// shape a large expanded sum is made of, keep one number per factor while they are sorted:
// the sum-term order of two such terms is then the order of their numbers, read from the
// last factor of each backwards, with no walk through the objects. A factor's number is
// its variable's rank among the names in the list (names compared as the order compares
// them), then its exponent, the larger first, with a bare variable after all its powers.
// Terms of any other shape, and every pair that involves one, go through the comparisons
// themselves.
struct SimpleTerm {
    int32_t first = 0; // index of the term's first factor number
    int32_t count = 0;
    bool product = false;
};

struct SimpleTermKeys {
    std::vector<SimpleTerm> terms;
    std::vector<int64_t> factors;
};

constexpr int32_t EXPONENT_BITS = 34;
constexpr int64_t BARE_VARIABLE = int64_t{1} << 33U;

// The variable of a factor that is a variable or an integer power of one; null otherwise.
MathObj SimpleFactorVar(MathObj factor) {
    if (factor == nullptr) {
        return nullptr;
    }
    MathObj v = factor;
    if (ObjType(factor) == OBJ_POWER) {
        if (SubObjCount(factor) != 2 || Child(factor, 1) == nullptr ||
            ObjType(Child(factor, 1)) != OBJ_INT) {
            return nullptr;
        }
        v = Child(factor, 0);
    }
    if (v == nullptr || ObjType(v) != OBJ_VAR || getvardef(v) == nullptr || IsImaginaryUnit(v)) {
        return nullptr;
    }
    return v;
}

bool IsSimpleTerm(MathObj obj) {
    if (obj == nullptr) {
        return false;
    }
    if (ObjType(obj) != OBJ_PRODUCT) {
        return SimpleFactorVar(obj) != nullptr;
    }
    if (SubObjCount(obj) == 0) {
        return false;
    }
    for (int32_t i = 0; i < SubObjCount(obj); ++i) {
        if (SimpleFactorVar(GetSubObj(obj, i)) == nullptr) {
            return false;
        }
    }
    return true;
}

// The rank of each declaration met among the simple terms, in the order of their names.
// Answers false when two declarations share a name (the order calls them equal while they
// are not the same variable), and the comparisons must then decide.
bool RankDeclarations(const std::vector<MathObj>& decls, std::vector<MathObj>& ranked,
                      std::vector<int32_t>& ranks) {
    std::vector<std::pair<std::string, MathObj>> named;
    named.reserve(decls.size());
    for (MathObj d : decls) {
        named.emplace_back(DeclName(d), d);
    }
    std::sort(named.begin(), named.end(), [](const auto& x, const auto& y) {
        const int32_t c = CompareTexts(x.first, y.first);
        return c == ORD_BEFORE || (c == ORD_EQUAL && x.second < y.second);
    });
    for (size_t i = 0; i < named.size(); ++i) {
        if (i > 0 && named[i].second == named[i - 1].second) {
            continue;
        }
        if (i > 0 && CompareTexts(named[i].first, named[i - 1].first) == ORD_EQUAL) {
            return false;
        }
        ranked.push_back(named[i].second);
        ranks.push_back(static_cast<int32_t>(ranked.size()));
    }
    return true;
}

int64_t FactorKey(MathObj factor, const std::vector<MathObj>& ranked,
                  const std::vector<int32_t>& ranks) {
    MathObj v = SimpleFactorVar(factor);
    const auto at = std::lower_bound(ranked.begin(), ranked.end(), getvardef(v));
    const auto rank = static_cast<int64_t>(ranks[static_cast<size_t>(at - ranked.begin())]);
    const int64_t exponent = ObjType(factor) == OBJ_POWER
                                 ? (int64_t{1} << 31U) - int64_t{IntObjValue(Child(factor, 1))}
                                 : BARE_VARIABLE;
    return (rank << EXPONENT_BITS) | exponent;
}

// Gives the simple terms among e[from, to) their keys; the others keep key -1.
void MakeSimpleKeys(std::vector<TermEntry>& e, int32_t from, int32_t to, SimpleTermKeys& keys) {
    std::vector<MathObj> decls;
    for (int32_t i = from; i < to; ++i) {
        MathObj obj = e[i].obj;
        if (!IsSimpleTerm(obj)) {
            continue;
        }
        e[i].key = 0;
        if (ObjType(obj) != OBJ_PRODUCT) {
            decls.push_back(getvardef(SimpleFactorVar(obj)));
            continue;
        }
        for (int32_t k = 0; k < SubObjCount(obj); ++k) {
            decls.push_back(getvardef(SimpleFactorVar(GetSubObj(obj, k))));
        }
    }
    std::sort(decls.begin(), decls.end());
    decls.erase(std::unique(decls.begin(), decls.end()), decls.end());
    std::vector<std::pair<MathObj, int32_t>> byDecl;
    std::vector<MathObj> named;
    std::vector<int32_t> nameRanks;
    const bool haveRanks = !decls.empty() && RankDeclarations(decls, named, nameRanks);
    // Looked up by declaration: the ranks in the order of the declarations' addresses.
    std::vector<MathObj> ranked;
    std::vector<int32_t> ranks;
    if (haveRanks) {
        for (size_t i = 0; i < named.size(); ++i) {
            byDecl.emplace_back(named[i], nameRanks[i]);
        }
        std::sort(byDecl.begin(), byDecl.end());
        for (const auto& [d, r] : byDecl) {
            ranked.push_back(d);
            ranks.push_back(r);
        }
    }
    for (int32_t i = from; i < to; ++i) {
        if (e[i].key < 0) {
            continue;
        }
        if (!haveRanks) {
            e[i].key = -1;
            continue;
        }
        MathObj obj = e[i].obj;
        SimpleTerm term;
        term.first = static_cast<int32_t>(keys.factors.size());
        term.product = ObjType(obj) == OBJ_PRODUCT;
        if (term.product) {
            for (int32_t k = 0; k < SubObjCount(obj); ++k) {
                keys.factors.push_back(FactorKey(GetSubObj(obj, k), ranked, ranks));
            }
        } else {
            keys.factors.push_back(FactorKey(obj, ranked, ranks));
        }
        term.count = static_cast<int32_t>(keys.factors.size()) - term.first;
        e[i].key = static_cast<int32_t>(keys.terms.size());
        keys.terms.push_back(term);
    }
}

// The sum-term order of two simple terms. Factors are compared from the last of each
// backwards; when one runs out, two products order by their factor counts (the order of
// the products themselves), while a product comes before a lone factor equal to its tail.
int32_t CompareSimpleTerms(const SimpleTermKeys& keys, const SimpleTerm& a, const SimpleTerm& b) {
    const int64_t* fa = keys.factors.data() + a.first;
    const int64_t* fb = keys.factors.data() + b.first;
    for (int32_t i = a.count - 1, j = b.count - 1; i >= 0 && j >= 0; --i, --j) {
        if (fa[i] != fb[j]) {
            return fa[i] < fb[j] ? ORD_BEFORE : ORD_AFTER;
        }
    }
    if (a.product && b.product) {
        if (a.count == b.count) {
            return ORD_EQUAL;
        }
        return a.count < b.count ? ORD_BEFORE : ORD_AFTER;
    }
    if (a.product != b.product) {
        return a.product ? ORD_BEFORE : ORD_AFTER;
    }
    return ORD_EQUAL;
}

int32_t CompareEntries(TermEntry& a, TermEntry& b, const EntryOrder& order,
                       const SimpleTermKeys* keys = nullptr) {
    int32_t result = ORD_EQUAL;
    if (NullOrder(a.obj, b.obj, result)) {
        return result;
    }
    if (order.classes != ClassRule::NONE) {
        const int32_t byClass = CompareClassValues(EntryClass(a), EntryClass(b),
                                                   order.classes == ClassRule::HIGHER_FIRST);
        if (byClass != ORD_EQUAL) {
            return byClass;
        }
    }
    if (keys != nullptr && a.key >= 0 && b.key >= 0) {
        return CompareSimpleTerms(*keys, keys->terms[static_cast<size_t>(a.key)],
                                  keys->terms[static_cast<size_t>(b.key)]);
    }
    return order.within(a.obj, b.obj);
}

// Types whose objects are nothing but their children.
constexpr TypeSet CHILDREN_ONLY{
    OBJ_PLACEHOLDER, OBJ_FACTORIAL, OBJ_NTH_ROOT, OBJ_SQRT,  OBJ_PAREN,     OBJ_PRODUCT,   OBJ_SUM,
    OBJ_NEG,         OBJ_QUOTIENT,  OBJ_APPLY,    OBJ_POWER, OBJ_SUBSCRIPT, OBJ_CONJUGATE, OBJ_ABS};

// The payloads of leaves IdenticalObjs knows, and types without one. Objects of other types
// are never called identical.
bool IdenticalPayloads(MathObj a, MathObj b) {
    switch (ObjType(a)) {
    case OBJ_INT:
        return IntObjValue(a) == IntObjValue(b);
    case OBJ_REAL:
        // Every comparison reads reals by value (0 and -0 alike); NaN is never identical.
        return RealObjValue(a) == RealObjValue(b);
    case OBJ_NUM_TEXT:
    case OBJ_NAME:
        return ObjText(a) == ObjText(b);
    case OBJ_VAR:
        return getvardef(a) == getvardef(b);
    default:
        return CHILDREN_ONLY.contains(ObjType(a));
    }
}

// The entries [from, to) all hold objects identical to the first.
bool AllIdentical(const std::vector<TermEntry>& e, int32_t from, int32_t to) {
    for (int32_t i = from + 1; i < to; ++i) {
        if (!IdenticalObjs(e[from].obj, e[i].obj)) {
            return false;
        }
    }
    return true;
}

// What the sort procedure does to a range in which every comparison answers c: with c not
// "before", each partition puts the middle entry first, the last in the middle and the first
// last, and goes on with the rest; with c "before", it swaps the middle and the last entry
// and goes on without the last; two entries swap only on "after".
void PermuteAsSorted(std::vector<TermEntry>& e, int32_t from, int32_t to, int32_t c) {
    while (to - from >= 2) {
        if (to - from == 2) {
            if (c == ORD_AFTER) {
                std::swap(e[from], e[from + 1]);
            }
            return;
        }
        const int32_t last = to - 1;
        const int32_t middle = (from + to) / 2;
        if (c == ORD_BEFORE) {
            std::swap(e[middle], e[last]);
            to = last;
        } else {
            const TermEntry first = e[from];
            e[from] = e[middle];
            e[middle] = e[last];
            e[last] = first;
            ++from;
        }
    }
}

// The quicksort partition: the middle entry is the pivot; entries that compare before it
// end on its left, the others on its right. Answers the pivot's final slot.
int32_t Partition(std::vector<TermEntry>& e, int32_t from, int32_t to, const EntryOrder& order,
                  const SimpleTermKeys* keys) {
    const int32_t last = to - 1;
    const int32_t middle = (from + to) / 2;
    TermEntry pivot = e[middle];
    e[middle] = e[last];
    TermEntry hand = e[from];
    int32_t left = from;
    int32_t right = last;
    while (left != right) {
        if (CompareEntries(hand, pivot, order, keys) == ORD_BEFORE) {
            e[left] = hand;
            ++left;
            hand = e[left];
        } else {
            e[right] = hand;
            --right;
            hand = e[right];
        }
    }
    e[left] = pivot;
    return left;
}

} // namespace

int32_t OrderCompare(MathObj a, MathObj b) {
    int32_t result = ORD_EQUAL;
    if (NullOrder(a, b, result)) {
        return result;
    }
    const int32_t byRank = CompareRanks(_factorRank, a, b);
    if (byRank != ORD_EQUAL) {
        return byRank;
    }
    if (ObjType(a) == OBJ_PRODUCT && ObjType(b) == OBJ_PRODUCT) {
        // A differential factor d x comes last.
        const bool da = IsDifferentialFactor(a);
        const bool db = IsDifferentialFactor(b);
        if (da != db) {
            return da ? ORD_AFTER : ORD_BEFORE;
        }
    }
    return OrderByType(a, b);
}

int32_t FactorCompare(MathObj a, MathObj b) {
    int32_t result = ORD_EQUAL;
    if (NullOrder(a, b, result)) {
        return result;
    }
    const int32_t byClass = CompareClasses(a, b, /*higherFirst=*/false);
    return byClass != ORD_EQUAL ? byClass : FactorCompareSameClass(a, b);
}

int32_t FactorCompareSameClass(MathObj a, MathObj b) {
    if (ObjType(a) == OBJ_VAR && ObjType(b) == OBJ_SUM) {
        return ORD_BEFORE;
    }
    if (ObjType(a) == OBJ_SUM && ObjType(b) == OBJ_VAR) {
        return ORD_AFTER;
    }
    // The imaginary unit after variables (itself included), integers and roots.
    if (IsImaginaryUnit(a) && ImaginaryNeighbour(b)) {
        return ORD_AFTER;
    }
    if (IsImaginaryUnit(b) && ImaginaryNeighbour(a)) {
        return ORD_BEFORE;
    }
    if (IsPowerOrSubscript(a)) {
        return FactorComparePower(a, b);
    }
    if (IsRoot(a)) {
        return FactorCompareRoot(a, b);
    }
    if (IsPowerOrSubscript(b)) {
        return EqualBecomes(OrderCompare(a, Child(b, 0)), ORD_BEFORE);
    }
    if (IsRoot(b)) {
        return ORD_BEFORE;
    }
    return OrderCompare(a, b);
}

int32_t SumRankCompare(MathObj a, MathObj b) {
    int32_t result = ORD_EQUAL;
    if (NullOrder(a, b, result)) {
        return result;
    }
    const int32_t byRank = CompareRanks(_sumRank, a, b);
    return byRank != ORD_EQUAL ? byRank : OrderByType(a, b);
}

int32_t SumFactorCompare(MathObj a, MathObj b) {
    int32_t result = ORD_EQUAL;
    if (NullOrder(a, b, result)) {
        return result;
    }
    const bool ap = IsPowerOrRoot(a);
    const bool bp = IsPowerOrRoot(b);
    if (ap && bp) {
        const int32_t c = SumRankCompare(Child(a, 0), Child(b, 0));
        if (c != ORD_EQUAL) {
            return c;
        }
        MathObj other = ObjType(b) == OBJ_POWER ? Child(b, 1) : b;
        return SumRankCompare(ObjType(a) == OBJ_POWER ? Child(a, 1) : a, other);
    }
    if (ap) {
        // x^2 before x.
        return EqualBecomes(SumRankCompare(Child(a, 0), b), ORD_BEFORE);
    }
    if (bp) {
        return EqualBecomes(SumRankCompare(a, Child(b, 0)), ORD_AFTER);
    }
    return SumRankCompare(a, b);
}

int32_t SumTermCompare(MathObj a, MathObj b) {
    int32_t result = ORD_EQUAL;
    if (NullOrder(a, b, result)) {
        return result;
    }
    const int32_t byClass = CompareClasses(a, b, /*higherFirst=*/true);
    return byClass != ORD_EQUAL ? byClass : SumTermCompareSameClass(a, b);
}

int32_t SumTermCompareSameClass(MathObj a, MathObj b) {
    const bool aProduct = ObjType(a) == OBJ_PRODUCT;
    const bool bProduct = ObjType(b) == OBJ_PRODUCT;
    if (aProduct && bProduct) {
        for (int32_t i = SubObjCount(a) - 1, j = SubObjCount(b) - 1; i >= 0 && j >= 0; --i, --j) {
            const int32_t c = SumFactorCompare(GetSubObj(a, i), GetSubObj(b, j));
            if (c != ORD_EQUAL) {
                return c;
            }
        }
    } else if (aProduct || bProduct) {
        const int32_t c =
            aProduct ? SumFactorCompare(LastFactor(a), b) : SumFactorCompare(a, LastFactor(b));
        if (c != ORD_EQUAL) {
            return c;
        }
    }
    return SumFactorCompare(a, b);
}

int32_t EntryClass(TermEntry& entry) {
    if (entry.cls < 0) {
        entry.cls = entry.obj != nullptr ? GetClass(entry.obj) : 0;
    }
    return entry.cls;
}

bool IdenticalObjs(MathObj a, MathObj b) {
    if (a == nullptr || b == nullptr) {
        return a == b;
    }
    if (ObjType(a) != ObjType(b) || SubObjCount(a) != SubObjCount(b) || !IdenticalPayloads(a, b)) {
        return false;
    }
    for (int32_t i = 0; i < SubObjCount(a); ++i) {
        if (!IdenticalObjs(GetSubObj(a, i), GetSubObj(b, i))) {
            return false;
        }
    }
    return true;
}

namespace {

void SortRange(std::vector<TermEntry>& e, int32_t from, int32_t to, const EntryOrder& order,
               const SimpleTermKeys* keys) {
    // The two sides of a partition are disjoint, so sorting the smaller one first and the
    // larger one in this loop gives the same result as the plain recursion, with a stack
    // that stays shallow when many entries fall on one side.
    while (to - from >= 2) {
        if (to - from == 2) {
            if (CompareEntries(e[from], e[from + 1], order, keys) == ORD_AFTER) {
                std::swap(e[from], e[from + 1]);
            }
            return;
        }
        if (AllIdentical(e, from, to)) {
            PermuteAsSorted(e, from, to, CompareEntries(e[from], e[from + 1], order, keys));
            return;
        }
        const int32_t p = Partition(e, from, to, order, keys);
        if (p - from < to - (p + 1)) {
            SortRange(e, from, p, order, keys);
            from = p + 1;
        } else {
            SortRange(e, p + 1, to, order, keys);
            to = p;
        }
    }
}

} // namespace

void SortTermList(TermList& list, int32_t from, int32_t to, const EntryOrder& order) {
    std::vector<TermEntry>& e = list.entries;
    if (to - from < 2) {
        return;
    }
    if (order.classes != ClassRule::NONE) {
        // Entries are copied while they move, so each class is looked up before the sort.
        for (int32_t i = from; i < to; ++i) {
            (void)EntryClass(e[i]);
        }
    }
    if (order.within != &SumTermCompareSameClass) {
        SortRange(e, from, to, order, nullptr);
        return;
    }
    SimpleTermKeys keys;
    MakeSimpleKeys(e, from, to, keys);
    SortRange(e, from, to, order, &keys);
    for (int32_t i = from; i < to; ++i) {
        e[i].key = -1;
    }
}

void SortTermList(TermList& list, int32_t from, int32_t to, OrderFunction compare) {
    SortTermList(list, from, to, EntryOrder{compare, ClassRule::NONE});
}

void SortFactors(TermList& list) {
    ConstantsFirst(list);
    int32_t start = 0;
    for (int32_t i = 0; i <= list.count(); ++i) {
        if (i < list.count() && EntryClass(list.entries[i]) <= CLASS_VARIABLE) {
            continue;
        }
        SortTermList(list, start, i, FACTOR_ORDER);
        start = i + 1;
    }
}

} // namespace qv
