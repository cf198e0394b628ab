#pragma once

// The Print and Page Setup commands: the front notebook printed page by page through the
// framework's PostScript print run.

#include <cstdint>

namespace qv {

class oGraphPort;
class Notebook;

// The Print command: the printer set-up first (Cancel prints nothing), then the pages, with
// the wide-notebook question when a band needs more than one sheet across.
void PrintNotebook();
// Draws printed page `number` (from 1) of the notebook being printed into the port.
void PrintPage(oGraphPort& port, int32_t number);
// PrintPage for `notebook` with `title` as its window title, for callers that print a
// notebook whose breaks were computed for it.
void PrintNotebookPage(Notebook& notebook, const char* title, oGraphPort& port, int32_t number);
// Fills the wide-notebook question's first label, a printf format, with the sheets across.
void PrintPageCountText();
// The Page Setup command: the set-up dialog, then the print metrics of the chosen paper;
// the page-break marks are out of date afterwards.
void PageSetupCommand();

} // namespace qv
