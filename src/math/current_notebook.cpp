#include "math/current_notebook.h"

namespace qv {

MathObj _curTheoryRoot = nullptr;

} // namespace qv
