#pragma once

// The error object as a picture: an alert or a graph that failed shows the object that
// caused the error.

namespace qv {

class oGraphPort;
struct oZone;

// Draws a copy of the error object centred in the zone of the port (an alert's picture);
// nothing without one. The display's current port, box and offset come back afterwards.
void DrawErrorObj(oGraphPort& port, const oZone& zone);

} // namespace qv
