#pragma once

// A scope object that undoes changes to a graph port's drawing state.

#include "framework/colour.h"
#include "framework/forward.h"
#include "framework/zone.h"

namespace qv {

// Saves the port's origin, clip and colours, and puts them back when the scope ends. A port
// keeps no current font (every text operation names its font), and the pen lives only
// between startLine and endLine, so a polyline begun in the scope must end in it. Putting the
// clip back writes on a PostScript port: on the way out without an error, call restore, so
// that a failed write reaches the caller; the destructor restores only what restore did not.
class PortStateSaver {
public:
    explicit PortStateSaver(oGraphPort& port);
    void restore();
    ~PortStateSaver();
    PortStateSaver(const PortStateSaver&) = delete;
    PortStateSaver& operator=(const PortStateSaver&) = delete;
    PortStateSaver(PortStateSaver&&) = delete;
    PortStateSaver& operator=(PortStateSaver&&) = delete;

private:
    oGraphPort& port;
    oZone bounds;
    oZone clip;
    oColor foreColor;
    oColor backColor;
    bool restored = false;
};

} // namespace qv
