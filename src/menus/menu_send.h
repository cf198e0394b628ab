#pragma once

// What a menu item's callback does with its command code.

#include "base/command_codes.h"
#include "base/trampoline.h"
#include "dispatch/dispatch.h"

namespace qv {

// The command runs from the trampoline, once the menu's own callback has returned.
inline void MenuSend(CommandCode code) {
    xTrampoline([code] { DoCommand(code); });
}

} // namespace qv
