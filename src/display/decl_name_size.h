#pragma once

// The sizes of a declared name, which the views lay out beside its declaration.

#include "framework/forward.h"
#include "math/forward.h"

namespace qv {

// Lays the declared name out at every size level with `port` (null: a measuring port of the
// screen resolution) and caches the sizes in the declaration. Opens no display.
void MeasureDeclName(MathObj decl, oMeasurePort* port);

} // namespace qv
