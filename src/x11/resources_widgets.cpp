// The creation and destroy callbacks of every widget of the interface file: they tie a widget
// to the record of its rid and give it the program's colours.

#include <X11/Intrinsic.h>
#include <Xm/Xm.h>

#include "app/assert_log.h"
#include "x11/resources.h"
#include "x11/resources_internal.h"

namespace qv {

void xRegisterWidget(Widget widget, XtPointer tag, XtPointer call) noexcept;
void xDestroyWidget(Widget widget, XtPointer tag, XtPointer call) noexcept;

namespace {

// Colours by record type. The font list joins these once the standard fonts exist; until
// then widgets keep the toolkit's font.
void setTypeResources(Widget widget, int32_t type) {
    Screen* screen = XtScreen(widget);
    const Pixel white = WhitePixelOfScreen(screen);
    const Pixel black = BlackPixelOfScreen(screen);
    switch (type) {
    case RT_EText:
        if (void* keys = xClipboardTranslations()) {
            XtOverrideTranslations(widget, static_cast<XtTranslations>(keys));
        }
        XtVaSetValues(widget, XmNbackground, white, nullptr);
        return;
    case RT_Label:
    case RT_OptionMenu:
    case RT_OptionItem:
    case RT_MImage:
    case RT_CImage:
        XtVaSetValues(widget, XmNbackground, white, nullptr);
        return;
    case RT_CheckB:
        XtVaSetValues(widget, XmNbackground, white, XmNselectColor, black, XmNunselectColor, white,
                      nullptr);
        return;
    case RT_RadioB:
        XtVaSetValues(widget, XmNbackground, white, XmNborderColor, black, XmNselectColor, black,
                      XmNunselectColor, white, nullptr);
        return;
    case RT_UserItem:
    case RT_List:
        XtVaSetValues(widget, XmNbackground, white, XmNborderColor, black, nullptr);
        return;
    case RT_MenuItem:
        XtVaSetValues(widget, XmNdetailShadowThickness, 1, XmNunselectColor, white, XmNselectColor,
                      black, nullptr);
        return;
    default:
        // Strings, popups and their entries, menu bars and dialogs, buttons, cascades and
        // pulldowns take nothing but the font list.
        return;
    }
}

void registerWidget(Widget widget, int32_t rid) {
    if (!xIsValidRid(rid)) {
        return;
    }
    ResRecord* record = xResTableEntry(rid);
    record->internal = widget;
    setTypeResources(widget, extractType(rid));
}

// The record whose widget this is. The resource manager frees a destroy callback's argument
// before the callback runs, so the record is found by its widget instead of by the tag.
void destroyWidget(Widget widget) {
    for (int32_t type = 1; type <= RES_TYPE_LAST; ++type) {
        ResRecord* table = _resTables[type];
        if (table == nullptr) {
            continue;
        }
        for (int32_t index = 1; index <= table[0].type; ++index) {
            // A dialog fetched again under another shell has registered its new widget
            // already, so only a record still holding this widget lets go of it.
            if (table[index].internal == widget) {
                table[index].internal = nullptr;
                return;
            }
        }
    }
}

// An integer argument of a callback arrives as a pointer to the int.
int32_t tagValue(XtPointer tag) {
    return tag != nullptr ? *static_cast<int*>(tag) : 0;
}

} // namespace

void xRegisterWidget(Widget widget, XtPointer tag, XtPointer /*call*/) noexcept {
    try {
        registerWidget(widget, tagValue(tag));
    } catch (...) {
        xAssertFailed("xresmgr", 0, "xRegisterWidget");
    }
}

void xDestroyWidget(Widget widget, XtPointer /*tag*/, XtPointer /*call*/) noexcept {
    try {
        destroyWidget(widget);
    } catch (...) {
        xAssertFailed("xresmgr", 0, "xDestroyWidget");
    }
}

} // namespace qv
