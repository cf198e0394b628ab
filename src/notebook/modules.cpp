#include "notebook/modules.h"

namespace qv {

// TODO(notebook): the numeric stack, the manipulation work arrays, properties, printing,
// comments, palettes, keys and the undo record are started here as their modules arrive;
// none of them exists yet, so there is nothing to start or free.
void InitNotebookModules() {
}

void ShutdownNotebookModules() {
}

} // namespace qv
