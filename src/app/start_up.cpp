#include "app/start_up.h"

#include "app/error_stack.h"
#include "app/program_folder.h"

namespace qv {

// TODO(start-up): the display, the interface file and the run loop are not built yet;
// until they are, the program only finds its folder and ends.
int xMain(int /*argc*/, char** /*argv*/) {
    try {
        ErrorFrame frame;
        (void)xProgramFolder();
    } catch (const QvError&) {
        return 1;
    }
    return 0;
}

} // namespace qv
