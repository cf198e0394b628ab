/*
 * Runs the colour dialog as a nested event loop over one shared Picker. xPickColor stores a copy
 * of the colour there and fetches the widgets, which report themselves through xColorSelectionCB.
 * Moving a scale updates the copy and repaints the preview, while OK and Cancel only unmanage the
 * dialog, which ends the loop. The caller's colour is written after that, and only if OK set the
 * confirmed flag.
 */
#include "x11/colour_picker.h"

#include <array>

#include <X11/Intrinsic.h>
#include <X11/Xlib.h>
#include <Xm/Scale.h>
#include <Xm/Xm.h>

#include "base/trampoline.h"
#include "x11/app_context.h"
#include "x11/colour_manager.h"
#include "x11/graphics.h"
#include "x11/question_hold.h"
#include "x11/resources.h"
#include "x11/window_port.h"

namespace qv {
namespace {

// Tags of the picker's callback.
constexpr int TAG_OK = 1;
constexpr int TAG_CANCEL = 2;
constexpr int TAG_SCALE_MOVED = 3;
constexpr int TAG_PREVIEW = 4;
constexpr int TAG_FIRST_WIDGET = 100;
constexpr int WIDGET_SLOTS = 7;
// Slots of the widgets that announce themselves.
constexpr size_t SLOT_DIALOG = 0;
constexpr size_t SLOT_PREVIEW = 1;
constexpr size_t SLOT_RED = 4;
constexpr size_t SLOT_GREEN = 5;
constexpr size_t SLOT_BLUE = 6;
constexpr unsigned PREVIEW_SIZE = 200;

// State of the one picker in progress. The widget pointers are valid only while its dialog exists,
// whereas the graphics context is kept for later calls.
struct Picker {
    oColor colour;
    bool confirmed = false;
    std::array<Widget, WIDGET_SLOTS> widgets{};
    GC gc = nullptr;
};

Picker picker;

int channelOf(size_t slot) {
    switch (slot) {
    case SLOT_RED:
        return picker.colour.red;
    case SLOT_GREEN:
        return picker.colour.green;
    default:
        return picker.colour.blue;
    }
}

// A scale that has not announced itself reads as 0.
int scaleValue(size_t slot) {
    int value = 0;
    if (picker.widgets[slot] != nullptr) {
        XmScaleGetValue(picker.widgets[slot], &value);
    }
    return value;
}

void redrawPreview() {
    Widget preview = picker.widgets[SLOT_PREVIEW];
    // The preview has no window until it is realized, and drawing needs one.
    if (preview == nullptr || XtWindow(preview) == 0 || picker.gc == nullptr) {
        return;
    }
    XSetForeground(xgGraph.xoDisplay, picker.gc, xPixelForColor(&picker.colour));
    XFillRectangle(xgGraph.xoDisplay, XtWindow(preview), picker.gc, 0, 0, PREVIEW_SIZE,
                   PREVIEW_SIZE);
}

void handle(Widget widget, int tag) {
    if (tag >= TAG_FIRST_WIDGET && tag < TAG_FIRST_WIDGET + WIDGET_SLOTS) {
        const auto slot = static_cast<size_t>(tag - TAG_FIRST_WIDGET);
        picker.widgets[slot] = widget;
        // Slots 4 to 6 are the scales: tag 104 gives slot 4, which starts at the red of the colour
        // being edited.
        if (slot >= SLOT_RED) {
            XmScaleSetValue(widget, channelOf(slot));
        }
        return;
    }
    switch (tag) {
    case TAG_OK:
        // Falls through so that OK closes the dialog just as Cancel does, with the flag as the
        // only difference.
        picker.confirmed = true;
        [[fallthrough]];
    case TAG_CANCEL:
        if (picker.widgets[SLOT_DIALOG] != nullptr) {
            XtUnmanageChild(picker.widgets[SLOT_DIALOG]);
        }
        return;
    case TAG_SCALE_MOVED:
        // All three scales are read again whichever one moved. The fourth byte of the colour is
        // left alone.
        picker.colour.red = static_cast<uint8_t>(scaleValue(SLOT_RED));
        picker.colour.green = static_cast<uint8_t>(scaleValue(SLOT_GREEN));
        picker.colour.blue = static_cast<uint8_t>(scaleValue(SLOT_BLUE));
        [[fallthrough]];
    case TAG_PREVIEW:
        redrawPreview();
        return;
    default:
        return;
    }
}

} // namespace

void xColorSelectionCB(Widget widget, void* tag, void* /*call*/) noexcept {
    xTrampoline([&] {
        if (tag != nullptr) {
            handle(widget, *static_cast<const int*>(tag));
        }
    });
}

bool xPickColor(const char* /*prompt*/, oColor& colour) {
    if (xgGraph.xoDisplay == nullptr) {
        return false;
    }
    if (picker.gc == nullptr) {
        picker.gc = XCreateGC(xgGraph.xoDisplay, xgGraph.rootWindow, 0, nullptr);
    }
    // Must be set before the fetch, because a scale takes its starting value from picker.colour
    // when it announces itself.
    picker.colour = colour;
    picker.confirmed = false;
    picker.widgets.fill(nullptr);
    auto* dialog = static_cast<Widget>(xFetchWidget("ColorSelectionDialog", xDialogParentShell()));
    if (dialog == nullptr) {
        return false;
    }
    xMakeQuestionModal(dialog);
    XtManageChild(dialog);
    {
        // The block ends the hold before the dialog it refers to is destroyed.
        const QuestionHold hold(dialog);
        while (XtIsManaged(dialog)) {
            XtAppProcessEvent(xAppContext(), XtIMAll);
        }
    }
    XtDestroyWidget(dialog);
    // The widgets are gone with the dialog, so no pointer to them may remain.
    picker.widgets.fill(nullptr);
    if (!picker.confirmed) {
        return false;
    }
    colour = picker.colour;
    return true;
}

} // namespace qv
