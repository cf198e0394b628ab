#include "notebook/selection.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <new>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/assert_log.h"
#include "base/error_stack.h"
#include "math/decl_index.h"
#include "math/declarations.h"
#include "math/matrix_block.h"
#include "math/numbers.h"
#include "math/store.h"
#include "math/symbols.h"
#include "math/types.h"
#include "math/value_class.h"
#include "notebook/comment_editing.h"
#include "notebook/notebook.h"
#include "notebook/outline.h"
#include "notebook/selection_facts_count.h"
#include "notebook/view_caches.h"

namespace qv {
namespace {

// --- Facts about selected entries ---------------------------------------------------------

// What a live entry's object was found to be: inside `row`, `depth` links below it, while
// the row's stamp was `stamp`. The chain up to the row stays as it was as long as nothing
// in the row is detached, which bumps the stamp.
struct EntryFacts {
    MathObj row = nullptr;
    uint64_t stamp = 0;
    int32_t depth = 0;
};

// Dropped fact nodes kept for reuse: as many as a typed key drops and learns again.
constexpr size_t SPARE_FACT_NODES = 8;
// A cleared table keeps its buckets while they are at most this many per entry it held (plus
// a few): it is about to be filled to the same size again.
constexpr size_t SPARE_BUCKETS_PER_ENTRY = 4;
constexpr size_t SPARE_BUCKETS = 64;

// Rows found live while the outline's stamp was the one kept; only rows whose every
// ancestor is a theory are kept, so a change above them is a detach of a row or theory.
struct SelectionFacts {
    using EntryTable = std::unordered_map<MathObj, EntryFacts>;

    bool on = false;
    MathObj root = nullptr;
    uint64_t outlineStamp = 0;
    std::unordered_map<MathObj, uint64_t> rowStamps;
    std::unordered_map<MathObj, uint64_t> liveRows;
    EntryTable entries;
    // The nodes of the last few dropped entries, taken again by the next ones learnt: every
    // key the reader types drops the facts of the objects it replaced and learns those of
    // the new ones, and a node allocated and freed per fact cost more than the fact spares.
    std::array<EntryTable::node_type, SPARE_FACT_NODES> spares;
    size_t spareCount = 0;
    uint64_t nodesMade = 0;

    // Clearing a table clears every bucket it ever grew, empty or not: a file's read leaves
    // thousands, and each key cleared them twice. An empty table is left as it is, and one
    // whose buckets far outnumber what it held gives them back.
    template <class Table>
    static void clearTable(Table& table) {
        if (table.empty()) {
            return;
        }
        if (table.bucket_count() > SPARE_BUCKETS_PER_ENTRY * table.size() + SPARE_BUCKETS) {
            Table().swap(table);
            return;
        }
        table.clear();
    }

    void clear() {
        clearTable(rowStamps);
        clearTable(liveRows);
        clearTable(entries);
    }

