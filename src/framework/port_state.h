#pragma once

// A scope object that undoes changes to a graph port's drawing state.

#include "framework/colour.h"
#include "framework/forward.h"
#include "framework/zone.h"

namespace qv {

// Saves the port's origin, clip and colours, and puts them back when the scope ends. A port
// keeps no current font (every text operation names its font), and the pen lives only
// between startLine and endLine, so a polyline begun in the scope must end in it.
class PortStateSaver {
public:
    explicit PortStateSaver(oGraphPort& port);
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
};

} // namespace qv
