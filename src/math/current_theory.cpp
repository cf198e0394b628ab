/*
 * Keeps two shared pointers, null at start; clearing resets both and frees nothing.
 */
#include "math/current_theory.h"

namespace qv {

MathObj _curTheory = nullptr;
ObjHandle* _curKnowledge = nullptr;

void ClearCurrentTheory() noexcept {
    _curTheory = nullptr;
    _curKnowledge = nullptr;
}

} // namespace qv