    // Keeps `learnt` as obj's facts; null when there is no memory for them.
    EntryFacts* keep(MathObj obj, const EntryFacts& learnt) noexcept {
        const auto found = entries.find(obj);
        if (found != entries.end()) {
            found->second = learnt;
            return &found->second;
        }
        try {
            if (spareCount == 0) {
                EntryFacts* made = &(entries[obj] = learnt);
                ++nodesMade;
                return made;
            }
            EntryTable::node_type& spare = spares[spareCount - 1];
            spare.key() = obj;
            spare.mapped() = learnt;
            EntryFacts* kept = &entries.insert(std::move(spare)).position->second;
            --spareCount;
            return kept;
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
    }

    // Drops the entry at `at`, its node kept for a fact learnt later while there is room.
    EntryTable::iterator drop(EntryTable::iterator at) noexcept {
        const auto next = std::next(at);
        if (spareCount < spares.size()) {
            spares[spareCount++] = entries.extract(at);
        } else {
            entries.erase(at);
        }
        return next;
    }
};

SelectionFacts facts;

// Up to this many kept facts are sifted in place between the keys of a long scope; more (a
// key on many entries) are copied into a new table, which costs the selection, not its square.
constexpr size_t FEW_KEPT_FACTS = 8;

// Whether facts are being kept; facts about another theory root are dropped.
bool KeepingFacts() {
    if (!facts.on) {
        return false;
    }
    if (facts.root != CurrentTheoryRoot()) {
        facts.clear();
        facts.root = CurrentTheoryRoot();
    }
    return true;
}

uint64_t RowStamp(MathObj row) {
    const auto found = facts.rowStamps.find(row);
    return found != facts.rowStamps.end() ? found->second : 0;
}

void NoteDetach(MathObj parent, MathObj child) {
    if (IsRowObj(child) || IsTheoryObj(child) || IsTheoryObj(parent)) {
        ++facts.outlineStamp;
    }
    // The child's kept facts, when it has some, name the row without a walk up.
    const auto known = facts.entries.find(child);
    const bool current =
        known != facts.entries.end() && known->second.stamp == RowStamp(known->second.row);
    MathObj row = current && known->second.depth > 0 ? known->second.row : RowOf(parent);
    if (row == nullptr) {
        ++facts.outlineStamp;
        return;
    }
    try {
        ++facts.rowStamps[row];
    } catch (const std::bad_alloc&) {
        // Without the stamp no kept fact can be trusted.
        facts.liveRows.clear();
        facts.entries.clear();
    }
}

bool UnderTheoriesOnly(MathObj row) {
    for (MathObj o = ParentOf(row); o != nullptr; o = ParentOf(o)) {
        if (!IsTheoryObj(o)) {
            return false;
        }
    }
    return true;
}

bool IsLiveRow(MathObj row) {
    const auto found = facts.liveRows.find(row);
    if (found != facts.liveRows.end() && found->second == facts.outlineStamp) {
        return true;
    }
    if (!LiesInTree(CurrentTheoryRoot(), row)) {
        return false;
    }
    if (UnderTheoriesOnly(row)) {
        try {
            facts.liveRows[row] = facts.outlineStamp;
        } catch (const std::bad_alloc&) {
            // Only a check kept the less.
        }
    }
    return true;
}

// The kept or newly learnt facts of a live object; null for a dead one or one outside any
// row (a theory, checked by walking up, which costs only the outline's depth).
const EntryFacts* FactsOf(MathObj obj) {
    if (!KeepingFacts()) {
        return nullptr;
    }
    const auto found = facts.entries.find(obj);
    if (found != facts.entries.end()) {
        const EntryFacts& kept = found->second;
        if (kept.stamp == RowStamp(kept.row) && IsLiveRow(kept.row)) {
            return &kept;
        }
        (void)facts.drop(found);
    }
    if (!LiesInTree(CurrentTheoryRoot(), obj)) {
        return nullptr;
    }
    EntryFacts learnt;
    for (MathObj o = obj; o != nullptr; o = ParentOf(o), ++learnt.depth) {
        if (IsRowObj(o)) {
            learnt.row = o;
            break;
        }
    }
    if (learnt.row == nullptr) {
        return nullptr;
    }
    learnt.stamp = RowStamp(learnt.row);
    return facts.keep(obj, learnt);
}

// A list of objects kept in place up to the usual depth of a tree and on the heap beyond it:
// a probe is made for every key the reader types, and an allocation each cost more than the
// walk that fills it.
class ObjChain {
public:
    void push_back(MathObj obj) {
        if (spill.empty() && count < near.size()) {
            near[count++] = obj;
            return;
        }
        if (spill.empty()) {
            spill.assign(near.begin(), near.begin() + static_cast<std::ptrdiff_t>(count));
        }
        spill.push_back(obj);
        ++count;
    }
    [[nodiscard]] const MathObj* begin() const {
        return spill.empty() ? near.data() : spill.data();
    }
    [[nodiscard]] const MathObj* end() const { return begin() + count; }
    [[nodiscard]] size_t size() const { return count; }
    [[nodiscard]] MathObj back() const { return begin()[count - 1]; }
    MathObj operator[](size_t i) const { return begin()[i]; }

private:
    static constexpr size_t NEAR = 32;
    // Only the first `count` are read: left unset, a probe spares clearing them all.
    std::array<MathObj, NEAR> near;
    std::vector<MathObj> spill;
    size_t count = 0;
};

// Answers ObjOverlaps(obj, e) || ObjOverlaps(e, obj) for one object against many entries:
// obj's ancestors are gathered once, and an entry's kept facts stand for the walk up from
// it.
class OverlapProbe {
public:
    explicit OverlapProbe(MathObj obj)
        : obj(obj)
        , hasChildren(FirstSubObjIndex(obj) < SubObjCount(obj)) {
        for (MathObj o = obj; o != nullptr; o = ParentOf(o)) {
            if (row == nullptr && IsRowObj(o)) {
                row = o;
                depth = static_cast<int32_t>(chain.size());
            }
            chain.push_back(o);
        }
    }

