#pragma once

// A measuring aid for the start-up benchmark: with QV_OPEN_TIMING set in the environment, the
// time from the command line's open call to the first drawing of a notebook's rows is written
// to standard error once, as "open to drawn: N ms". Without the variable both calls do nothing.

namespace qv {

// Starts the clock; called just before the command line's documents are opened.
void NoteOpenStarted();
// Stops the clock and reports it, the first time rows are drawn after NoteOpenStarted.
void NoteRowsDrawn();

} // namespace qv
