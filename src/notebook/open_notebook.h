#pragma once

// Opening a notebook file as the document sees it: the head's header texts, the body read
// into the notebook's root, and the knowledge built for what was read. The views make the
// window between these steps and show what they made.

#include <string>

#include "notebook/notebook.h"

namespace qv {

// The file's two header texts, each cut to the notebook's field.
void TakeHeaderTexts(Notebook& notebook, const std::string& name, const std::string& detail);
// Reads the body from _textInStream into the current notebook with its root selected; the
// notebook is marked unchanged whether or not the read throws. Errors are passed on.
void ReadNotebookBody(Notebook& notebook);
// Builds the knowledge of the notebook just read, outside the undo record and without
// questions (an interrupt stops it quietly, another error is shown), and selects the
// placeholder of a last statement that is only a placeholder.
void PrepareOpenedNotebook(Notebook& notebook);

} // namespace qv
