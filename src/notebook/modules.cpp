#include "notebook/modules.h"

#include "math/manip_driver.h"
#include "notebook/undo.h"
#include "numeric/calc_stack.h"

namespace qv {

// TODO(notebook): properties, printing, comments, palettes and keys are started here as their
// modules arrive.
void InitNotebookModules() {
    InitCalcStack();
    AllocManipBuffers();
    // The first command's changes are recorded only into a record that exists.
    UndoReset();
}

void ShutdownNotebookModules() {
    UndoReset();
    FreeManipBuffers();
}

} // namespace qv
