#pragma once

// Start-up and shutdown of the document, editor, palette and math modules.

namespace qv {

// Runs once, after the splash is shown and before any document opens. Raises only the
// errors of its allocations.
void InitNotebookModules();
// Starts the comment module: the text catalog gets its default content.
void InitComments();
// Runs just before the program exits.
void ShutdownNotebookModules();

// When the interface language is not of the Roman script class, the key table types every
// character 32..255 again, whatever the language's key map says.
void InitScriptKeyTable();
// Whether a question's answer text is still empty; false while queued conclusions are
// derived again, which must not stop to ask.
[[nodiscard]] bool IsEmptyText(const char* text);

} // namespace qv
