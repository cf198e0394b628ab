#pragma once

// The one place every press and key the program dispatches passes before the toolkit's own
// dispatcher, whichever loop reads it (the run loop, a question's loop, one nested in a
// callback such as a menu's or a drag's): installed when the toolkit starts. With no
// question running it hands every event on, a key the server took before it knew its window's
// menu accelerators addressed to where they find it (accelerator_keys.h), and a key typed at a
// notebook while another is being opened held for the new one (new_window_keys.h), one sent
// on to a window that went since back where it was typed (readdressed_keys.h), and any other
// whose window went to the notebook that takes the keys now (gone_window_keys.h); while one
// runs, the question decides (question_hold.h). Focus notices pass it too, to tell where the
// focus went after a click. The code that reads the queue itself for Escape
// asks the question too (process_services.cpp).

#include <X11/Xlib.h>

namespace qv {

// Puts the gate in front of the toolkit's dispatchers of presses and keys on `display`; again
// on the same display does nothing.
void xInstallInputGate(Display* display);

// How many events the gate has handed on to the toolkit since start-up (for the tests).
[[nodiscard]] unsigned long xInputGatePassed();

} // namespace qv
