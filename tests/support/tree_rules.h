#pragma once

// The rules every notebook tree keeps, checked from its root: each child names its parent and
// its index, a slot is empty only in a theory, rows lie only in theories and expressions only
// in rows, an expression has the children its type takes, and the selection points into the
// tree.

#include <string>

#include "math/forward.h"

namespace qv::test {

// The first broken rule under `root` with the object it was found at, or "" for a sound tree.
[[nodiscard]] std::string TreeFault(MathObj root);

// The links alone, for trees that hold graphs, tables and comments: each child names its
// parent and its index, has a type, and fills its slot (only a theory keeps empty slots).
[[nodiscard]] std::string TreeLinkFault(MathObj root);

// What is wrong with the current selection list against the tree under `root`: an entry on an
// object outside it, or a run or block beyond its object; "" when every entry is sound.
[[nodiscard]] std::string SelectionFault(MathObj root);

} // namespace qv::test
