/*
 * Hands each command on to the CommandProvider seam; a command code first has the current
 * notebook's waiting rows laid out.
 */
#include "display/command_sink.h"

#include "display/command_provider.h"
#include "display/layout_notebook.h"
#include "notebook/notebook.h"

namespace qv {

void DoEngineCommand(void (*command)()) {
    seam<CommandProvider>().engineCommand(command);
}

void DoCommand(CommandCode code) {
    if (CurrentNotebook() != nullptr) {
        LayOutWaitingRows(*CurrentNotebook());
    }
    seam<CommandProvider>().command(code);
}

} // namespace qv
