#pragma once

// Handles one pipe message on the main thread.

#include "plugin/pipe_reader.h"

namespace qv {

// Checks the payload against its code first: a message whose payload does not have its
// code's layout is logged and dropped, and the reader goes on. The payload is freed here
// unless a handler keeps what it holds.
void xnDispatchEvent(const xnEventHeader& header, xnPayload data);

} // namespace qv
