// The items of the context menus of embedded views: save a copy, open in the authoring
// program, and the About box.

#include <X11/Intrinsic.h>

#include "base/trampoline.h"
#include "plugin/maker_launch.h"
#include "plugin/save_embedded.h"
#include "x11/help.h"

namespace qv {

// NOLINTBEGIN(readability-identifier-naming): the interface file names the callbacks
void QuorvaneCtxSaveAsCB(Widget /*w*/, XtPointer /*client*/, XtPointer /*call*/) {
    xTrampoline([] { SaveEmbeddedAs(); });
}

void QuorvaneCtxSideEditCB(Widget /*w*/, XtPointer /*client*/, XtPointer /*call*/) {
    xTrampoline([] { OpenInMaker(); });
}

void QuorvaneCtxAboutCB(Widget /*w*/, XtPointer /*client*/, XtPointer /*call*/) {
    xTrampoline([] { (void)xShowAboutBox(); });
}

void WendrakeCtxAboutCB(Widget /*w*/, XtPointer /*client*/, XtPointer /*call*/) {
    xTrampoline([] { (void)xShowAboutBox(); });
}
// NOLINTEND(readability-identifier-naming)

} // namespace qv
