#pragma once

// The application's context as the X layer sees it: the toolkit's application context, the
// names for shells and resources, the start-up options the X layer acts on, and the two
// things of the application's run loop the X layer must trigger (an idle update inside a
// modal loop, the quit after the last window). Start-up fills it in.

struct _XtAppStruct; // NOLINT(bugprone-reserved-identifier): an X type

namespace qv {

// The application's name and class, for shells and resources.
constexpr const char* APP_NAME = "quorvane";
constexpr const char* APP_CLASS = "Pelliard";

[[nodiscard]] _XtAppStruct* xAppContext();
void xSetAppContext(_XtAppStruct* context);
[[nodiscard]] const char* xAppName();
[[nodiscard]] const char* xAppClass();
// -plugin was given.
[[nodiscard]] bool xPluginMode();
void xSetPluginMode(bool on);
// -nosplash was absent.
[[nodiscard]] bool xSplashShown();
void xSetSplashShown(bool shown);

// What the run loop does for the X layer; the application installs them at start-up. Until
// then an idle update does nothing and a quit ends the process with status 0.
struct RunLoopHooks {
    void (*idleUpdate)(bool frontWindow) = nullptr;
    void (*quit)() = nullptr;
};
void xSetRunLoopHooks(const RunLoopHooks& hooks);
// Redraws pending windows (and, with `frontWindow`, runs the front window's idle work).
void xRunIdleUpdate(bool frontWindow);
// Ends the program after the module shutdown, with the exit status set below.
[[noreturn]] void xRunQuit();
// The status the program ends with when it quits normally: 0 unless set (a plug-in whose host
// went away says so).
[[nodiscard]] int xExitStatus();
void xSetExitStatus(int status);

} // namespace qv
