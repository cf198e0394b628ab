#pragma once

// Copying the selection to the clipboard: as notebook text, as expression code and as a
// picture.

#include <optional>
#include <string>

#include "framework/zone.h"
#include "math/forward.h"

namespace qv {

// Copies the selection as text (and, for one part, as expression code); false when nothing
// was copied, so that Cut deletes nothing. Throws 66348 for a locked notebook.
bool CopyToClipboard();
// The notebook text of the selection; none without a selection.
[[nodiscard]] std::optional<std::string> CopyRowsAsText();
// Copies the one selected part as expression code. Throws 66313 for several entries.
void CopyAsExprCode();
// Copies a picture of the selected rows and parts.
void CopyAsPicture();
// A new object made of the selection (the caller owns it); null without a selection.
[[nodiscard]] MathObj CopySelectionObject();
// The object's box relative to the notebook root's origin.
void GetObjPageBox(MathObj obj, oZone& zone);

} // namespace qv
