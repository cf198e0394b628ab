#pragma once

// An editor item tree rendered into a new picture: for copying an expression as a picture
// and for pictures of palette buttons.

#include <memory>

#include "editor/forward.h"
#include "framework/colour.h"

namespace qv {

class oPixMap;

// Lays the tree out at one pixel per point and draws it into a picture of its box, on
// `background` (drawn in the white pixel when clearBackground is set). Null, with an
// internal check, when no picture can be made.
[[nodiscard]] std::unique_ptr<oPixMap> xExprToPixMap(eExpr& item, oColor background,
                                                     bool clearBackground);

} // namespace qv
