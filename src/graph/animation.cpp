#include "graph/animation.h"

#include "graph/rotation.h"

namespace qv {

// TODO(graph): graphs cannot be animated yet, so only a spin can be running.
void StopAnimation() {
    StopSpin();
}

void ForgetGraphMotion(MathObj graph) {
    if (graph != nullptr && SpinningGraph() == graph) {
        StopSpin();
    }
}

} // namespace qv
