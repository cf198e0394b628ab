#include "notebook/edit_modes.h"

namespace qv {

int32_t _curKey = 0;
bool _multiSelection = false;
// Quiet until the first command.
bool _undoEachStep = true;
bool _quietEdit = true;
bool _fortranish = true;
int32_t _commandDepth = 0;

} // namespace qv
