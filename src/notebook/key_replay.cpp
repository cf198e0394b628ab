/*
 * Passes each replayed character unchanged to the display's key command.
 */
#include "notebook/key_replay.h"

#include "display/dispatch.h"

namespace qv {

void ReplayKey(int32_t ch) {
    DoKeyCommand(ch);
}

} // namespace qv
