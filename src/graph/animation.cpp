#include "graph/animation.h"

namespace qv {

// TODO(graph): graphs cannot be animated yet, so no animation can be running.
void StopAnimation() {
}

} // namespace qv
