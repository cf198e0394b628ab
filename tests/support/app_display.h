#pragma once

// The toolkit for x11 tests that need windows, dialogs and the interface file: the display
// is opened (or the one already open adopted), and the start-up steps of the program that
// need no command line run once per test program.

namespace qv::test {

// False when no display can be opened.
bool openAppDisplay();

// Dispatches events and timers for about `milliseconds`.
void pumpEvents(int milliseconds);

} // namespace qv::test
