#pragma once

// Start-up and shutdown of the document, editor, palette and math modules.

namespace qv {

// Runs once, after the splash is shown and before any document opens. Raises only the
// errors of its allocations.
void InitNotebookModules();
// Runs just before the program exits.
void ShutdownNotebookModules();

} // namespace qv
