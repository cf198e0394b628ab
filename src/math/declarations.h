#pragma once

// Variables and declarations: binding typed names and numbers.

#include "math/forward.h"

namespace qv {

// Binds a name to its declaration (it becomes a variable) and turns typed number text into
// an integer or a real where the text allows; other objects are left alone. Changes obj in
// place and keeps its handle.
void BindNumberOrName(MathObj obj);

} // namespace qv
