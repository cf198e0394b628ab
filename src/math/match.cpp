/*
 * Matches an expression against a pattern whose letters stand for subexpressions, then fills a
 * replacement from what the letters caught. MatchPattern resets the shared comparison flags and
 * compares from the root. Sums and products go through MatchTerms, which pairs terms regardless of
 * order where they commute and, at the top level, keeps unpaired terms on either side as two
 * rests. Letters and rests live in one process-wide binding array that owns its objects.
 * InstantiatePattern reads that array, so it belongs after a successful MatchPattern and before
 * the next one, which clears the bindings.
 */
#include "math/match.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "math/declarations.h"
#include "math/equiv.h"
#include "math/numbers.h"
#include "math/store.h"
#include "math/types.h"
#include "math/value_class.h"

namespace qv {

// Slots 0 to 25 belong to the letters a to z, and two further slots hold the rests before and
// after the matched terms. A null slot is unbound; a filled one owns its own copy.
std::array<MathObj, MATCH_SLOTS> _matchBindings{};
// The operator that joins the rest before (index 0) and the rest after (index 1) to the
// instantiated replacement.
std::array<char, 2> _restOp{};
// True only while the slots are known to be empty, which lets MatchPattern skip the clearing. Code
// that fills a slot must set it to false, or the next match would start with stale bindings.
bool _bindingsClear = true;
// When set, MatchTerms and MatchTermList copy the bindings before an attempt and put them back if
// it fails. When clear, a failed attempt can leave letters bound.
bool _matchRestoresBindings = false;

namespace {

// "None" in the per-term arrays, and the index of the rest before among pattern terms.
constexpr uint8_t NO_TERM = 17;
constexpr size_t REST_INDEX = 16;
// One more than NO_TERM, so that index 17 is still inside the arrays of this size; FirstPairing
// writes to it.
constexpr size_t STATE_SLOTS = 18;

// Only the first character counts: a gives 0, c gives 2, z gives 25. Empty text or any other first
// character gives -1, which callers must test before indexing the bindings.
int32_t LetterSlot(MathObj letter) {
    const std::string text = ObjText(letter);
    if (text.empty() || text[0] < 'a' || text[0] > 'z') {
        return -1;
    }
    return text[0] - 'a';
}

bool IsLetter(MathObj obj) {
    return obj != nullptr && ObjType(obj) == OBJ_PATTERN;
}

// The comparison state, kept across a search that may run full comparisons.
struct EquivState {
    bool matching = _equivMatching;
    bool lenient = _equivLenient;
    bool trial = _equivTrial;
    int32_t depth = _equivDepth;
    void restore() const {
        _equivMatching = matching;
        _equivLenient = lenient;
        _equivTrial = trial;
        _equivDepth = depth;
    }
};

// Terms of a sum can be swapped without a test. For other operators ObjsCommute decides, and the
// comparison flags and depth are put back afterwards so that the surrounding search goes on as
// before.
bool Commute(char op, MathObj a, MathObj b) {
    if (op == OBJ_SUM) {
        return true;
    }
    const EquivState saved;
    const bool result = ObjsCommute(a, b);
    saved.restore();
    return result;
}

// The working record of one order-free match.
struct TermMatchState {
    MathObj expr = nullptr;
    MathObj pattern = nullptr;
    int32_t exprCount = 0;
    int32_t patCount = 0;
    bool gather = false;
    // One collecting object per pattern letter that several expression terms match; null for the
    // other pattern terms.
    std::array<OwnedObj, STATE_SLOTS> groups;
    // For a pattern term, the index of the expression term paired with it: first the lowest
    // candidate, later the one actually assigned.
    std::array<uint8_t, STATE_SLOTS> choice{};
    // Set when more than one expression term matches this pattern term.
    std::array<uint8_t, STATE_SLOTS> multiPat{};
    std::array<uint8_t, STATE_SLOTS> patDone{};
    // The reverse of choice: for an expression term, the index of its pattern term, or NO_TERM.
    std::array<uint8_t, STATE_SLOTS - 1> owner{};
    // Set when this expression term matches more than one pattern term.
    std::array<uint8_t, STATE_SLOTS - 1> multiExpr{};
    std::array<uint8_t, STATE_SLOTS - 1> exprDone{};
    // For a pattern term, the set of expression terms it matches, with bit i for term i. Terms 0
    // and 2 give the mask 5. Sixteen bits cover the indexes 0 to 15, so MAX_MATCH_TERMS cannot
    // grow past 16 without a wider type.
    std::array<uint16_t, MAX_MATCH_TERMS> masks{};

