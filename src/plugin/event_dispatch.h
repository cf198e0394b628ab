#pragma once

// Handles one pipe message on the main thread.

#include "plugin/pipe_reader.h"

namespace qv {

// Checks the payload against its code first: a message whose payload does not have its
// code's layout is logged and dropped, and the reader goes on. The payload is freed here
// unless a handler keeps what it holds.
void xnDispatchEvent(const xnEventHeader& header, xnPayload data);

// The exit status of a plug-in whose host went away without a 'q' (end of pipe, a read error,
// lost framing); 2 is a start without a pipe.
constexpr int XN_HOST_LOST_STATUS = 3;

// Ends the program for a host that is gone: every window is asked to close as 'q' would ask
// (so a notebook with changes asks whether to save them) and the program ends with
// XN_HOST_LOST_STATUS. A window that stays open keeps the program running until it closes.
// Called on every timer turn once the host is lost.
void xnEndForLostHost();

} // namespace qv
