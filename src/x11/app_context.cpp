/*
 * Keeps the process-wide start-up state in plain variables behind accessors, and passes idle and
 * quit requests to hooks the application installs. A hook left null is skipped.
 */
#include "x11/app_context.h"

#include <cstdlib>

namespace qv {
namespace {

_XtAppStruct* appContext = nullptr;
bool pluginMode = false;
int exitStatus = 0;
bool splashShown = false;
RunLoopHooks runLoopHooks;

} // namespace

_XtAppStruct* xAppContext() {
    return appContext;
}
void xSetAppContext(_XtAppStruct* context) {
    appContext = context;
}
const char* xAppName() {
    return APP_NAME;
}
const char* xAppClass() {
    return APP_CLASS;
}
bool xPluginMode() {
    return pluginMode;
}
void xSetPluginMode(bool on) {
    pluginMode = on;
}
bool xSplashShown() {
    return splashShown;
}
void xSetSplashShown(bool shown) {
    splashShown = shown;
}

void xSetRunLoopHooks(const RunLoopHooks& hooks) {
    runLoopHooks = hooks;
}

void xRunIdleUpdate(bool frontWindow) {
    if (runLoopHooks.idleUpdate != nullptr) {
        runLoopHooks.idleUpdate(frontWindow);
    }
}

void xRunQuit() {
    if (runLoopHooks.quit != nullptr) {
        runLoopHooks.quit();
    }
    // The status is read after the quit hook returns, so one the hook sets still counts. This call
    // also keeps the noreturn promise when no hook is installed.
    std::exit(exitStatus);
}

int xExitStatus() {
    return exitStatus;
}

void xSetExitStatus(int status) {
    exitStatus = status;
}

} // namespace qv
