/*
 * Builds and frees the integral table. BuildIntTable asks the block builders for slots 1 to 1355,
 * passes each answer through FlattenRulePattern, hands the finished trees to the global array in a
 * last pass and then sets the built flag. FreeIntTable undoes this and drops the searched copy
 * too, after which the table can be built again.
 */
#include "inttable/int_table.h"

#include <vector>

#include "inttable/blocks.h"
#include "inttable/int_table_search.h"
#include "math/rule_rows.h"
#include "math/store.h"
#include "math/type_chars.h"
#include "math/types.h"

namespace qv {

std::array<MathObj, INT_TABLE_MARKER + 1> _intTable{};
bool _intTableBuilt = false;

namespace {

constexpr int32_t TABLE_BLOCK_SIZE = 100;

using BlockBuilder = MathObj (*)(int32_t);
constexpr std::array<BlockBuilder, 14> BLOCKS{
    IntTableBlock1,  IntTableBlock2,  IntTableBlock3,  IntTableBlock4,  IntTableBlock5,
    IntTableBlock6,  IntTableBlock7,  IntTableBlock8,  IntTableBlock9,  IntTableBlock10,
    IntTableBlock11, IntTableBlock12, IntTableBlock13, IntTableBlock14,
};

// Gathers pointers left to right; the factors stay owned by the tree they hang in.
void GatherFactors(MathObj obj, std::vector<MathObj>& factors) {
    if (ObjType(obj) != OBJ_PRODUCT) {
        factors.push_back(obj);
        return;
    }
    for (int32_t i = 0; i < SubObjCount(obj); ++i) {
        GatherFactors(GetSubObj(obj, i), factors);
    }
}

// A rule whose pattern is an integral over a chain gets the flat pattern; others stay.
MathObj FlattenRulePattern(MathObj made) {
    OwnedObj rule(made);
    if (made == nullptr || ObjType(made) != OBJ_RULE || SubObjCount(made) < 2) {
        return rule.release();
    }
    MathObj pattern = GetSubObj(made, 0);
    if (pattern == nullptr || ObjType(pattern) != OBJ_INTEGRAL || SubObjCount(pattern) < 1 ||
        GetSubObj(pattern, 0) == nullptr) {
        return rule.release();
    }
    // FlattenChain owns the chain and rule owns the rest, so a throw in between frees both.
    MathObj flat = FlattenChain(DetachFirstSubObj(pattern));
    SetSubObj(pattern, 0, flat);
    return rule.release();
}

} // namespace

MathObj FlattenChain(MathObj integrand) {
    OwnedObj owned(integrand);
    if (ObjType(integrand) != OBJ_PRODUCT) {
        return owned.release();
    }
    std::vector<MathObj> factors;
    GatherFactors(integrand, factors);
    OwnedObj flat(NewNaryObj(OBJ_PRODUCT, static_cast<int32_t>(factors.size())));
    for (size_t i = 0; i < factors.size(); ++i) {
        MathObj factor = factors[i];
        // The parent is looked up for each factor, as nested factors hang below different
        // products: in f·(g·h), f hangs below the outer one, g and h below the inner.
        MathObj detached = DetachSubObj(ParentOf(factor), IndexInParent(factor));
        SetSubObj(flat.get(), static_cast<int32_t>(i), detached);
    }
    return flat.release();
}

void BuildIntTable() {
    if (_intTableBuilt) {
        return;
    }
    std::vector<OwnedObj> slots(INT_TABLE_MARKER + 1);
    for (int32_t n = 1; n <= INT_TABLE_MARKER; ++n) {
        // Number 100 gives 99 / 100 = 0, the first block; 1355 gives 13, the fourteenth.
        const BlockBuilder build = BLOCKS[static_cast<size_t>((n - 1) / TABLE_BLOCK_SIZE)];
        slots[static_cast<size_t>(n)].reset(FlattenRulePattern(build(n)));
    }
    // This pass only hands over pointers, so a throw while building leaves the global array
    // untouched.
    for (int32_t n = 1; n <= INT_TABLE_MARKER; ++n) {
        _intTable[static_cast<size_t>(n)] = slots[static_cast<size_t>(n)].release();
    }
    _intTableBuilt = true;
}

void FreeIntTable() noexcept {
    FreeIntTableSubst();
    for (MathObj& slot : _intTable) {
        DisposeObj(slot);
        slot = nullptr;
    }
    _intTableBuilt = false;
}

} // namespace qv
