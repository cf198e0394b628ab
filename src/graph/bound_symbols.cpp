/*
 * Keeps the graph for symbol lookup in one shared pointer that nested scopes save and restore, so
 * scopes must end in reverse order.
 */
#include "graph/bound_symbols.h"

#include "math/knowledge.h"
#include "math/symbols.h"

namespace qv {
namespace {

MathObj boundsGraph = nullptr;

} // namespace

BoundsOf::BoundsOf(MathObj graph)
    : previous_(boundsGraph) {
    boundsGraph = graph;
    SetTheoryImmature(graph);
}

BoundsOf::~BoundsOf() {
    boundsGraph = previous_;
    // Even inside an outer scope no theory stays current until BoundSymbol next sets it.
    ClearCurrentTheory();
}

MathObj BoundSymbol(int32_t code) {
    if (boundsGraph != nullptr && _curTheory != boundsGraph) {
        SetTheoryImmature(boundsGraph);
    }
    return SpecialSymbolObj(code);
}

} // namespace qv
