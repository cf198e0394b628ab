#include "x11/dialog.h"

namespace qv {

int32_t _dialogResult = DIALOG_RUNNING;
bool _inModalDialog = false;
void* _dialogData = nullptr;
_WidgetRec* xoCurrentDialog = nullptr;

bool xInModalDialog() {
    return _inModalDialog;
}

} // namespace qv