    // Runs twice per match, first for the pattern and then for the rearranged terms R, so
    // everything left from the first round has to be emptied here.
    void reset(MathObj e, MathObj p) {
        expr = e;
        pattern = p;
        exprCount = SubObjCount(e);
        patCount = SubObjCount(p);
        for (OwnedObj& g : groups) {
            g.reset();
        }
        choice.fill(NO_TERM);
        choice[REST_INDEX] = REST_INDEX;
        owner.fill(NO_TERM);
        multiPat.fill(0);
        patDone.fill(0);
        multiExpr.fill(0);
        exprDone.fill(0);
        masks.fill(0);
    }
    [[nodiscard]] MathObj e(int32_t i) const { return GetSubObj(expr, i); }
    [[nodiscard]] MathObj p(int32_t j) const { return GetSubObj(pattern, j); }
};

// Step A: which expression terms match which pattern terms, testing letters only.
bool BuildMatchSets(TermMatchState& st, int32_t depth) {
    const bool savedTrial = _equivTrial;
    // In trial mode BindPatternVar only asks whether a free letter would accept a term. Without
    // it, the first candidate tested would bind the letter and spoil the tests that follow.
    _equivTrial = true;
    for (int32_t i = 0; i < st.exprCount; ++i) {
        bool matched = false;
        for (int32_t j = 0; j < st.patCount; ++j) {
            if (!EquivCore(st.e(i), st.p(j))) {
                continue;
            }
            const auto bit = static_cast<uint16_t>(1U << i);
            if (matched) {
                st.multiExpr[i] = 1;
            }
            if (st.masks[j] != 0) {
                st.multiPat[j] = 1;
            }
            st.masks[j] |= bit;
            if (st.choice[j] == NO_TERM) {
                st.choice[j] = static_cast<uint8_t>(i);
            }
            if (st.owner[i] == NO_TERM) {
                st.owner[i] = static_cast<uint8_t>(j);
            }
            matched = true;
        }
        // Below the top level there is no rest to take an unmatched expression term, so one such
        // term already rules out the match.
        if (!matched && depth > 0) {
            _equivTrial = savedTrial;
            return false;
        }
    }
    _equivTrial = savedTrial;
    // A pattern term without any candidate can never be paired, whatever the depth.
    for (int32_t j = 0; j < st.patCount; ++j) {
        if (st.masks[j] == 0) {
            return false;
        }
    }
    return true;
}

// Pairs expression term i with pattern term j. Outside trial mode the comparison also binds the
// letters in the pattern term, so the order of assignments decides which values later terms must
// agree with. An expression term that is already taken makes it fail.
bool AssignTerm(TermMatchState& st, int32_t i, int32_t j) {
    // A gathering letter is not compared yet; the terms are collected first and FirstPairing binds
    // the letter to the whole group.
    if (st.gather && st.groups[j] != nullptr) {
        InsertSubObj(st.groups[j].get(), 0, DupObj(st.e(i)));
    } else if (!EquivCore(st.e(i), st.p(j))) {
        return false;
    }
    if (st.exprDone[i] != 0) {
        return false;
    }
    st.exprDone[i] = 1;
    st.patDone[j] = 1;
    st.choice[j] = static_cast<uint8_t>(i);
    st.owner[i] = static_cast<uint8_t>(j);
    return true;
}

bool InMask(const TermMatchState& st, int32_t j, int32_t i) {
    return (st.masks[j] & (1U << i)) != 0;
}

// Passes 1 and 2 must succeed; pass 3 pairs what it can.
bool PairRemaining(TermMatchState& st) {
    // Pass 1 settles the terms with just one possible partner. It runs backwards because
    // AssignTerm inserts at the front of a group: terms 2, 1, 0 inserted in turn end up as 0, 1,
    // 2, the order they have in the expression.
    for (int32_t i = st.exprCount - 1; i >= 0; --i) {
        if (st.multiExpr[i] == 0 && st.exprDone[i] == 0 && st.owner[i] < st.patCount &&
            !AssignTerm(st, i, st.owner[i])) {
            return false;
        }
    }
    // Pass 2 gives each pattern term still open the lowest free expression term in its mask;
    // finding none fails the match.
    for (int32_t j = 0; j < st.patCount; ++j) {
        if (st.patDone[j] != 0) {
            continue;
        }
        int32_t found = -1;
        for (int32_t i = 0; i < st.exprCount && found < 0; ++i) {
            if (st.exprDone[i] == 0 && InMask(st, j, i)) {
                found = i;
            }
        }
        if (found < 0 || !AssignTerm(st, found, j)) {
            return false;
        }
    }
    // Pass 3 hands leftover terms to the first open pattern term or letter that matches them. It
    // stops at the first term it cannot place, and whatever stays unassigned falls to the rests.
    for (int32_t i = 0; i < st.exprCount; ++i) {
        if (st.exprDone[i] != 0 || st.owner[i] == NO_TERM) {
            continue;
        }
        int32_t target = -1;
        for (int32_t j = 0; j < st.patCount && target < 0; ++j) {
            if (InMask(st, j, i) && (st.patDone[j] == 0 || IsLetter(st.p(j)))) {
                target = j;
            }
        }
        if (target < 0 || !AssignTerm(st, i, target)) {
            break;
        }
    }
    return true;
}

// Step B: pairs the terms, gathering what several terms of a letter stand for, and lays the
// expression's terms out in the pattern's order as R.
OwnedObj FirstPairing(TermMatchState& st) {
    OwnedObj r(NewNaryObj(ObjType(st.pattern), st.patCount));
    st.gather = true;
    for (int32_t j = 0; j < st.patCount; ++j) {
        // Three cases: a letter with several candidates starts an empty group, another term with
        // several candidates stands in R as a copy of the pattern term for now, and a term with a
        // single candidate is assigned at once. Assigning those first binds their letters before
        // the ambiguous terms are decided.
        if (st.multiPat[j] != 0 && IsLetter(st.p(j))) {
            st.groups[j].reset(NewNaryObj(ObjType(st.expr), 0));
        } else if (st.multiPat[j] != 0) {
            SetSubObj(r.get(), j, DupObj(st.p(j)));
        } else {
            const int32_t i = st.choice[j];
            if (!AssignTerm(st, i, j)) {
                return nullptr;
            }
            SetSubObj(r.get(), j, DupObj(st.e(i)));
        }
    }
    if (!PairRemaining(st)) {
        return nullptr;
    }
    for (int32_t j = 0; j < st.patCount; ++j) {
        if (st.groups[j] == nullptr) {
            continue;
        }
        const int32_t gathered = SubObjCount(st.groups[j].get());
        OwnedObj group(UnwrapTrivial(st.groups[j].release()));
        // The letter should stand for the whole group, as one sum or product, or for the bare term
        // when only one was gathered.
        if (BindPatternVar(group.get(), st.p(j))) {
            st.groups[j] = std::move(group);
            continue;
        }
        // A group can be refused although its terms were accepted singly: n takes the integers 2
        // and 3, but their sum object is not an integer, so n keeps 2. With fewer than two terms
        // there is nothing smaller to try.
        if (gathered < 2) {
            return nullptr;
        }
        // The letter keeps the first gathered term it accepts; the others go to the rests.
        int32_t kept = -1;
        for (int32_t k = 0; k < SubObjCount(group.get()) && kept < 0; ++k) {
            if (EquivCore(GetSubObj(group.get(), k), st.p(j))) {
                kept = k;
            }
        }
        if (kept < 0) {
            return nullptr;
        }
        st.groups[j].reset(DetachSubObj(group.get(), kept));
        const uint8_t given = st.choice[j];
        if (given < NO_TERM) {
            st.owner[given] = NO_TERM;
        }
        st.choice[NO_TERM] = given;
        st.patDone[NO_TERM] = 1;
    }
    // Splicing a group into R shifts the slots behind it. If the group of pattern term 0 has three
    // terms, they fill slots 0 to 2, offset becomes 2, and pattern term 1 is found at slot 3.
    int32_t offset = 0;
    for (int32_t j = 0; j < st.patCount; ++j) {
        if (st.groups[j] == nullptr) {
            continue;
        }
        OwnedObj group = std::move(st.groups[j]);
        const int32_t slot = offset + j;
        // A group with R's own operator is spliced in term by term to keep R flat, so that the
        // second round can pair its terms with single expression terms.
        if (SubObjCount(group.get()) > 0 && ObjType(group.get()) == ObjType(r.get())) {
            const int32_t n = SubObjCount(group.get());
            DeleteSubObjs(r.get(), slot, slot + 1);
            for (int32_t k = 0; k < n; ++k) {
                InsertSubObj(r.get(), slot + k, DetachSubObj(group.get(), k));
            }
            offset += n - 1;
        } else {
            SetSubObj(r.get(), slot, group.release());
        }
    }
    return r;
}

// Step D: an order of the expression's terms (as indexes) in which the terms paired with
// the arranged pattern's terms stand together in that order, moving only terms that
// commute; empty when there is none.
std::vector<int32_t> ArrangeTerms(const TermMatchState& st) {
    std::vector<int32_t> order(static_cast<size_t>(st.exprCount));
    for (int32_t i = 0; i < st.exprCount; ++i) {
        order[static_cast<size_t>(i)] = i;
    }
    const char op = ObjType(st.expr);
    auto position = [&order](int32_t term) {
        for (size_t k = 0; k < order.size(); ++k) {
            if (order[k] == term) {
                return static_cast<int32_t>(k);
            }
        }
        return -1;
    };
    auto commutesWithRange = [&](int32_t term, int32_t from, int32_t to) {
        for (int32_t k = from; k <= to; ++k) {
            if (!Commute(op, st.e(term), st.e(order[static_cast<size_t>(k)]))) {
                return false;
            }
        }
        return true;
    };
    auto move = [&order](int32_t from, int32_t count, int32_t to) {
        // The target index counts positions after the block has been taken out, which the callers
        // below allow for.
        std::vector<int32_t> block(order.begin() + from, order.begin() + from + count);
        order.erase(order.begin() + from, order.begin() + from + count);
        order.insert(order.begin() + to, block.begin(), block.end());
    };
    // Before each round the terms paired with positions 0 to pos - 1 stand side by side from start
    // to prev. The round brings the next term directly behind them, by moving either that term or
    // the whole block.
    for (int32_t pos = 1; pos < st.patCount; ++pos) {
        const int32_t start = position(st.choice[0]);
        const int32_t prev = position(st.choice[pos - 1]);
        const int32_t cur = position(st.choice[pos]);
        if (start < 0 || prev < 0 || cur < 0 || cur == prev) {
            return {};
        }
        if (cur == prev + 1) {
            continue;
        }
        const int32_t term = order[static_cast<size_t>(cur)];
        // The term lies to the right with others in between. It moves left if it commutes with
        // those in between; otherwise the block moves right up to it.
        if (cur > prev + 1) {
            if (commutesWithRange(term, prev + 1, cur - 1)) {
                move(cur, 1, prev + 1);
                continue;
            }
            bool blockCommutes = true;
            for (int32_t b = start; b <= prev && blockCommutes; ++b) {
                blockCommutes = commutesWithRange(order[static_cast<size_t>(b)], prev + 1, cur - 1);
            }
            if (!blockCommutes) {
                return {};
            }
            // With start 0, prev 1 and cur 4, the block of two is taken out, the term slides to
            // index 2, and inserting the block at 2 puts it at 2 and 3 with the term at 4.
            move(start, prev - start + 1, cur - (prev - start + 1));
            continue;
        }
        // The term lies to the left of prev. Taking it out shifts prev down by one, so inserting
        // at the old prev places it right behind the block.
        if (commutesWithRange(term, cur + 1, prev)) {
            move(cur, 1, prev);
            continue;
        }
        // Otherwise the block moves left to cur, passing the term itself as well as those in
        // between, which is why the range tested starts at cur.
        bool blockCommutes = true;
        for (int32_t b = start; b <= prev && blockCommutes; ++b) {
            blockCommutes = commutesWithRange(order[static_cast<size_t>(b)], cur, start - 1);
        }
        if (!blockCommutes || cur > start) {
            return {};
        }
        move(start, prev - start + 1, cur);
    }
    return order;
}

// A rest as one object: its terms' copies, unwrapped (an empty rest is the neutral element).
MathObj MakeRest(const TermMatchState& st, const std::vector<int32_t>& order, size_t from,
                 size_t to) {
    OwnedObj rest(NewNaryObj(ObjType(st.expr), static_cast<int32_t>(to - from)));
    for (size_t k = from; k < to; ++k) {
        SetSubObj(rest.get(), static_cast<int32_t>(k - from), DupObj(st.e(order[k])));
    }
    return UnwrapTrivial(rest.release());
}

// An empty slot takes a copy; a filled one demands an equal rest. That comparison runs with
// matching off, because both sides are pieces of the expression and hold nothing to bind.
bool BindRest(int32_t slot, MathObj rest) {
    MathObj& bound = _matchBindings[static_cast<size_t>(slot)];
    if (bound == nullptr) {
        bound = DupObj(rest);
        _bindingsClear = false;
        return true;
    }
    const bool saved = _equivMatching;
    _equivMatching = false;
    const bool equal = EquivCore(rest, bound);
    _equivMatching = saved;
    return equal;
}

// An empty rest has become 0 in a sum or 1 in a product, so this also recognizes that nothing was
// left over.
bool IsNeutral(char op, MathObj rest) {
    return op == OBJ_SUM ? IsZeroObj(rest) : IsOneObj(rest);
}

// The bindings as they were, for the save-and-restore switch.
using BindingCopies = std::array<OwnedObj, MATCH_SLOTS>;

BindingCopies CopyBindings() {
    BindingCopies copies;
    for (size_t k = 0; k < MATCH_SLOTS; ++k) {
        if (_matchBindings[k] != nullptr) {
            copies[k].reset(DupObj(_matchBindings[k]));
        }
    }
    return copies;
}

// Moves the copies into the slots and leaves the copies empty, so a saved set can be put back only
// once. _bindingsClear may stay false, which costs no more than a needless clearing later.
void PutBindingsBack(BindingCopies& copies) {
    for (size_t k = 0; k < MATCH_SLOTS; ++k) {
        DisposeObj(_matchBindings[k]);
        _matchBindings[k] = copies[k].release();
    }
}

// Pairs the terms twice: the first round binds letters and builds R, the second finds which
// expression term each term of R came from. It commits to the first pairing it finds and does not
// go back to try another.
bool MatchTermsGreedy(MathObj expr, MathObj pattern) {
    const int32_t depth = _equivDepth;
    const char op = ObjType(expr);
    TermMatchState st;
    st.reset(expr, pattern);
    if (!BuildMatchSets(st, depth)) {
        return false;
    }
    const OwnedObj r = FirstPairing(st);
    if (r == nullptr) {
        return false;
    }
    // R has the pattern's order but may have more terms once groups are spliced in, so the indexes
    // of the first round no longer fit and the match sets are built afresh.
    st.reset(expr, r.get());
    st.gather = false;
    if (!BuildMatchSets(st, depth)) {
        return false;
    }
    for (int32_t j = 0; j < st.patCount; ++j) {
        if (st.multiPat[j] == 0 && !AssignTerm(st, st.choice[j], j)) {
            return false;
        }
    }
    if (!PairRemaining(st)) {
        return false;
    }
    for (int32_t j = 0; j < st.patCount; ++j) {
        if (st.patDone[j] == 0) {
            return false;
        }
    }
    const std::vector<int32_t> order = ArrangeTerms(st);
    if (order.empty()) {
        return false;
    }
    // The paired terms now stand together, beginning with the partner of R's first term. With five
    // terms, start 1 and two paired, term 0 of the order is the rest before and terms 3 and 4 are
    // the rest after.
    size_t start = 0;
    while (start < order.size() && order[start] != st.choice[0]) {
        ++start;
    }
    const OwnedObj before(MakeRest(st, order, 0, start));
    const OwnedObj after(MakeRest(
        st, order, std::min(order.size(), start + static_cast<size_t>(st.patCount)), order.size()));
    // Rests are kept only at the top level; inside a larger expression the terms must be used up
    // completely.
    if (depth > 0) {
        return IsNeutral(op, before.get()) && IsNeutral(op, after.get());
    }
    if (!BindRest(MATCH_REST_BEFORE, before.get()) || !BindRest(MATCH_REST_AFTER, after.get())) {
        return false;
    }
    _restOp = {op, op};
    return true;
}

// Takes ownership of obj and returns the object to use instead. A bound letter is replaced by a
// copy that is not searched again, so nothing inside a bound value is substituted. An unbound
// letter stays as it is.
MathObj FillLetters(MathObj obj) {
    if (obj == nullptr) {
        return nullptr;
    }
    if (IsLetter(obj)) {
        const int32_t slot = LetterSlot(obj);
        if (slot >= 0 && _matchBindings[static_cast<size_t>(slot)] != nullptr) {
            DisposeObj(obj);
            return DupObj(_matchBindings[static_cast<size_t>(slot)]);
        }
        return obj;
    }
    for (int32_t i = FirstSubObjIndex(obj); i < SubObjCount(obj); ++i) {
        if (GetSubObj(obj, i) != nullptr) {
            SetSubObj(obj, i, FillLetters(DetachSubObj(obj, i)));
        }
    }
    return obj;
}

bool IsSumOrProduct(MathObj obj) {
    return ObjType(obj) == OBJ_SUM || ObjType(obj) == OBJ_PRODUCT;
}

} // namespace

void ClearMatchBindings() {
    for (MathObj& slot : _matchBindings) {
        DisposeObj(slot);
        slot = nullptr;
    }
    _restOp = {0, 0};
    _bindingsClear = true;
}

// The letter's place in the alphabet limits what it may stand for: a to h a constant, i to n an
// integer object, o to r anything, s to z a constant or a variable. A null expression is refused.
bool LetterAccepts(MathObj expr, MathObj letter) {
    const int32_t slot = LetterSlot(letter);
    if (slot < 0 || expr == nullptr) {
        return false;
    }
    const char c = static_cast<char>('a' + slot);
    if (c <= 'h') {
        return IsConstantWrt(expr, nullptr);
    }
    if (c <= 'n') {
        return ObjType(expr) == OBJ_INT;
    }
    if (c <= 'r') {
        return true;
    }
    return IsConstantWrt(expr, nullptr) || GetClass(expr) == CLASS_VARIABLE;
}

bool BindPatternVar(MathObj expr, MathObj letter) {
    const int32_t slot = LetterSlot(letter);
    if (slot < 0) {
        return false;
    }
    MathObj bound = _matchBindings[static_cast<size_t>(slot)];
    // This test comes before the trial test, so even a trial holds a bound letter to its value.
    if (bound != nullptr) {
        // A letter that occurs twice must meet equal subexpressions.
        _equivMatching = false;
        const bool equal = EquivCore(expr, bound);
        _equivMatching = true;
        return equal;
    }
    if (_equivTrial) {
        return LetterAccepts(expr, letter);
    }
    if (!LetterAccepts(expr, letter)) {
        return false;
    }
    _matchBindings[static_cast<size_t>(slot)] = DupObj(expr);
    _bindingsClear = false;
    return true;
}

// Lists longer than MAX_MATCH_TERMS are refused before anything is indexed, since the work arrays
// and masks have a fixed size.
bool MatchTerms(MathObj expr, MathObj pattern) {
    if (SubObjCount(expr) > MAX_MATCH_TERMS || SubObjCount(pattern) > MAX_MATCH_TERMS) {
        return false;
    }
    if (!_matchRestoresBindings) {
        return MatchTermsGreedy(expr, pattern);
    }
    BindingCopies saved = CopyBindings();
    const std::array<char, 2> savedOps = _restOp;
    if (MatchTermsGreedy(expr, pattern)) {
        return true;
    }
    PutBindingsBack(saved);
    _restOp = savedOps;
    return false;
}

bool MatchTermList(MathObj expr, MathObj pattern) {
    const int32_t n = SubObjCount(expr);
    const int32_t m = SubObjCount(pattern);
    if (n < m) {
        return false;
    }
    // With equal counts the terms are first compared in the order they are written. If that fails,
    // the letters it bound are undone when restoring is on, and the order-free match gets its
    // turn.
    if (n == m) {
        BindingCopies saved;
        if (_matchRestoresBindings) {
            saved = CopyBindings();
        }
        bool equal = true;
        for (int32_t i = 0; i < n && equal; ++i) {
            equal = EquivCore(GetSubObj(expr, i), GetSubObj(pattern, i));
        }
        if (equal) {
            return true;
        }
        if (_matchRestoresBindings) {
            PutBindingsBack(saved);
        }
    }
    return MatchTerms(expr, pattern);
}

bool MatchPattern(MathObj expr, MathObj pattern) {
    if (!_bindingsClear) {
        ClearMatchBindings();
    }
    // The same object matches without binding a letter or a rest, so InstantiatePattern then
    // returns the replacement with its letters unfilled.
    if (SameObj(expr, pattern)) {
        return true;
    }
    _equivTrial = false;
    _equivMatching = true;
    _equivLenient = false;
    // The search starts one level above the top; MatchTermsGreedy allows rests only while the
    // depth is not above 0.
    _equivDepth = -1;
    const bool matched = EquivCore(expr, pattern);
    _equivMatching = false;
    return matched;
}

// Takes ownership of the replacement. With y as the rest before a sum, the replacement z + w
// becomes y + z + w by insertion, while a product z * w is wrapped as y + z * w. Neutral rests are
// bound too, so a 0 or 1 can appear in the result; nothing here removes it.
MathObj InstantiatePattern(MathObj replacement) {
    MathObj result = FillLetters(replacement);
    if (result == nullptr) {
        return nullptr;
    }
    const MathObj before = _matchBindings[MATCH_REST_BEFORE];
    if (before != nullptr) {
        if (ObjType(result) == _restOp[0] && IsSumOrProduct(result)) {
            InsertSubObj(result, 0, DupObj(before));
        } else {
            // Holds the result while the rest is copied, so that it is freed if the copying
            // throws.
            OwnedObj owned(result);
            MathObj rest = DupObj(before);
            result = NewBinaryObj(_restOp[0], rest, owned.release());
        }
    }
    const MathObj after = _matchBindings[MATCH_REST_AFTER];
    if (after != nullptr) {
        if (ObjType(result) == _restOp[1] && IsSumOrProduct(result)) {
            InsertSubObj(result, SubObjCount(result), DupObj(after));
        } else {
            OwnedObj owned(result);
            MathObj rest = DupObj(after);
            result = NewBinaryObj(_restOp[1], owned.release(), rest);
        }
    }
    return result;
}

} // namespace qv
