#pragma once

// The X display of the x11 tests: opened once per test program, with the colour manager,
// the graphics globals and the fonts set up as the program's start-up does.

namespace qv::test {

// Opens the display named by DISPLAY (once) and initialises the drawing layer; false when
// no display can be opened.
bool openTestDisplay();

} // namespace qv::test
