#pragma once

// Copying the selection to the clipboard: as the program's own expressions, as a picture and
// as expression code.

namespace qv {

// Copies the selection; false when nothing could be copied (the bell has rung).
bool CopyToClipboard();
void CopyAsPicture();
void CopyAsExprCode();

} // namespace qv
