#pragma once

// In plug-in mode a view's window lives inside a window of the browser's: the next top-level
// shell the program makes is put into that window instead of onto the screen.

namespace qv {

// The browser window the next top-level shell goes into; 0 for none (an ordinary shell).
void xSetAdoptedWindow(unsigned long window);
// Whether the next top-level shell goes into a browser window.
[[nodiscard]] bool xAdoptionPending();
// Takes the pending window (0 when none); the next shell after it is ordinary again.
[[nodiscard]] unsigned long xTakeAdoptedWindow();
// Whether `window` exists on the server; a window the host already destroyed does not.
[[nodiscard]] bool xWindowAlive(unsigned long window);

} // namespace qv