    bool overlaps(MathObj e) const {
        const EntryFacts* known = FactsOf(e);
        if (holds(e, known) || groupHolds(e, obj, nullptr)) {
            return true;
        }
        // A leaf that is no row overlaps only itself, which holds it.
        if (!hasChildren && !IsRowObj(obj)) {
            return false;
        }
        return encloses(e, known) || groupHolds(obj, e, known);
    }

    // Keeps obj's facts, learnt by the walk up from it, when that walk reached the root.
    void remember() const {
        if (!KeepingFacts() || row == nullptr || chain.back() != CurrentTheoryRoot()) {
            return;
        }
        // Without memory the facts are learnt again by the next walk.
        (void)facts.keep(obj, EntryFacts{row, RowStamp(row), depth});
    }

private:
    // Encloses(e, obj): e lies on obj's chain. One at or below obj's row sits as far up the
    // chain as its own depth says; one above it is on the outline part of the chain.
    bool holds(MathObj e, const EntryFacts* known) const {
        if (known == nullptr) {
            return std::find(chain.begin(), chain.end(), e) != chain.end();
        }
        if (known->row == row && known->depth <= depth) {
            return chain[static_cast<size_t>(depth - known->depth)] == e;
        }
        const auto outline = chain.begin() + (row != nullptr ? depth + 1 : 0);
        return std::find(outline, chain.end(), e) != chain.end();
    }

    // Encloses(obj, e).
    bool encloses(MathObj e, const EntryFacts* known) const {
        if (e == obj) {
            return true;
        }
        if (!hasChildren) {
            return false;
        }
        if (known == nullptr) {
            return Encloses(obj, e);
        }
        // Every object between e and its row has that row as its own; any other encloser
        // of e lies above the row.
        if (row != known->row) {
            return Encloses(obj, known->row);
        }
        if (known->depth < depth) {
            return false;
        }
        MathObj o = e;
        for (int32_t i = known->depth - depth; i > 0; --i) {
            o = ParentOf(o);
        }
        return o == obj;
    }

    // The part of ObjOverlaps(a, b) past Encloses: a is a row whose outline group holds b's
    // row.
    bool groupHolds(MathObj a, MathObj b, const EntryFacts* knownB) const {
        MathObj theory = ParentOf(a);
        if (!IsRowObj(a) || theory == nullptr) {
            return false;
        }
        MathObj rowB = b == obj ? row : (knownB != nullptr ? knownB->row : RowOf(b));
        if (rowB == nullptr || ParentOf(rowB) != theory) {
            return false;
        }
        const int32_t i = IndexInParent(a);
        const int32_t j = IndexInParent(rowB);
        return j > i && j < RowGroupEnd(theory, i);
    }

