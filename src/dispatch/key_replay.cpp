/*
 * Passes the character code unchanged to DoKeyCommand, keeping no state.
 */
#include "dispatch/key_replay.h"

#include "dispatch/dispatch.h"

namespace qv {

void ReplayKey(int32_t ch) {
    DoKeyCommand(ch);
}

} // namespace qv
