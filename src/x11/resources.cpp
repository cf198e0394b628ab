/*
 * Resource ids are resolved to table records here, and widgets and texts are fetched from the
 * interface file through Motif's resource manager, Mrm. Opening comes first: it checks the file,
 * opens it, and registers the callback names before a widget that uses them is fetched. The open
 * hierarchy, its display and the parsed clipboard keys sit in one shared state that the fetching
 * calls read. Closing ends fetching, but the display and the clipboard keys stay in that state.
 */
#include "x11/resources.h"

#include <array>
#include <string>

#include <Mrm/MrmPublic.h>
#include <X11/Intrinsic.h>
#include <Xm/Xm.h>

#include "base/assert_log.h"
#include "base/fatal_messages.h"
#include "base/program_folder.h"
#include "framework/scoped_value.h"
#include "x11/colour_picker.h"
#include "x11/help.h"
#include "x11/interface_file_check.h"
#include "x11/popup_field.h"
#include "x11/resources_internal.h"

namespace qv {

// The creation and destroy callbacks of every widget (resources_widgets.cpp).
void xRegisterWidget(Widget widget, XtPointer tag, XtPointer call) noexcept;
void xDestroyWidget(Widget widget, XtPointer tag, XtPointer call) noexcept;
// The help menu's callbacks (menus.cpp).
void xHelpMenuMapCB(Widget menu, XtPointer tag, XtPointer call) noexcept;
void xContextHelpCB(Widget toggle, XtPointer tag, XtPointer call) noexcept;

namespace {

// A null hierarchy means the file is closed; that is the one test for it. The display is the
// connection the file was opened on and does not change when a second connection asks for the
// file.
struct UidState {
    MrmHierarchy hierarchy = nullptr;
    Display* display = nullptr;
    XtTranslations clipboardKeys = nullptr;
    int32_t literalFetches = 0;
};

UidState& uid() {
    static UidState state;
    return state;
}

// Mrm is initialised once for the program's life; a second call would be refused by Mrm.
void initializeMrmOnce() {
    static const bool initialised = [] {
        MrmInitialize();
        return true;
    }();
    (void)initialised;
}

// Each line binds one key to a text widget action, and the newlines separate the bindings for the
// translation parser.
constexpr const char* CLIPBOARD_KEYS = "Ctrl<Key>V: paste-clipboard( )\n"
                                       "Ctrl<Key>C: copy-clipboard( )\n"
                                       "Ctrl<Key>X: cut-clipboard( )\n";

// The X-layer callbacks the interface file names, in registration order.
std::array<MrmRegisterArg, X_LAYER_CALLBACK_COUNT> xLayerCallbacks() {
    // The array's size is the declared count: one entry too many does not compile, while a count
    // raised without a new entry would leave a null name in the list given to Mrm. The toolkit's C
    // code calls these functions, so no exception may leave them.
    return {{
        {const_cast<char*>("xRegisterWidget"), reinterpret_cast<XtPointer>(&xRegisterWidget)},
        {const_cast<char*>("xDestroyWidget"), reinterpret_cast<XtPointer>(&xDestroyWidget)},
        {const_cast<char*>("xPopupClickedCB"), reinterpret_cast<XtPointer>(&xPopupClickedCB)},
        {const_cast<char*>("xHelpMenuMapCB"), reinterpret_cast<XtPointer>(&xHelpMenuMapCB)},
        {const_cast<char*>("xAboutButtonCB"), reinterpret_cast<XtPointer>(&xAboutButtonCB)},
        {const_cast<char*>("xContextHelpCB"), reinterpret_cast<XtPointer>(&xContextHelpCB)},
        {const_cast<char*>("xColorSelectionCB"), reinterpret_cast<XtPointer>(&xColorSelectionCB)},
    }};
}

void reportBad(const char* text) {
    xAssertFailed("xresmgr", 0, text);
}

} // namespace

ResRecord* xResTable(int32_t type) {
    // The range is tested before the table is indexed. A negative rid shifts down to a negative
    // type and is refused here as well.
    if (type < 1 || type > RES_TYPE_LAST || _resTables[type] == nullptr) {
        xResMgrBadId();
        return nullptr;
    }
    return _resTables[type];
}

ResRecord* xResTableEntry(int32_t rid, ResRecord* table) {
    // A table passed in is used as it is, without comparing it with the type in the rid. Otherwise
    // the type picks it: rid 0x00040003 is type 4, index 3, the third button.
    if (table == nullptr) {
        table = xResTable(extractType(rid));
        if (table == nullptr) {
            return nullptr;
        }
    }
    const int32_t index = extractIndex(rid);
    // Record 0 holds the count, so real records run from 1 up to and including it. With a count of
    // 5, index 5 is the last good one and 6 is refused.
    if (index == 0 || index > table[0].type) {
        xResMgrBadId();
        return nullptr;
    }
    return &table[index];
}

// Makes the same tests as xResTableEntry without its reports, so a caller can try an id that may
// be bad.
bool xIsValidRid(int32_t rid) {
    const int32_t type = extractType(rid);
    if (type < 1 || type > RES_TYPE_LAST || _resTables[type] == nullptr) {
        return false;
    }
    const int32_t index = extractIndex(rid);
    return index >= 1 && index <= _resTables[type][0].type;
}

void xResMgrBadId() {
    reportBad("0");
}

void xResMgrOpenUID(void* display) {
    UidState& state = uid();
    if (state.hierarchy != nullptr) {
        // The file serves every connection, but the menu items take their colours from the
        // resource database of their own display: a second connection (a test's application
        // after another's) needs them put into its database too, or its items come out grey.
        if (display != nullptr && display != state.display) {
            // state.display keeps the first connection, so each later call with another display
            // puts the resources into that display's database again.
            xPutMenuItemResources(static_cast<Display*>(display));
        }
        return;
    }
    initializeMrmOnce();
    const std::string path = xProgramFolder() + "curlang.uid";
    // The toolkit reads the file on trust; a damaged one must be refused before it does.
    const InterfaceFileState checked = xCheckInterfaceFile(path);
    if (checked != InterfaceFileState::SOUND) {
        xExitInterfaceFileError(xInterfaceFileStatus(checked));
    }
    // The array only borrows the path's characters, so the string must outlive the open call.
    char* files[] = {const_cast<char*>(path.c_str())};
    auto* xDisplay = static_cast<Display*>(display);
    const Cardinal status =
        MrmOpenHierarchyPerDisplay(xDisplay, 1, files, nullptr, &state.hierarchy);
    if (status != MrmSUCCESS) {
        // Cleared before the exit call, so that xResMgrIsOpen answers false if asked while the
        // program is ending.
        state.hierarchy = nullptr;
        xExitInterfaceFileError(static_cast<int32_t>(status));
    }
    state.display = xDisplay;
    xPutMenuItemResources(xDisplay);
    // Mrm looks callbacks up by name when it builds a widget, so both sets must be registered
    // before the first fetch.
    std::array<MrmRegisterArg, X_LAYER_CALLBACK_COUNT> callbacks = xLayerCallbacks();
    QV_CHECK(MrmRegisterNames(callbacks.data(), callbacks.size()) == MrmSUCCESS,
             "MrmRegisterNames");
    QV_CHECK(seam<InterfaceCallbacks>().registerWithOpenFile() == MrmSUCCESS,
             "RegisterDialogCallbacks");
    state.clipboardKeys = XtParseTranslationTable(CLIPBOARD_KEYS);
}

void xResMgrCloseUID() {
    UidState& state = uid();
    if (state.hierarchy != nullptr) {
        MrmCloseHierarchy(state.hierarchy);
        // Null makes a second close harmless and lets xResMgrOpenUID open the file afresh.
        state.hierarchy = nullptr;
    }
}

bool xResMgrIsOpen() {
    return uid().hierarchy != nullptr;
}

// Creation callbacks run inside the Mrm call, so records can already point at their widgets when
// this returns. A successful status with no widget is reported too, and null goes back to the
// caller.
void* xFetchWidget(const char* name, void* parent) {
    Widget widget = nullptr;
    MrmType cls = 0;
    if (uid().hierarchy == nullptr) {
        reportBad("0");
        return nullptr;
    }
    const Cardinal status = MrmFetchWidget(uid().hierarchy, const_cast<char*>(name),
                                           static_cast<Widget>(parent), &widget, &cls);
    if (status != MrmSUCCESS) {
        reportBad("0");
        return nullptr;
    }
    if (widget == nullptr) {
        reportBad("widget");
    }
    return widget;
}

void* xFetchWidgetNoting(const char* name, void* parent, std::vector<int32_t>& made) {
    // Set before the fetch and held to the end of the function, because the widgets are announced
    // while the fetch is still running.
    const ScopedValue<std::vector<int32_t>*> noting(_notedRids, &made);
    return xFetchWidget(name, parent);
}

int32_t xResLiteralFetchCount() {
    return uid().literalFetches;
}

// With the file closed this returns null without a report, unlike xFetchWidget. The text belongs
// to the caller, who gives it back through xFreeLiteral.
char* xFetchStringLiteral(const char* name) {
    UidState& state = uid();
    if (state.hierarchy == nullptr) {
        return nullptr;
    }
    XtPointer value = nullptr;
    MrmCode type = 0;
    // Counted before the outcome is known, so failed fetches are included.
    ++state.literalFetches;
    const Cardinal status =
        MrmFetchLiteral(state.hierarchy, const_cast<char*>(name), state.display, &value, &type);
    if (status != MrmSUCCESS || value == nullptr) {
        reportBad("MrmFetchLiteral");
        return nullptr;
    }
    if (type != MrmRtypeChar8) {
        // Used as a text all the same.
        reportBad("mrmtype == MrmRtypeChar8");
    }
    return static_cast<char*>(value);
}

void xFreeLiteral(char* literal) {
    XtFree(literal);
}

// Null until the file has first been opened.
void* xClipboardTranslations() {
    return uid().clipboardKeys;
}

void* xResDisplay() {
    return uid().display;
}

} // namespace qv