    MathObj obj;
    MathObj row = nullptr;
    int32_t depth = 0;
    bool hasChildren;
    // obj and its ancestors, nearest first.
    ObjChain chain;
};

int32_t ListLength(const SelRec* list) {
    int32_t n = 0;
    while (list[n].obj != nullptr) {
        ++n;
    }
    return n;
}

void RemoveEntry(SelRec* list, int32_t at) {
    const int32_t n = ListLength(list);
    std::copy(list + at + 1, list + n + 1, list + at);
}

// Appends (obj, position) unless it overlaps an entry; with `toggle` an overlapping entry is
// removed instead.
void SelectWalk(MathObj obj, SelPos position, bool toggle, const OverlapProbe& probe) {
    SelRec* list = CurrentSelList();
    int32_t passed = 0;
    for (; list[passed].obj != nullptr; ++passed) {
        MathObj e = list[passed].obj;
        if (probe.overlaps(e)) {
            if (toggle) {
                Unselect(e);
            }
            return;
        }
        if (passed + 1 >= MAX_SELECTIONS) {
            xThrowError(TooManySelectionsError);
        }
    }
    list[passed].set(obj, position);
    list[passed + 1].set(nullptr, SEL_WHOLE);
    probe.remember();
}

void SelectWalk(MathObj obj, SelPos position, bool toggle) {
    SelectWalk(obj, position, toggle, OverlapProbe(obj));
}

} // namespace

void DocGetSelection(SelList& out) {
    ClearSelList(out.data());
    if (CurrentNotebook() == nullptr || CurrentSelList() == nullptr) {
        return;
    }
    const int32_t n = ListLength(CurrentSelList());
    std::copy(CurrentSelList(), CurrentSelList() + n + 1, out.begin());
}

bool SelectionEmpty() {
    SelList list;
    GetSelection(list);
    return list[0].obj == nullptr;
}

void DocSetSelection(const SelList& list) {
    if (CurrentNotebook() == nullptr || CurrentSelList() == nullptr) {
        return;
    }
    UnselectAll();
    const int32_t n = std::min(ListLength(list.data()), MAX_SELECTIONS);
    std::copy(list.begin(), list.begin() + n, CurrentSelList());
    CurrentSelList()[n].set(nullptr, SEL_WHOLE);
}

void DocSelectObj(MathObj obj, SelPos position) {
    if (CurrentNotebook() == nullptr || CurrentSelList() == nullptr) {
        QV_CHECK(false, "win");
        return;
    }
    if (obj == nullptr) {
        return;
    }
    seam<CommentEditing>().endCommentEdit();
    SelectWalk(obj, position, /*toggle=*/true);
}

void DocSelectAdd(MathObj obj, SelPos position) {
    if (CurrentNotebook() == nullptr || CurrentSelList() == nullptr) {
        QV_CHECK(false, "Select_Nowin");
        return;
    }
    if (obj == nullptr) {
        return;
    }
    seam<CommentEditing>().endCommentEdit();
    SelectWalk(obj, position, /*toggle=*/false);
}

SelectionFactsScope::SelectionFactsScope()
    : outer(!facts.on) {
    if (outer) {
        facts.clear();
        facts.root = CurrentTheoryRoot();
        facts.on = true;
        (void)SetDetachObserver(&NoteDetach);
        return;
    }
    // Inside a longer scope (a file's read) only the facts of what is selected now are of
    // use to the next command; the rest would pile up with every key.
    const int32_t selected = CurrentSelList() != nullptr ? ListLength(CurrentSelList()) : 0;
    if (facts.entries.size() <= FEW_KEPT_FACTS) {
        // The usual case of a key typed on one entry: the few facts are sifted in place,
        // without a new table per key.
        const auto isSelected = [selected](MathObj obj) {
            return std::any_of(CurrentSelList(), CurrentSelList() + selected,
                               [obj](const SelRec& e) { return e.obj == obj; });
        };
        for (auto at = facts.entries.begin(); at != facts.entries.end();) {
            at = isSelected(at->first) ? std::next(at) : facts.drop(at);
        }
        return;
    }
    std::unordered_map<MathObj, EntryFacts> kept;
    for (int32_t i = 0; i < selected; ++i) {
        const auto found = facts.entries.find(CurrentSelList()[i].obj);
        if (found != facts.entries.end()) {
            kept.insert(*found);
        }
    }
    facts.entries.swap(kept);
}

uint64_t SelectionFactNodesMade() noexcept {
    return facts.nodesMade;
}

int32_t LinksFromRoot(MathObj obj) {
    const EntryFacts* known = FactsOf(obj);
    MathObj from = known != nullptr ? known->row : obj;
    int32_t links = known != nullptr ? known->depth : 0;
    for (MathObj up = ParentOf(from); up != nullptr; up = ParentOf(up)) {
        ++links;
    }
    return links;
}

SelectionFactsScope::~SelectionFactsScope() {
    if (outer) {
        (void)SetDetachObserver(nullptr);
        facts.on = false;
        facts.clear();
    }
}

bool DocIsLiveObj(MathObj obj) {
    // Asked for every selected entry after each step of a key, so it must not cost the size
    // of the notebook: a file replaying keys on many entries would take minutes. Within a
    // key command the kept facts spare the walk up from a deep entry.
    if (FactsOf(obj) != nullptr) {
        return true;
    }
    return LiesInTree(CurrentTheoryRoot(), obj);
}

void DocTrimDeadSelection() {
    if (CurrentSelList() == nullptr) {
        return;
    }
    for (int32_t i = 0; CurrentSelList()[i].obj != nullptr; ++i) {
        if (!IsLiveObj(CurrentSelList()[i].obj)) {
            CurrentSelList()[i].set(nullptr, SEL_WHOLE);
            return;
        }
    }
}

void ReselectObj(MathObj obj, SelPos position) {
    if (CurrentNotebook() == nullptr || CurrentSelList() == nullptr || obj == nullptr) {
        return;
    }
    TrimDeadSelection();
    const OverlapProbe probe(obj);
    for (int32_t i = 0; CurrentSelList()[i].obj != nullptr;) {
        MathObj e = CurrentSelList()[i].obj;
        if (probe.overlaps(e)) {
            RemoveEntry(CurrentSelList(), i);
        } else {
            ++i;
        }
    }
    // As SelectAdd, with the probe made for this same tree.
    seam<CommentEditing>().endCommentEdit();
    SelectWalk(obj, position, /*toggle=*/false, probe);
}

void SelectRange(MathObj obj, int32_t start, int32_t end) {
    SelectObj(obj, (start << SEL_RANGE_SHIFT) | end);
}

void Unselect(MathObj obj) {
    if (CurrentNotebook() == nullptr || CurrentSelList() == nullptr) {
        QV_CHECK(false, "Unselect_nowin");
        return;
    }
    for (int32_t i = 0; CurrentSelList()[i].obj != nullptr; ++i) {
        if (obj == nullptr || Encloses(obj, CurrentSelList()[i].obj)) {
            RemoveEntry(CurrentSelList(), i);
            return;
        }
    }
}

void DocUnselectAll() {
    seam<CommentEditing>().endCommentEdit();
    if (CurrentNotebook() != nullptr) {
        seam<ViewCaches>().clearCaretSave();
        ClearSelList(CurrentSelList());
    }
}

int32_t DocSelectionCount() {
    return CurrentSelList() != nullptr ? ListLength(CurrentSelList()) : 0;
}

bool ObjOverlaps(MathObj a, MathObj b) {
    if (Encloses(a, b)) {
        return true;
    }
    MathObj theory = ParentOf(a);
    if (!IsRowObj(a) || theory == nullptr) {
        return false;
    }
    MathObj rowB = RowOf(b);
    if (rowB == nullptr || ParentOf(rowB) != theory) {
        return false;
    }
    const int32_t i = IndexInParent(a);
    const int32_t j = IndexInParent(rowB);
    return j > i && j < RowGroupEnd(theory, i);
}

} // namespace qv
