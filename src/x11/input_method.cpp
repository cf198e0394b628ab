#include "x11/input_method.h"

#include <clocale>
#include <string>

#include <Xm/Xm.h>
#include <Xm/XmIm.h>

namespace qv {
namespace {

// The shell the start-up input method was opened for; null once the user's one is open.
Widget _startUpShell = nullptr;
bool _openQueued = false;

Boolean openWhenIdle(XtPointer /*client*/) noexcept {
    xOpenUserInputMethod();
    // Done: the procedure is removed.
    return True;
}

} // namespace

void xOpenStartUpInputMethod(Widget shell) {
    if (shell == nullptr) {
        return;
    }
    const char* current = std::setlocale(LC_CTYPE, nullptr);
    const std::string userType = current != nullptr ? current : "";
    if (userType.empty() || userType == "C" || userType == "POSIX" ||
        std::setlocale(LC_CTYPE, "C") == nullptr) {
        // Already the short table: the toolkit's own opening costs nothing to wait for.
        return;
    }
    (void)XmImGetXIM(shell);
    (void)std::setlocale(LC_CTYPE, userType.c_str());
    _startUpShell = shell;
}

void xOpenUserInputMethod() {
    Widget shell = _startUpShell;
    if (shell == nullptr) {
        return;
    }
    _startUpShell = nullptr;
    // The toolkit opens the next one, in the character type now in force, when asked.
    XmImCloseXIM(shell);
    (void)XmImGetXIM(shell);
}

void xOpenUserInputMethodWhenIdle() {
    if (_startUpShell == nullptr || _openQueued) {
        return;
    }
    _openQueued = true;
    (void)XtAppAddWorkProc(XtWidgetToApplicationContext(_startUpShell), openWhenIdle, nullptr);
}

} // namespace qv
