#pragma once

// Xlib's own declaration, repeated so this header does not bring in Xlib's macros.
typedef struct _XDisplay Display; // NOLINT(modernize-use-using,bugprone-reserved-identifier)

// The X display of the x11 tests: opened once per test program, with the colour manager,
// the graphics globals and the fonts set up as the program's start-up does.

namespace qv::test {

// Opens the display named by `name` (DISPLAY when null), retrying for up to ten seconds:
// a server that is resetting after its last client left refuses connections for a moment.
Display* connectDisplay(const char* name = nullptr);

// Opens the display named by DISPLAY (once) and initialises the drawing layer; false when
// no display can be opened.
bool openTestDisplay();

// The serial number the display's next request will get: equal before and after a call
// when the call sent the server nothing.
unsigned long nextRequestSerial();

} // namespace qv::test
