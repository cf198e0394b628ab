#pragma once

// What a menu item's callback does with its command code.

#include <utility>

#include "base/command_codes.h"
#include "base/trampoline.h"
#include "dispatch/dispatch.h"
#include "x11/menu_window.h"

struct _WidgetRec; // NOLINT(bugprone-reserved-identifier): an X type

namespace qv {

// Runs `body` inside the trampoline (no exception crosses the toolkit) for the window whose
// menu bar `item` belongs to; nothing runs while a question is up.
template <class Body>
void MenuAct(_WidgetRec* item, Body&& body) {
    xTrampoline([item, &body] {
        if (xMenuChoiceMayAct(item)) {
            std::forward<Body>(body)();
        }
    });
}

// The command of `item` runs for its window.
inline void MenuSend(_WidgetRec* item, CommandCode code) {
    MenuAct(item, [code] { DoCommand(code); });
}

} // namespace qv
