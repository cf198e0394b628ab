/*
 * Keeps one map, shared by every call, from a row to the holders whose contingency lists name it,
 * so that a change can be followed backwards without a search through the lists. The Note
 * functions add entries, ForgetDependents takes out a row that is being freed, and DependentsIn
 * reads the entries, removes the stale ones it meets and sorts the rest. The lists stay the
 * authority: an entry is only a hint until DependentsIn has checked it.
 */
#include "math/dependents.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

#include "math/conclusions.h"
#include "math/store.h"
#include "math/theory.h"
#include "math/types.h"

namespace qv {
namespace {

std::unordered_map<MathObj, std::vector<MathObj>>& Dependents() {
    static std::unordered_map<MathObj, std::vector<MathObj>> dependents;
    return dependents;
}

uint64_t _visits = 0;

bool ListNames(MathObj holder, MathObj row) {
    const ObjHandle* list = ContingListOf(holder);
    for (int32_t i = 0; i < ContingCount(list); ++i) {
        if (ContingItem(list, i) == row) {
            return true;
        }
    }
    return false;
}

// The slots from theory down to holder, outermost first; false when holder is not theory
// nor one of its rows or their rows.
bool PathFrom(MathObj theory, MathObj holder, std::vector<int32_t>& path) {
    // A holder equal to theory gives the empty path and true. Paths sort as {}, {2}, {2, 0}, {3}:
    // theory, its slot 2, the row nested there, then slot 3. After false, path may be partly
    // filled.
    path.clear();
    for (MathObj o = holder; o != theory; o = ParentOf(o)) {
        MathObj parent = ParentOf(o);
        if (parent == nullptr || !IsTheoryObj(parent) || IndexInParent(o) < FirstProp(parent)) {
            return false;
        }
        path.push_back(IndexInParent(o));
    }
    std::reverse(path.begin(), path.end());
    return true;
}

} // namespace

void NoteContingency(MathObj holder, MathObj row) {
    if (holder == nullptr || row == nullptr) {
        return;
    }
    std::vector<MathObj>& holders = Dependents()[row];
    // Noting the same pair twice leaves one entry, so DependentsIn returns a holder once.
    if (std::find(holders.begin(), holders.end(), holder) == holders.end()) {
        holders.push_back(holder);
    }
}

void NoteContingencies(MathObj holder) {
    const ObjHandle* list = holder != nullptr ? ContingListOf(holder) : nullptr;
    for (int32_t i = 0; i < ContingCount(list); ++i) {
        NoteContingency(holder, ContingItem(list, i));
    }
}

void ForgetDependents(MathObj row) noexcept {
    auto& dependents = Dependents();
    if (dependents.empty()) {
        return;
    }
    dependents.erase(row);
    // The row may itself be a holder; its own list tells which entries mention it, so the whole
    // map need not be scanned.
    const ObjHandle* list = HasContingList(row) ? ContingListOf(row) : nullptr;
    for (int32_t i = 0; i < ContingCount(list); ++i) {
        const auto at = dependents.find(ContingItem(list, i));
        if (at == dependents.end()) {
            continue;
        }
        std::vector<MathObj>& holders = at->second;
        holders.erase(std::remove(holders.begin(), holders.end(), row), holders.end());
        if (holders.empty()) {
            dependents.erase(at);
        }
    }
}

std::vector<MathObj> DependentsIn(MathObj theory, MathObj changed) {
    std::vector<MathObj> found;
    const auto at = Dependents().find(changed);
    if (theory == nullptr || at == Dependents().end()) {
        return found;
    }
    std::vector<MathObj>& holders = at->second;
    std::vector<std::pair<std::vector<int32_t>, MathObj>> placed;
    std::vector<int32_t> path;
    for (size_t i = 0; i < holders.size();) {
        MathObj holder = holders[i];
        // The handle is tested first because the other tests read the holder, which may have been
        // freed.
        if (!IsObjHandleInUse(holder) || !HasContingList(holder) || !ListNames(holder, changed)) {
            // The last entry fills the gap and i stays, so that entry is checked next. Order is
            // free here, as the result is sorted by path.
            holders[i] = holders.back();
            holders.pop_back();
            continue;
        }
        if (PathFrom(theory, holder, path)) {
            placed.emplace_back(path, holder);
        }
        ++i;
    }
    if (holders.empty()) {
        Dependents().erase(at);
    }
    // Lexical order of the slot paths is row order, each theory before its rows.
    std::sort(placed.begin(), placed.end());
    found.reserve(placed.size());
    for (const auto& [where, holder] : placed) {
        found.push_back(holder);
    }
    return found;
}

uint64_t CascadeHolderVisits() noexcept {
    return _visits;
}

void CountCascadeHolderVisit() noexcept {
    ++_visits;
}

} // namespace qv
