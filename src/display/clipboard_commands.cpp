#include "display/clipboard_commands.h"

#include "app/process_services.h"

namespace qv {

// TODO(clipboard): copy the selection once the clipboard formats exist. Until then nothing
// is copied, so Cut must not delete anything either.
bool CopyToClipboard() {
    xBeep();
    return false;
}

void CopyAsPicture() {
    xBeep();
}

void CopyAsExprCode() {
    xBeep();
}

} // namespace qv
