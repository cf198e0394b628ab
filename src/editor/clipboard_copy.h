#pragma once

// Copying the selection of the edited comment to the clipboard: as expression code and
// plain text, or as a picture.

namespace qv {

// Cut: kCopySelection(true, false, false); Copy and Copy as Expression: (false, false, true);
// Copy as Picture: (false, true, false). `forCut` is handed to the picture store. Nothing
// happens without an edit context or with only carets selected. Errors pass on after the
// collected copy is freed.
void kCopySelection(bool forCut, bool asPicture, bool withCode);

} // namespace qv
