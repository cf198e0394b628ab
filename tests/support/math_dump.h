#pragma once

// An exact S-expression dump of math objects, the oracle of engine tests:
// (type payload children...), () for an empty slot. Leaves: (i 5), (r 2.5), (n "1.5"),
// (' "x") for an unbound name, (v x) for a variable, (?), (` a). Matrices carry their
// dimensions, (m 2 2 ...); limits their direction, (l "+" ...); derivative operators their
// kind, (p d ...); rows their indent, (A 0 ...). No layout, flags or raw slots.

#include <memory>
#include <string>

#include "math/forward.h"

namespace qv::test {

[[nodiscard]] std::string DumpObj(MathObj obj);

// Owns a detached math object for the length of a test.
struct ObjDisposer {
    void operator()(MathObj obj) const;
};
using ObjPtr = std::unique_ptr<ObjBlock*, ObjDisposer>;

} // namespace qv::test
