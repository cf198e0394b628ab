#pragma once

// Opening a document named on the command line or chosen in the file dialog.

namespace qv {

// String resource of the open dialog's prompt.
// NOLINTNEXTLINE(readability-identifier-naming): a string id named as the interface file names it
constexpr int ChooseNotebookToOpenString = 66070;

// With a path of kind `kind` (a file kind character): opens the document. A missing file
// throws oFileNotFoundError with the path as parameter; a catalog opens nothing; a folder
// asks for a notebook in it. With null: asks for a notebook and opens the choice; cancelling
// opens nothing. Errors go to the caller's frame, except a notebook refused while its body
// was read: its alert is shown already, and the answer is false.
bool OpenDocumentArg(const char* path, char kind);

} // namespace qv
