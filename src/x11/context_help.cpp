#include "x11/context_help.h"

namespace qv {

uint8_t _contextHelpMode = 0;

// TODO(input): the windows' cursors follow the mode once window ports exist; until then the
// mode is only recorded.
void xSetContextHelp(bool on) {
    const uint8_t mode = on ? 1 : 0;
    if (_contextHelpMode == mode) {
        return;
    }
    _contextHelpMode = mode;
}

} // namespace qv
