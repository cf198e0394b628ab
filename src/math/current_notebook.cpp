#include "math/current_notebook.h"

namespace qv {

MathObj _curTheoryRoot = nullptr;
Notebook* _curNotebook = nullptr;
SelRec* _curSelList = nullptr;

} // namespace qv
