/*
 * Builds a centred override-redirect Xt shell holding one picture widget, whose background pixmap
 * comes from the image atlas. The functions share one static Splash record, so one splash is
 * tracked at a time. The order is xShowSplash, then xRealizeSplash to make the windows, then
 * xCloseSplash to destroy the widgets and free the pixmap.
 */
#include "x11/splash.h"

#include <X11/Intrinsic.h>
#include <X11/Shell.h>
#include <X11/StringDefs.h>
#include <X11/Xlib.h>

#include "base/assert_log.h"
#include "gen/atlas_rects.h"
#include "x11/app_context.h"
#include "x11/graphics.h"
#include "x11/image_atlas.h"

namespace qv {
namespace {

struct Splash {
    Widget shell = nullptr;
    Widget picture = nullptr;
    Pixmap pixmap = 0;
    bool shown = false;
    bool realized = false;
};

Splash splash;

// The picture's pixmap: only its rectangle of the image atlas is decoded and sent.
Pixmap splashPixmap(const AtlasRect& image) {
    return xAtlasRectPixmap(image);
}

} // namespace

void xShowSplash(int32_t rid) {
    Display* display = xgGraph.xoDisplay;
    constexpr int32_t INDEX_MASK = 0xFFFF;
    // The low 16 bits pick the atlas rectangle: a rid of 0x30081 looks up 0x81.
    const AtlasRect* rect = xAtlasRect(rid & INDEX_MASK);
    if (display == nullptr || rect == nullptr) {
        xAssertFailed(__FILE__, __LINE__, "ciRes");
        return;
    }
    const AtlasRect& image = *rect;
    splash.pixmap = splashPixmap(image);
    if (splash.pixmap == 0) {
        xAssertFailed(__FILE__, __LINE__, "splashImage");
        return;
    }
    const int screen = DefaultScreen(display);
    // Half the spare width goes on each side: a 480 pixel image on a 1920 pixel screen starts at x
    // 720.
    const auto x = static_cast<Position>((DisplayWidth(display, screen) - image.width) / 2);
    const auto y = static_cast<Position>((DisplayHeight(display, screen) - image.height) / 2);
    splash.shell = XtVaAppCreateShell("qvsplash", xAppClass(), overrideShellWidgetClass, display,
                                      XtNx, x, XtNy, y, nullptr);
    if (splash.shell == nullptr) {
        xAssertFailed(__FILE__, __LINE__, "splashShell");
        return;
    }
    splash.picture = XtVaCreateManagedWidget(
        "splash", coreWidgetClass, splash.shell, XtNbackgroundPixmap, splash.pixmap, XtNborderWidth,
        0, XtNwidth, static_cast<Dimension>(image.width + 1), XtNheight,
        static_cast<Dimension>(image.height + 1), nullptr);
    if (splash.picture == nullptr) {
        xAssertFailed(__FILE__, __LINE__, "splashWidget");
        return;
    }
    // Set last, once both widgets exist: the other functions test this flag first, so a first
    // attempt that stopped halfway counts as no splash.
    splash.shown = true;
}

void xRealizeSplash() {
    if (!splash.shown || splash.realized || splash.shell == nullptr) {
        return;
    }
    XtRealizeWidget(splash.shell);
    // Sends the buffered requests now rather than at the next read of events.
    XFlush(xgGraph.xoDisplay);
    splash.realized = true;
}

bool xCloseSplash() {
    if (!splash.shown) {
        return false;
    }
    if (splash.realized) {
        XtUnrealizeWidget(splash.shell);
    }
    if (splash.picture != nullptr) {
        XtUnmanageChild(splash.picture);
        XtDestroyWidget(splash.picture);
    }
    XtDestroyWidget(splash.shell);
    // Xt does not free a pixmap given to it as a resource, so it is released here, after the
    // widget that shows it.
    if (splash.pixmap != 0) {
        XFreePixmap(xgGraph.xoDisplay, splash.pixmap);
    }
    splash = Splash{};
    return true;
}

Widget xSplashShell() {
    return splash.shown ? splash.shell : nullptr;
}

} // namespace qv
