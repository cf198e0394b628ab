// The creation and destroy callbacks of every widget of the interface file: they tie a widget
// to the record of its rid and give it the program's colours.

#include <string>

#include <X11/Intrinsic.h>
#include <X11/Xresource.h>
#include <Xm/RowColumn.h>
#include <Xm/Xm.h>

#include "base/assert_log.h"
#include "x11/resources.h"
#include "x11/resources_internal.h"

namespace qv {

void xRegisterWidget(Widget widget, XtPointer tag, XtPointer call) noexcept;
void xDestroyWidget(Widget widget, XtPointer tag, XtPointer call) noexcept;

namespace {

// Whether the menu items' resources are in the display's resource database.
bool _menuItemResourcesPut = false;

// Whether the widget is an entry of a pulldown or popup menu.
bool InMenuPane(Widget widget) {
    Widget parent = XtParent(widget);
    if (parent == nullptr || XmIsRowColumn(parent) == 0) {
        return false;
    }
    unsigned char kind = XmWORK_AREA;
    XtVaGetValues(parent, XmNrowColumnType, &kind, nullptr);
    return kind == XmMENU_PULLDOWN || kind == XmMENU_POPUP;
}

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
        // A check box in a menu (the Help menu's context-help toggle) keeps the menu's
        // background, as its neighbours do; only its indicator takes the check box colours.
        if (InMenuPane(widget)) {
            XtVaSetValues(widget, XmNdetailShadowThickness, 1, XmNselectColor, black,
                          XmNunselectColor, white, nullptr);
            return;
        }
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
        // Set from the resource database as the item is made (xPutMenuItemResources): setting
        // them here cost each item a round trip to the server for its keyboard focus.
        if (!_menuItemResourcesPut) {
            XtVaSetValues(widget, XmNdetailShadowThickness, 1, XmNunselectColor, white,
                          XmNselectColor, black, nullptr);
        }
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
    if (_notedRids != nullptr) {
        _notedRids->push_back(rid);
    }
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

std::vector<int32_t>* _notedRids = nullptr;

void xPutMenuItemResources(Display* display) {
    XrmDatabase db =
        display != nullptr ? XtScreenDatabase(DefaultScreenOfDisplay(display)) : nullptr;
    const ResRecord* table = _resTables[RT_MenuItem];
    if (db == nullptr || table == nullptr) {
        return;
    }
    Screen* screen = DefaultScreenOfDisplay(display);
    Pixel white = WhitePixelOfScreen(screen);
    Pixel black = BlackPixelOfScreen(screen);
    // Values of the resources' own types, so nothing is converted; each item by its name,
    // so no other widget takes them.
    XrmValue unselect{sizeof white, reinterpret_cast<XPointer>(&white)};
    XrmValue select{sizeof black, reinterpret_cast<XPointer>(&black)};
    for (int32_t index = 1; index <= table[0].type; ++index) {
        if (table[index].name == nullptr) {
            continue;
        }
        const std::string item = std::string("*") + table[index].name + ".";
        XrmPutStringResource(&db, (item + XmNdetailShadowThickness).c_str(), "1");
        XrmPutResource(&db, (item + XmNunselectColor).c_str(), XmRPixel, &unselect);
        XrmPutResource(&db, (item + XmNselectColor).c_str(), XmRSelectColor, &select);
    }
    _menuItemResourcesPut = true;
}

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
