#pragma once

// Save As of plug-in mode: a copy of the embedded notebook in a file the user names.

namespace qv {

// Without a current notebook nothing happens. Asks for the path (an existing file is
// replaced only when the user agrees); cancel ends the command. Saving errors are shown by
// the save itself.
void SaveEmbeddedAs();

} // namespace qv
