#include "graph/graph_drop.h"

namespace qv {

bool GraphHitFromRoot(oPoint /*point*/, bool /*perform*/) {
    return false;
}

} // namespace qv
