#pragma once

// Opening a notebook file, run by the document: the file locked and read, the head's texts and
// the body read into a new notebook, the knowledge built for what was read. The views are asked
// for the window (the NotebookWindows seam) and told to show the notebook once it is built.

#include <string>

#include "notebook/file_reader.h"
#include "notebook/notebook.h"

namespace qv {

// Opens the notebook file at `path` in a window of its own and answers its notebook; the one
// already open from that file is brought to the front instead. A starter opens untitled, so that
// saving never writes over it; a catalog opens nothing. The file is locked before it is read, so
// that what is read is what this copy of the program holds. Null when nothing was opened; errors
// of reading are shown.
Notebook* OpenNotebookFile(const std::string& path, bool untitled);
// Reads the head's texts and the body from the reader's stream into `notebook`, made for it
// with its window, and leaves it current; false when the read failed, after its window was
// closed and the error shown. A read stopped where the part read is kept counts as read.
bool ReadOpenedNotebook(Notebook& notebook, const FileHead& head);
// The file's two header texts, each cut to the notebook's field.
void TakeHeaderTexts(Notebook& notebook, const std::string& name, const std::string& detail);
// Makes the notebook just read current and builds its knowledge, outside the undo record and
// without questions (an interrupt stops it quietly, another error is shown), and selects the
// placeholder of a last statement that is only a placeholder.
void PrepareOpenedNotebook(Notebook& notebook);

} // namespace qv
