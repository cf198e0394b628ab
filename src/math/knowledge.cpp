#include "math/knowledge.h"

namespace qv {

MathObj _curTheory = nullptr;

void ClearCurrentTheory() noexcept {
    _curTheory = nullptr;
}

} // namespace qv
