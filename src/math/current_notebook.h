#pragma once

// The front notebook's state that most editing, display and engine code reads.

#include "math/forward.h"

namespace qv {

// The theory root of the front notebook, or null when no notebook is open.
extern MathObj _curTheoryRoot;
// The front notebook (null when none is open) and its selection list: the notebook points
// them at itself when it becomes current. The engine only tests the notebook for null, and
// reads and retargets the list's entries in place while it rebuilds.
extern Notebook* _curNotebook;
extern SelRec* _curSelList;

} // namespace qv
