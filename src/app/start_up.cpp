#include "app/start_up.h"

#include <algorithm>
#include <array>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <X11/Intrinsic.h>
#include <X11/Shell.h>
#include <X11/StringDefs.h>
#include <X11/Xlib.h>
#include <Xm/Xm.h>

#include "app/crash_handler.h"
#include "app/run_loop.h"
#include "base/app_resources.h"
#include "base/assert_log.h"
#include "base/error_stack.h"
#include "base/program_folder.h"
#include "base/stop_signals.h"
#include "base/string_resources.h"
#include "framework/file_access.h"
#include "framework/memory.h"
#include "plugin/pipe_reader.h"
#include "x11/alert.h"
#include "x11/app_context.h"
#include "x11/graphics.h"
#include "x11/input_gate.h"
#include "x11/input_method.h"
#include "x11/process_services.h"
#include "x11/resources.h"
#include "x11/window_port.h"

namespace qv {
namespace {

// String ids of the product version's parts.
constexpr int32_t VERSION_STRING_ID = 66105;
constexpr int32_t PROGRAM_STRING_ID = 66112;
constexpr int32_t EDITION_STRING_ID = 66113;

// Used only when no resource file for the class exists.
std::array<String, 4> fallbackResources{
    const_cast<String>("*XmMenuShell.XmRowColumn.menuPost:<Btn1Down>"),
    const_cast<String>("*window.frame.shadowThickness: 0"),
    const_cast<String>("*window.frame.borderWidth: 0"), nullptr};

// Interned at start-up so the clipboard finds them.
constexpr std::array<const char*, 11> CLIPBOARD_ATOMS{"CLIPBOARD",
                                                      "COMPOUND_TEXT",
                                                      "TEXT",
                                                      "UTF8_STRING",
                                                      "TARGETS",
                                                      "QV_CLIPBOARD",
                                                      "MULTIPLE",
                                                      "QV_EXPRESSION",
                                                      "ENCAPSULATED_POSTSCRIPT",
                                                      "ENCAPSULATED_POSTSCRIPT_INTERCHANGE",
                                                      "POSTSCRIPT"};

// The atoms the toolkit, the window manager hints, raising a window and the first drawn
// labels intern one by one while the first window opens. Xlib keeps interned atoms, so
// asking for them in the same one request spares a wait for the server each.
constexpr std::array<const char*, 15> START_UP_ATOMS{"_MOTIF_DRAG_WINDOW",
                                                     "_MOTIF_BINDINGS",
                                                     "_MOTIF_DEFAULT_BINDINGS",
                                                     "_MOTIF_WM_INFO",
                                                     "_MOTIF_DRAG_ATOMS",
                                                     "_MOTIF_DRAG_TARGETS",
                                                     "_MOTIF_DRAG_RECEIVER_INFO",
                                                     "WM_LOCALE_NAME",
                                                     "WM_CLIENT_LEADER",
                                                     "WM_PROTOCOLS",
                                                     "WM_DELETE_WINDOW",
                                                     "Pixel Sets",
                                                     "_NET_ACTIVE_WINDOW",
                                                     "CHARSET_REGISTRY",
                                                     "ISO8859"};

// Every atom above in one request.
void internStartUpAtoms(Display* display) {
    std::array<char*, CLIPBOARD_ATOMS.size() + START_UP_ATOMS.size()> names{};
    const auto name = [](const char* text) {
        return const_cast<char*>(text);
    };
    auto next = std::transform(CLIPBOARD_ATOMS.begin(), CLIPBOARD_ATOMS.end(), names.begin(), name);
    std::transform(START_UP_ATOMS.begin(), START_UP_ATOMS.end(), next, name);
    std::array<Atom, names.size()> atoms{};
    (void)XInternAtoms(display, names.data(), static_cast<int>(names.size()), False, atoms.data());
}

CrashReportContext crashContext;

// The application resources, in the resource list's order. Strings land in the record's
// std::string fields after the fetch.
struct FetchedResources {
    String preferencesDirectory = nullptr;
    String afmDirectory = nullptr;
    String printerCommand = nullptr;
    String printerFile = nullptr;
    String dialogListboxFont = nullptr;
    String notebookFont = nullptr;
    String paperFormats = nullptr;
    Boolean usePrivateColormap = False;
    int special = 0;
    String userKeymap = nullptr;
    String uidFile = nullptr;
    Boolean dragScrollbar = True;
};

#define QV_STRING_RESOURCE(name, cls, field, fallback)                                             \
    {                                                                                              \
        const_cast<String>(name), const_cast<String>(cls), const_cast<String>(XtRString),          \
            sizeof(String), XtOffsetOf(FetchedResources, field), const_cast<String>(XtRString),    \
            const_cast<String>(fallback)                                                           \
    }

void keep(std::string& out, String value) {
    if (value != nullptr) {
        out = value;
    }
}

} // namespace

Widget xInitToolkit(int& argc, char** argv) {
    XtSetLanguageProc(nullptr, nullptr, nullptr);
    XtToolkitInitialize();
    XtAppContext appContext = XtCreateApplicationContext();
    xSetAppContext(appContext);
    xSetRunLoopHooks({&xIdleUpdate, &xQuitApplication});
    XtAppSetFallbackResources(appContext, fallbackResources.data());
    Display* display = xgGraph.xoDisplay;
    if (display != nullptr) {
        // A display opened before the toolkit (by the drawing layer alone) is adopted.
        XtDisplayInitialize(appContext, display, APP_NAME, APP_CLASS, nullptr, 0, &argc, argv);
    } else {
        display = XtOpenDisplay(appContext, nullptr, APP_NAME, APP_CLASS, nullptr, 0, &argc, argv);
    }
    // Numbers are always written and read with a point, whatever the user's locale.
    std::setlocale(LC_NUMERIC, "C");
    xgGraph.xoDisplay = display;
    if (display == nullptr) {
        xAssertFailed(__FILE__, __LINE__, "xgGraph.xoDisplay");
        return nullptr;
    }
    xgGraph.screenNumber = DefaultScreen(display);
    xgGraph.screen = DefaultScreenOfDisplay(display);
    xgGraph.rootWindow = RootWindow(display, xgGraph.screenNumber);
    xgGraph.visual = DefaultVisual(display, xgGraph.screenNumber);
    internStartUpAtoms(display);
    // Every press and key passes the input gate before the toolkit dispatches it.
    xInstallInputGate(display);
    Widget shell =
        XtVaAppCreateShell(APP_NAME, APP_CLASS, applicationShellWidgetClass, display, nullptr);
    if (shell == nullptr) {
        xAssertFailed(__FILE__, __LINE__, "appShell");
        return nullptr;
    }
    XtVaSetValues(shell, XmNtitle, APP_NAME, nullptr);
    XtVaSetValues(shell, XmNiconName, APP_NAME, nullptr);
    // Before the first shell is realized, which would open the input method in full.
    xOpenStartUpInputMethod(shell);
    return shell;
}

void xFetchAppResources(Widget shell) {
    static auto resources = std::to_array<XtResource>({
        QV_STRING_RESOURCE("preferencesDirectory", "PreferencesDirectory", preferencesDirectory,
                           "~/.quorvane"),
        QV_STRING_RESOURCE("afmDirectory", "AFMDirectory", afmDirectory, ""),
        QV_STRING_RESOURCE("printerCommand", "PrinterCommand", printerCommand, "lpr"),
        QV_STRING_RESOURCE("printerFile", "PrinterFile", printerFile, "session.ps"),
        QV_STRING_RESOURCE("dialogListboxFont", "DialogListboxFont", dialogListboxFont,
                           "-*-helvetica-bold-r-normal-*-*-120-*-*-*-*-*-*"),
        QV_STRING_RESOURCE("notebookFont", "NotebookFont", notebookFont, ""),
        QV_STRING_RESOURCE("paperFormats", "PaperFormats", paperFormats, ""),
        {const_cast<String>("usePrivateColormap"), const_cast<String>("UsePrivateColormap"),
         const_cast<String>(XtRBoolean), sizeof(Boolean),
         XtOffsetOf(FetchedResources, usePrivateColormap), const_cast<String>(XtRString),
         const_cast<String>("false")},
        {const_cast<String>("special"), const_cast<String>("Special"), const_cast<String>(XtRInt),
         sizeof(int), XtOffsetOf(FetchedResources, special), const_cast<String>(XtRString),
         const_cast<String>("0")},
        QV_STRING_RESOURCE("userKeymap", "UserKeymap", userKeymap, ""),
        QV_STRING_RESOURCE("UIDFile", "MainUIDFile", uidFile, ""),
        {const_cast<String>("dragScrollbar"), const_cast<String>("DragScrollBar"),
         const_cast<String>(XtRBoolean), sizeof(Boolean),
         XtOffsetOf(FetchedResources, dragScrollbar), const_cast<String>(XtRString),
         const_cast<String>("true")},
    });
    if (shell == nullptr) {
        return;
    }
    FetchedResources fetched;
    XtGetApplicationResources(shell, &fetched, resources.data(),
                              static_cast<Cardinal>(resources.size()), nullptr, 0);
    AppResources& record = xAppResources();
    keep(record.preferencesDirectory, fetched.preferencesDirectory);
    keep(record.afmDirectory, fetched.afmDirectory);
    keep(record.printerCommand, fetched.printerCommand);
    keep(record.printerFile, fetched.printerFile);
    keep(record.dialogListboxFont, fetched.dialogListboxFont);
    keep(record.notebookFont, fetched.notebookFont);
    keep(record.paperFormats, fetched.paperFormats);
    record.usePrivateColormap = fetched.usePrivateColormap != False;
    record.special = fetched.special;
    keep(record.userKeymap, fetched.userKeymap);
    keep(record.uidFile, fetched.uidFile);
    record.dragScrollbar = fetched.dragScrollbar != False;
}

namespace {

// Plug-in mode reads its messages from the descriptor after -pipe. Without a usable one the
// program could never be told to quit, so it ends at once with status 2.
void takePipeOption(int& argc, char** argv) {
    const char* value = xTakeArgOption(argc, argv, "-pipe", 2);
    const bool number = value != nullptr && *value != '\0' && std::strlen(value) <= 9 &&
                        std::strspn(value, "0123456789") == std::strlen(value);
    if (!number) {
        std::fputs("quorvane: -plugin needs -pipe followed by a descriptor number\n", stderr);
        std::exit(2);
    }
    // Without a reader the messages are never read; the program then only shows what it has.
    xnSetProgramQueue(xnStartReader(std::atoi(value)));
}

// The steps of main after the options: everything that may throw a start-up error.
[[noreturn]] void startUp(int argc, char** argv) {
    xInitMemoryReserve();
    xInitCrashReporter(crashContext, xProgramFolder(), PlatformInfoTime::AFTER_START);
    // From here a request to end keeps the unsaved notebooks (served once the loop runs).
    xInstallStopSignals();
    // A save past the file-size limit then fails with EFBIG and says so; the default action
    // would end the program and lose the open notebooks.
    oIgnoreFileSizeSignal();
    Widget shell = xInitToolkit(argc, argv);
    if (shell == nullptr) {
        std::fputs("quorvane: cannot open display\n", stderr);
        std::exit(1);
    }
    xTopShell = shell;
    if (xPluginMode()) {
        takePipeOption(argc, argv);
    }
    xFetchAppResources(shell);
    xResMgrOpenUID(xgGraph.xoDisplay);
    crashContext.productVersion = std::string(xGetResString(PROGRAM_STRING_ID)) + " " +
                                  xGetResString(EDITION_STRING_ID) + ", " +
                                  xGetResString(VERSION_STRING_ID);
    xRunApplication(argc, argv);
}

} // namespace

int xMain(int argc, char** argv) {
    xSetPluginMode(xTakeArgOption(argc, argv, "-plugin", 1) != nullptr);
    try {
        ErrorFrame frame;
        startUp(argc, argv);
    } catch (const QvError& error) {
        xClearFatalErrorFlag();
        (void)xErrorAlert(error.code);
        return 1;
    }
    return 0;
}

} // namespace qv
