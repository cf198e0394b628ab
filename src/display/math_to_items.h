#pragma once

// Math objects converted into editor items that look the same: operators become words,
// symbol characters and spaces; fractions, roots, scripts, fences, matrices and big
// operators become the editor's templates. Serves the copy as expression code, the paste of
// math text into a comment and template insertion.

#include <cstdint>

#include "editor/forward.h"
#include "framework/owned.h"
#include "math/forward.h"

namespace qv {

// COPY fences the operands the display shows in parentheses, so that the copied items read
// back as the same expression.
enum class ConvertMode : uint8_t { DISPLAY = 0, COPY = 1 };

// The editor string of `obj`; null for a null object. Throws 66149 for a notebook row.
[[nodiscard]] Owned<eSimpString> ObjToDisplayString(MathObj obj,
                                                    ConvertMode mode = ConvertMode::DISPLAY);

} // namespace qv
