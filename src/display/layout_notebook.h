#pragma once

// Laying a whole notebook out for one port.

namespace qv {

class Notebook;
class oMeasurePort;

// Derives the display metrics for the port, installs the notebook's fonts and lays out its
// root at level 0, moved by half the port's base size so that the root's box is the view's
// content with a margin. Only rows marked changed are measured again.
void LayoutNotebook(oMeasurePort& port, Notebook& notebook);
// Lays out, in every view of the notebook, the rows its first layout left for later, and
// gives each view its whole extent; nothing when no rows wait. Idle time does it, and so
// does every command first: commands see the whole notebook laid out.
void LayOutWaitingRows(Notebook& notebook);

} // namespace qv
