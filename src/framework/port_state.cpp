#include "framework/port_state.h"

#include "framework/graph_port.h"

namespace qv {

PortStateSaver::PortStateSaver(oGraphPort& port)
    : port(port)
    , bounds(port.bounds)
    , clip(port.clip)
    , foreColor(port.foreColor)
    , backColor(port.backColor) {
}

void PortStateSaver::restore() {
    restored = true;
    if (port.bounds.left != bounds.left || port.bounds.top != bounds.top) {
        port.setOrigin(bounds.left, bounds.top);
    }
    // An unclipped port goes back to its whole bounds, offsets included.
    port.clipToZone(clip == bounds ? nullptr : &clip);
    port.setColors(&foreColor, &backColor);
}

PortStateSaver::~PortStateSaver() {
    if (restored) {
        return;
    }
    try {
        restore();
    } catch (...) {
        // Only on the way out of an error: clipping a PostScript port writes, and what
        // fails there is already said by that error.
    }
}

} // namespace qv
