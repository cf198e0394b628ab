#include "inttable/int_table_search.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "inttable/search_policies.h"
#include "math/declarations.h"
#include "math/integration.h"
#include "math/match.h"
#include "math/numbers.h"
#include "math/store.h"
#include "math/symbol_codes.h"
#include "math/symbol_naming.h"
#include "math/symbols.h"
#include "math/type_chars.h"
#include "math/types.h"
#include "math/value_class.h"

namespace qv {

std::array<MathObj, INT_TABLE_MARKER + 1> _intTableSubst{};

namespace {

bool substStale = true;

struct LetterCode {
    char letter;
    int32_t code;
};
// In the order their symbols are fetched.
constexpr std::array<LetterCode, 31> LETTER_CODES{{
    {'A', 1},   {'B', 2},   {'C', 3},   {'D', 4},   {'E', 16},  {'F', 32},  {'G', 307}, {'H', 256},
    {'I', 257}, {'J', 258}, {'K', 260}, {'L', 261}, {'M', 262}, {'N', 272}, {'O', 273}, {'P', 274},
    {'Q', 276}, {'R', 277}, {'S', 278}, {'T', 288}, {'U', 289}, {'V', 290}, {'W', 292}, {'X', 293},
    {'Y', 294}, {'Z', 304}, {'1', 305}, {'2', 306}, {'3', 308}, {'4', 309}, {'5', 310},
}};

// The declarations whose symbols the copy holds, by letter; null where a letter stayed.
std::array<MathObj, LETTER_CODES.size()> substDecls{};

// Rules whose answers hold only where their parameters have the signs the table states in
// words (b > 0, a > abs(b), ...). A letter bound to a negated coefficient may break that.
constexpr std::array<int16_t, 47> STATED_RANGE_RULES{
    301,  302,  352,  354,  356,  357,  359,  434,  437,  438,  440,  442,  443,  444,  446, 456,
    458,  510,  826,  827,  832,  833,  834,  836,  839,  841,  843,  850,  906,  908,  942, 971,
    1096, 1099, 1101, 1102, 1103, 1105, 1154, 1261, 1262, 1263, 1273, 1274, 1275, 1276, 118};

bool HasStatedRange(int32_t n) {
    return std::find(STATED_RANGE_RULES.begin(), STATED_RANGE_RULES.end(), n) !=
           STATED_RANGE_RULES.end();
}

bool IsVariableLetter(MathObj obj) {
    return ObjType(obj) == OBJ_PATTERN && ObjText(obj) == std::string("x");
}

// Whether obj holds the letter x, which meets the variable and so never a number.
bool HoldsVariableLetter(MathObj obj) {
    if (IsVariableLetter(obj)) {
        return true;
    }
    for (int32_t i = 0; i < SubObjCount(obj); ++i) {
        MathObj child = GetSubObj(obj, i);
        if (child != nullptr && HoldsVariableLetter(child)) {
            return true;
        }
    }
    return false;
}

// Whether a factor of a pattern's product can meet a negative number: a letter other than
// x, a negated constant (-a) or a negative integer. Comparison skips parentheses and needs
// equal types, so nothing else can.
bool TakesNegativeNumber(MathObj factor) {
    while (ObjType(factor) == OBJ_PAREN && SubObjCount(factor) == 1 &&
           GetSubObj(factor, 0) != nullptr) {
        factor = GetSubObj(factor, 0);
    }
    switch (ObjType(factor)) {
    case OBJ_PATTERN:
        return !IsVariableLetter(factor);
    case OBJ_NEG:
        return !HoldsVariableLetter(factor);
    case OBJ_INT:
        return IntObjValue(factor) < 0;
    default:
        return false;
    }
}

// Writing negated terms with their coefficients turns -(u) into a product whose first
// factor is a negative number, so only a rule whose pattern has a product with a factor
// that can meet that number may match the rewritten integrand where it did not match it as
// written (a letter that takes a whole term takes the negated one as well).
bool HasCoefficientProduct(MathObj obj) {
    for (int32_t i = 0; i < SubObjCount(obj); ++i) {
        MathObj child = GetSubObj(obj, i);
        if (child == nullptr) {
            continue;
        }
        if ((ObjType(obj) == OBJ_PRODUCT && TakesNegativeNumber(child)) ||
            HasCoefficientProduct(child)) {
            return true;
        }
    }
    return false;
}

// A rule's pattern matches only an integrand that has, for each operator of the pattern
// (a letter aside), an operator of the same type of its own: comparison needs equal types
// (parentheses skipped) and meets each pattern node with one node of the integrand. So an
// integrand with fewer sums, roots or sines than a pattern cannot match it, which is
// checked from counts before the pattern is walked. Calls are counted by their function
// too, in SHAPE_HEADS buckets of the symbol code.
constexpr size_t SHAPE_TYPES = 128;
constexpr size_t SHAPE_HEADS = 64;
using ShapeCounts = std::array<uint32_t, SHAPE_TYPES + SHAPE_HEADS>;

struct ShapeNeed {
    uint8_t key;
    uint32_t count;
};

// Adds obj's operators to counts; answers false when a call's function is no symbol.
bool CountShape(MathObj obj, ShapeCounts& counts) {
    if (ObjType(obj) == OBJ_PATTERN || SubObjCount(obj) == 0) {
        return true;
    }
    bool headsKnown = true;
    const auto type = static_cast<unsigned char>(ObjType(obj));
    if (type != static_cast<unsigned char>(OBJ_PAREN) && type < SHAPE_TYPES) {
        ++counts[type];
    }
    if (ObjType(obj) == OBJ_APPLY && GetSubObj(obj, 0) != nullptr) {
        const int32_t code = SymbolCodeOf(GetSubObj(obj, 0));
        if (code > 0) {
            ++counts[SHAPE_TYPES + static_cast<size_t>(code) % SHAPE_HEADS];
        } else {
            headsKnown = ObjType(GetSubObj(obj, 0)) == OBJ_VAR;
        }
    }
    for (int32_t i = 0; i < SubObjCount(obj); ++i) {
        MathObj child = GetSubObj(obj, i);
        if (child != nullptr) {
            headsKnown = CountShape(child, counts) && headsKnown;
        }
    }
    return headsKnown;
}

// What each rule's pattern needs of an integrand: the nonzero counts.
std::array<std::vector<ShapeNeed>, INT_TABLE_MARKER + 1> shapeNeeds;

void NoteShapeNeeds(int32_t n, MathObj pattern) {
    std::vector<ShapeNeed>& needs = shapeNeeds[static_cast<size_t>(n)];
    ShapeCounts counts{};
    static_cast<void>(CountShape(pattern, counts));
    for (size_t k = 0; k < counts.size(); ++k) {
        if (counts[k] != 0) {
            needs.push_back({static_cast<uint8_t>(k), counts[k]});
        }
    }
}

// The operator counts of an integrand; a call whose function is not a symbol (an unbound
// name) lets every function bucket pass.
ShapeCounts IntegrandShape(MathObj copy) {
    ShapeCounts counts{};
    if (!CountShape(copy, counts)) {
        std::fill(counts.begin() + SHAPE_TYPES, counts.end(), UINT32_MAX);
    }
    return counts;
}

bool ShapeAllows(int32_t n, const ShapeCounts& shape) {
    for (const ShapeNeed& need : shapeNeeds[static_cast<size_t>(n)]) {
        if (shape[need.key] < need.count) {
            return false;
        }
    }
    return true;
}

// The rules searched a second time with negated terms written as negative coefficients:
// those whose pattern can bind a negative coefficient and that state no range.
std::array<bool, INT_TABLE_MARKER + 1> negatedCandidates{};

char SymbolLetterOf(MathObj obj) {
    if (obj == nullptr || ObjType(obj) != OBJ_PATTERN) {
        return 0;
    }
    const std::string text = ObjText(obj);
    return text.size() == 1 && IntTableLetterCode(text[0]) != 0 ? text[0] : 0;
}

// Replaces the symbol letters below obj (never obj itself: rules are rows) by copies of
// their symbols.
void Substitute(MathObj obj, const std::array<OwnedObj, LETTER_CODES.size()>& symbols) {
    for (int32_t i = 0; i < SubObjCount(obj); ++i) {
        MathObj child = GetSubObj(obj, i);
        if (child == nullptr) {
            continue;
        }
        if (const char letter = SymbolLetterOf(child); letter != 0) {
            for (size_t k = 0; k < LETTER_CODES.size(); ++k) {
                if (LETTER_CODES[k].letter == letter && symbols[k] != nullptr) {
                    SetSubObj(obj, i, DupObj(symbols[k].get()));
                }
            }
        } else {
            Substitute(child, symbols);
        }
    }
}

// The rules write a second linear factor p x + q with the letters p and q, which match any
// expression: bound to an expression in the variable, the factor is no longer linear and
// the rule's result is no antiderivative ((x + 1) x + 5 taken as p x + q with p = x + 1).
// Such a match is refused here, not in the matcher, which rule rows, substitution and the
// Newton macro use with these letters as they are.
bool BindsLinearLettersToVariable(MathObj x) {
    for (const char letter : {'p', 'q'}) {
        MathObj bound = _matchBindings[static_cast<size_t>(letter - 'a')];
        if (bound != nullptr && (x == nullptr || !IsConstantWrt(bound, x))) {
            return true;
        }
    }
    return false;
}

// An application of the natural logarithm's letter, not yet a symbol, to the e symbol.
bool IsLogOfE(MathObj obj) {
    if (ObjType(obj) != OBJ_APPLY || SubObjCount(obj) != 2) {
        return false;
    }
    MathObj argument = GetSubObj(obj, 1);
    while (argument != nullptr && ObjType(argument) == OBJ_PAREN && SubObjCount(argument) == 1) {
        argument = GetSubObj(argument, 0);
    }
    return IntTableLetterCode(SymbolLetterOf(GetSubObj(obj, 0))) == LN_CODE &&
           argument != nullptr && SymbolCodeOf(argument) == E_CODE;
}

// Replaces the symbol letters left below obj in a chosen result by their symbols, each fetched
// once: this is where the user is asked to name a symbol the answer shows. A cancelled
// question unwinds with obj still whole (the caller owns it).
void ResolveSymbolLetters(MathObj obj, std::array<OwnedObj, LETTER_CODES.size()>& symbols) {
    for (int32_t i = FirstSubObjIndex(obj); i < SubObjCount(obj); ++i) {
        MathObj child = GetSubObj(obj, i);
        if (child == nullptr) {
            continue;
        }
        // ln e is 1: the rules written for a base a, matched with a = e, show ln a only as
        // that factor, and no one need name ln for an answer that will not show it.
        if (IsLogOfE(child)) {
            SetSubObj(obj, i, NewOneObj());
            continue;
        }
        const int32_t code = IntTableLetterCode(SymbolLetterOf(child));
        if (code == 0) {
            ResolveSymbolLetters(child, symbols);
            continue;
        }
        for (size_t k = 0; k < LETTER_CODES.size(); ++k) {
            if (LETTER_CODES[k].code == code) {
                if (symbols[k] == nullptr) {
                    symbols[k].reset(SpecialSymbolObj(code));
                }
                SetSubObj(obj, i, DupObj(symbols[k].get()));
                break;
            }
        }
    }
}

// A freed declaration of a built-in symbol may be one the copy refers to.
void NoteDeclDisposed(MathObj decl) {
    if (DeclSymbolCode(decl) != 0) {
        substStale = true;
    }
}

} // namespace

int32_t IntTableLetterCode(char letter) noexcept {
    for (const LetterCode& lc : LETTER_CODES) {
        if (lc.letter == letter) {
            return lc.code;
        }
    }
    return 0;
}

void FillIntTableSubst() {
    // Only symbols the notebook already declares stand in for their letters: building the
    // copy asks no question. A rule whose pattern keeps a letter cannot match (capital letters
    // match nothing), as no integrand holds a symbol the notebook lacks; a result that keeps
    // one asks for that name only when it is chosen (ResolveSymbolLetters).
    std::array<OwnedObj, LETTER_CODES.size()> symbols;
    std::array<MathObj, LETTER_CODES.size()> decls{};
    for (size_t k = 0; k < LETTER_CODES.size(); ++k) {
        symbols[k].reset(FindSpecialSymbolObj(LETTER_CODES[k].code));
        decls[k] = symbols[k] != nullptr ? getvardef(symbols[k].get()) : nullptr;
    }
    std::vector<OwnedObj> copies(INT_TABLE_MARKER + 1);
    for (int32_t n = 1; n <= INT_TABLE_LAST_RULE; ++n) {
        negatedCandidates[static_cast<size_t>(n)] = false;
        shapeNeeds[static_cast<size_t>(n)].clear();
        MathObj slot = _intTable[static_cast<size_t>(n)];
        if (slot == nullptr) {
            continue;
        }
        copies[static_cast<size_t>(n)].reset(DupObj(slot));
        Substitute(copies[static_cast<size_t>(n)].get(), symbols);
        MathObj copy = copies[static_cast<size_t>(n)].get();
        negatedCandidates[static_cast<size_t>(n)] = !HasStatedRange(n) && SubObjCount(copy) >= 2 &&
                                                    GetSubObj(copy, 0) != nullptr &&
                                                    HasCoefficientProduct(GetSubObj(copy, 0));
        if (SubObjCount(copy) >= 1 && GetSubObj(copy, 0) != nullptr) {
            NoteShapeNeeds(n, GetSubObj(copy, 0));
        }
    }
    copies[INT_TABLE_MARKER].reset(FindSpecialSymbolObj(E_CODE));
    OwnedObj marker(FindSpecialSymbolObj(E_CODE));
    FreeIntTableSubst();
    for (size_t n = 1; n < copies.size(); ++n) {
        _intTableSubst[n] = copies[n].release();
    }
    // Both markers are made anew, as the copy is: the old one may name a freed declaration.
    if (_intTableBuilt) {
        DisposeObj(_intTable[INT_TABLE_MARKER]);
        _intTable[INT_TABLE_MARKER] = marker.release();
    }
    substDecls = decls;
    SetDeclDisposedObserver(&NoteDeclDisposed);
    substStale = false;
}

void PrepareIntTableSearch() {
    if (!_intTableBuilt) {
        return;
    }
    // A symbol declared since the copy was made lets the rules that use it match.
    bool changed = substStale;
    for (size_t k = 0; k < LETTER_CODES.size() && !changed; ++k) {
        const OwnedObj symbol(FindSpecialSymbolObj(LETTER_CODES[k].code));
        changed = (symbol != nullptr ? getvardef(symbol.get()) : nullptr) != substDecls[k];
    }
    if (changed) {
        FillIntTableSubst();
    }
}

void MarkIntTableSubstStale() noexcept {
    substStale = true;
}

bool IntTableSubstStale() noexcept {
    return substStale;
}

void FreeIntTableSubst() noexcept {
    // The watch lasts as long as the copy: with none, a freed declaration concerns no one.
    SetDeclDisposedObserver(nullptr);
    for (MathObj& slot : _intTableSubst) {
        DisposeObj(slot);
        slot = nullptr;
    }
    substStale = true;
}

namespace {

// Negated terms written as products with a negated first factor, as a rule's coefficient
// letter needs them to bind a negative number: -(4 cos x) -> (-4) cos x, -(3 x) -> (-3) x,
// -(sin x) -> (-1) sin x. A negated constant is left as it is: a letter takes it whole.
// Answers whether anything changed.
bool WriteNegatedCoefficients(MathObj obj) {
    bool changed = false;
    for (int32_t i = 0; i < SubObjCount(obj); ++i) {
        MathObj c = GetSubObj(obj, i);
        if (c == nullptr) {
            continue;
        }
        changed = WriteNegatedCoefficients(c) || changed;
        if (ObjType(c) != OBJ_NEG || SubObjCount(c) != 1 || GetSubObj(c, 0) == nullptr ||
            IsConstantWrt(GetSubObj(c, 0), nullptr)) {
            continue;
        }
        OwnedObj inner(DetachFirstSubObj(c));
        MathObj first = ObjType(inner.get()) == OBJ_PRODUCT && SubObjCount(inner.get()) > 0
                            ? GetSubObj(inner.get(), 0)
                            : nullptr;
        if (first != nullptr && IsConstantWrt(first, nullptr)) {
            SetSubObj(inner.get(), 0, NewNegObj(DetachFirstSubObj(inner.get())));
        } else {
            inner.reset(BuildNode(NewProductObj, OwnNew(NewMinusOneObj()), std::move(inner)));
        }
        SetSubObj(obj, i, inner.release());
        changed = true;
    }
    return changed;
}

// The first rule whose pattern the copy matches and whose answer is taken, or none. With
// `negated`, the copy's coefficients were negated terms, and only the rules that can take
// a negative coefficient and state no range are tried.
IntTableMatch SearchRules(MathObj copy, MathObj x, bool negated) {
    const ShapeCounts shape = IntegrandShape(copy);
    for (int32_t n = 1; n <= INT_TABLE_LAST_RULE; ++n) {
        MathObj rule = _intTableSubst[static_cast<size_t>(n)];
        if (rule == nullptr || SubObjCount(rule) < 2 ||
            (negated && !negatedCandidates[static_cast<size_t>(n)])) {
            continue;
        }
        if (!ShapeAllows(n, shape) || !MatchPattern(copy, GetSubObj(rule, 0)) ||
            BindsLinearLettersToVariable(x)) {
            continue;
        }
        MathObj result = AcceptTableResult(InstantiatePattern(DupObj(GetSubObj(rule, 1))));
        if (result != nullptr) {
            OwnedObj owned(result);
            std::array<OwnedObj, LETTER_CODES.size()> symbols;
            ResolveSymbolLetters(owned.get(), symbols);
            return {n, owned.release()};
        }
    }
    return {};
}

} // namespace

IntTableMatch SearchIntTable(MathObj integral) {
    // A failed order-free attempt puts its bindings back: greedy bindings let the letter x
    // take a whole factor and then miss rules written with their factors in another order.
    // Over every rule's own pattern this only ever finds an earlier rule.
    struct RestoreSwitch {
        bool saved = _matchRestoresBindings;
        RestoreSwitch() { _matchRestoresBindings = true; }
        ~RestoreSwitch() { _matchRestoresBindings = saved; }
        RestoreSwitch(const RestoreSwitch&) = delete;
        RestoreSwitch& operator=(const RestoreSwitch&) = delete;
        RestoreSwitch(RestoreSwitch&&) = delete;
        RestoreSwitch& operator=(RestoreSwitch&&) = delete;
    } restoring;
    OwnedObj copy(DupObj(integral));
    // The copy the rules are matched against writes exp(u) as e^u; the integral itself (and
    // so whatever the search leaves unsolved) keeps the user's form.
    if (MathObj e = _intTableSubst[INT_TABLE_MARKER]; e != nullptr) {
        copy.reset(WriteExpAsPowerOfE(copy.release(), e));
    }
    MathObj x =
        GetSubObj(integral, 0) != nullptr ? FindIntegrationVar(GetSubObj(integral, 0)) : nullptr;
    IntTableMatch found = SearchRules(copy.get(), x, /*negated=*/false);
    // A coefficient letter stands for any number, a negative one too: 1/(5 - 4 cos x) is
    // 1/(b cos x + a) with b = -4. When the integrand as written finds no rule, it is tried
    // once more with its negated terms written as products with a negative coefficient.
    if (found.result == nullptr && WriteNegatedCoefficients(copy.get())) {
        found = SearchRules(copy.get(), x, /*negated=*/true);
    }
    return found;
}

} // namespace qv
