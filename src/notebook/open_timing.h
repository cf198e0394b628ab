#pragma once

// A measuring aid for the start-up benchmark: with QV_OPEN_TIMING set in the environment, the
// time from the command line's open call to the first drawing of a notebook's rows is written
// to standard error once, as "open to drawn: N ms", and then the time of each graph drawn from
// the idle queue, as "graph drawn: N ms", both from the open call. Without the variable the
// calls do nothing.

namespace qv {

// Starts the clock; called just before the command line's documents are opened.
void NoteOpenStarted();
// Stops the clock and reports it, the first time rows are drawn after NoteOpenStarted.
// `waitForServer`, when given, is called first while timing: the rows count as drawn once
// the server has drawn them, not when the requests were queued.
void NoteRowsDrawn(void (*waitForServer)() = nullptr);
// Reports the time and page faults so far at a named step of the open.
void NoteOpenPhase(const char* name);
// Reports a graph drawn from the idle queue, once the rows have been drawn.
void NoteGraphDrawn();

} // namespace qv
