/*
 * Checks the interface file against the program's resource tables, and the window menus built from
 * it. The tests share one application shell, made on first use, on which the file is opened once;
 * fetching a widget stores it in its resource record, where later checks look it up. Window menus
 * keep a table of their own for each window, and calls on menu items go to the window last made
 * the front one. Because a file that is missing or refused ends the program, those openings run in
 * a forked child whose exit status and output are compared. Tests that change shared state, such
 * as the front window, the ports' display or a record, put it back before they end.
 */
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <X11/Intrinsic.h>
#include <X11/StringDefs.h>
#include <Xm/CascadeB.h>
#include <Xm/DrawingA.h>
#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/Separator.h>
#include <Xm/TextF.h>
#include <Xm/ToggleB.h>
#include <Xm/Xm.h>

// Xlib's None and Bool macros collide with names in googletest.
#undef None
#undef Bool
#include <gtest/gtest.h>

#include "base/error_codes.h"
#include "base/error_stack.h"
#include "base/fatal_messages.h"
#include "base/program_folder.h"
#include "base/seam.h"
#include "base/string_resources.h"
#include "framework/file_access.h"
#include "gen/rids.h"
#include "support/alert_log.h"
#include "support/assertion_expectations.h"
#include "support/compiled_texts.h"
#include "support/manifest_info.h"
#include "support/x_display.h"
#include "x11/context_help.h"
#include "x11/graphics.h"
#include "x11/menus.h"
#include "x11/resources.h"

namespace qv {
namespace {

// Xt warnings seen since the last clear; the interface file reports unregistered callbacks
// through them.
std::vector<std::string>& warnings() {
    // The toolkit's handler gets only the message and no pointer to user data, so the list has to
    // be reachable without one. Being local to the function, it is built at the first call.
    static std::vector<std::string> seen;
    return seen;
}

// NOLINTNEXTLINE(readability-non-const-parameter): the toolkit's handler type
void recordWarning(String message) {
    warnings().emplace_back(message != nullptr ? message : "");
}

// An application shell on a connection of its own, opened patiently (the server may be
// resetting after another test program left).
Widget openApplicationShell(XtAppContext& context, const char* name) {
    // The toolkit must be initialised before a context is made. The connection is opened
    // separately and then handed to Xt, so a failure to connect comes back as a null widget, with
    // the context already set.
    XtToolkitInitialize();
    context = XtCreateApplicationContext();
    Display* display = test::connectDisplay();
    if (display == nullptr) {
        return nullptr;
    }
    int argc = 1;
    // XtDisplayInitialize may rewrite the argument list, so it gets a writable array of its own,
    // with the usual null after the one argument.
    std::array<char*, 2> argv{const_cast<char*>(name), nullptr};
    XtDisplayInitialize(context, display, name, "Quorvane", nullptr, 0, &argc, argv.data());
    return XtVaAppCreateShell(name, "Quorvane", applicationShellWidgetClass, display, nullptr);
}

// One application context and top shell for the whole test program, with the interface file
// of the build folder open.
struct Application {
    XtAppContext context = nullptr;
    Widget top = nullptr;
    Widget form = nullptr;
};

// The lambda runs at the first call only, so the tests share one shell and one open file. Without
// a display no test here can run, and the program ends at once.
Application& application() {
    static Application app = [] {
        Application made;
        made.top = openApplicationShell(made.context, "interface_file_test");
        if (made.top == nullptr) {
            ADD_FAILURE() << "no X display";
            std::exit(1);
        }
        // The handler is set before the interface file is opened, so that warnings from the
        // opening onwards are recorded.
        XtAppSetWarningHandler(made.context, &recordWarning);
        made.form = XmCreateForm(made.top, const_cast<char*>("form"), nullptr, 0);
        XtManageChild(made.form);
        // The form has no children to take a size from, and Xt cannot realize a shell of zero
        // width or height, so the size is given first.
        XtVaSetValues(made.top, XmNwidth, 400, XmNheight, 300, nullptr);
        XtRealizeWidget(made.top);
        xResMgrOpenUID(XtDisplay(made.top));
        return made;
    }();
    return app;
}

bool isPending(const std::string& name) {
    for (const char* pending : test::xManifestPendingProcedures()) {
        if (name == pending) {
            return true;
        }
    }
    return false;
}

// The procedure named in "Callback routine 'X' not registered", or "".
std::string unregisteredProcedure(const std::string& warning) {
    const std::string head = "Callback routine '";
    const size_t start = warning.find(head);
    if (start == std::string::npos || warning.find("not registered") == std::string::npos) {
        return "";
    }
    // For "Callback routine 'X' not registered" the head is 18 characters long and starts at 0.
    // The closing quote is then found at 19, and substr(18, 1) gives "X".
    const size_t end = warning.find('\'', start + head.size());
    return warning.substr(start + head.size(), end - start - head.size());
}

// The widget class a record of this type is made of.
bool hasClassOfType(Widget widget, int32_t type) {
    switch (type) {
    case RT_Label:
        // In Motif the push and toggle button classes derive from the label class, so XmIsLabel is
        // true for them as well and they have to be ruled out by name.
        return XmIsLabel(widget) && !XmIsPushButton(widget) && !XmIsToggleButton(widget);
    case RT_EText:
        return XmIsTextField(widget);
    case RT_Button:
    case RT_OptionItem:
        return XmIsPushButton(widget);
    case RT_PopupItem:
        // An entry, or the entry that opens a submenu.
        return XmIsPushButton(widget) || XmIsCascadeButton(widget);
    case RT_CheckB:
    case RT_RadioB:
    case RT_MenuItem:
        return XmIsToggleButton(widget);
    case RT_UserItem:
    case RT_List:
        return XmIsDrawingArea(widget);
    case RT_Cascade:
        return XmIsCascadeButton(widget);
    // Motif builds popups, pulldowns, menu bars and option menus all from the row-column class, so
    // this tells that the widget is a menu but not of which kind.
    case RT_Popup:
    case RT_Pulldown:
    case RT_MenuBar:
    case RT_OptionMenu:
        return XmIsRowColumn(widget);
    case RT_Dialog:
        return XmIsForm(widget);
    default:
        // A type not listed above fails the check, so a new record type needs a case here.
        return false;
    }
}

Widget fetchTop(const test::ManifestObject& object) {
    Application& app = application();
    const int32_t type = extractType(object.rid);
    // The window's menu bar belongs in the form, while the other trees hang from the shell. Its
    // pulldowns are not fetched along with it; without the extra call their items would have no
    // widget in their records.
    const bool windowBar = type == RT_MenuBar && std::strcmp(object.name, "QuorvaneMenu") == 0;
    auto* widget = static_cast<Widget>(xFetchWidget(object.name, windowBar ? app.form : app.top));
    if (windowBar && widget != nullptr) {
        xFetchMenuBarPulldowns(widget);
    }
    return widget;
}

// The window menu bar with its pulldowns, as a window has it once it shows.
Widget fetchFullMenuBar(Widget form) {
    auto* bar = static_cast<Widget>(xFetchWidget("QuorvaneMenu", form));
    if (bar != nullptr) {
        xFetchMenuBarPulldowns(bar);
    }
    return bar;
}

TEST(InterfaceFile, EveryStringIsAnEightBitLiteralWithItsText) {
    (void)application();
    // For this scope strings come from the default provider, which reads them through the resource
    // manager; the seam puts the former provider back at the end.
    ScopedSeam<StringProvider> fromFile(SeamDefault<StringProvider>::instance());
    for (const test::CompiledText& text : test::xCompiledEnglishTexts()) {
        SCOPED_TRACE(text.name);
        // A literal of another type would log "mrmtype == MrmRtypeChar8".
        EXPECT_STREQ(xGetResString(text.id), text.text);
    }
}

TEST(InterfaceFile, EveryTreeFetchesAndEachWidgetMeetsItsRecord) {
    (void)application();
    // Warnings left by earlier tests are dropped, so that the loop at the end judges only what
    // these fetches caused.
    warnings().clear();
    for (const test::ManifestObject& object : test::xManifestTopObjects()) {
        SCOPED_TRACE(object.name);
        EXPECT_NE(fetchTop(object), nullptr);
    }
    // This second pass relies on the first: fetching a top object also stores the widgets below it
    // in their records, and here each record is compared with its widget by name and class.
    for (const test::ManifestObject& object : test::xManifestWidgets()) {
        SCOPED_TRACE(object.name);
        const ResRecord* record = xResTableEntry(object.rid);
        ASSERT_NE(record, nullptr);
        ASSERT_NE(record->internal, nullptr);
        auto* widget = static_cast<Widget>(record->internal);
        EXPECT_STREQ(XtName(widget), object.name);
        EXPECT_STREQ(record->name, object.name);
        EXPECT_TRUE(hasClassOfType(widget, record->type)) << "type " << record->type;
    }
    // The only warnings allowed are those of callbacks whose code is not built yet.
    for (const std::string& warning : warnings()) {
        // An empty name means a warning about something other than a callback, and that fails just
        // as a callback missing from the pending list does.
        const std::string procedure = unregisteredProcedure(warning);
        EXPECT_TRUE(!procedure.empty() && isPending(procedure)) << warning;
    }
}

// Every menu item reachable from a menu widget through its cascades.
void collectMenuItems(Widget menu, std::vector<Widget>& items) {
    // Xt hands out the widget's own array of children and not a copy, so it must not be freed, and
    // the menu must not gain or lose children during the walk.
    WidgetList children = nullptr;
    Cardinal count = 0;
    XtVaGetValues(menu, XmNchildren, &children, XmNnumChildren, &count, nullptr);
    for (Cardinal i = 0; i < count; ++i) {
        Widget child = children[i];
        // A cascade is followed into its submenu and is not counted itself; one without a submenu
        // adds nothing. Children that are neither cascades nor toggles, such as separators, are
        // passed over.
        if (XmIsCascadeButton(child)) {
            Widget sub = nullptr;
            XtVaGetValues(child, XmNsubMenuId, &sub, nullptr);
            if (sub != nullptr) {
                collectMenuItems(sub, items);
            }
        } else if (XmIsToggleButton(child)) {
            items.push_back(child);
        }
    }
}

int32_t countMenuItemRecords(const std::vector<Widget>& widgets) {
    int32_t count = 0;
    ResRecord* menus = xResTable(RT_MenuItem);
    for (Widget widget : widgets) {
        // Entry 0 of a resource table is a header whose type field holds the number of records, so
        // the records run from 1 up to and including that number. Matching goes by widget, so a
        // toggle without a record, such as the context-help one, is not counted.
        for (int32_t i = 1; i <= menus[0].type; ++i) {
            if (menus[i].type == RT_MenuItem && menus[i].internal == widget) {
                ++count;
            }
        }
    }
    return count;
}

TEST(InterfaceFile, TheMenusHoldEveryMenuItem) {
    Application& app = application();
    Widget bar = fetchFullMenuBar(app.form);
    auto* context = static_cast<Widget>(xFetchWidget("QuorvaneCtxMenu", app.top));
    auto* single = static_cast<Widget>(xFetchWidget("WendrakeCtxMenu", app.top));
    ASSERT_NE(bar, nullptr);
    std::vector<Widget> barItems;
    std::vector<Widget> contextItems;
    collectMenuItems(bar, barItems);
    collectMenuItems(context, contextItems);
    collectMenuItems(single, contextItems);
    const int32_t inBar = countMenuItemRecords(barItems);
    const int32_t inContext = countMenuItemRecords(contextItems);
    // Together the two numbers make 453 + 9 = 462, which must equal the number of menu item
    // records. An item dropped from a menu shows up here as a shortfall.
    EXPECT_EQ(inBar, 453);
    EXPECT_EQ(inContext, 9);
    EXPECT_EQ(inBar + inContext, RES_COUNT_MENUS_MENUITEM);
    // The help menu also holds the context-help toggle.
    EXPECT_NE(XtNameToWidget(bar, "*HelpMenu_pd.ContextHelp"), nullptr);
}

TEST(InterfaceFile, MenuItemsShowACheckOnlyWhereMirrored) {
    Application& app = application();
    (void)fetchFullMenuBar(app.form);
    struct Case {
        int32_t rid;
        bool indicator;
    };
    const std::array<Case, 4> cases{{{rid_FileAutoSave, true},
                                     {rid_PrecisionDPrec5, true},
                                     {rid_FileQuit, false},
                                     {rid_Graph2DLinear, false}}};
    for (const Case& c : cases) {
        // The record holds the widget only because the menu bar was fetched just above, pulldowns
        // included.
        auto* widget = static_cast<Widget>(xResTableEntry(c.rid)->internal);
        ASSERT_NE(widget, nullptr);
        Boolean indicator = False;
        XtVaGetValues(widget, XmNindicatorOn, &indicator, nullptr);
        EXPECT_EQ(indicator != 0, c.indicator) << XtName(widget);
    }
}

TEST(InterfaceFile, AStringIsFetchedOnceAndKeepsItsPointer) {
    (void)application();
    ScopedSeam<StringProvider> fromFile(SeamDefault<StringProvider>::instance());
    // Forget the text another test may have fetched already.
    xResTableEntry(rid_ChooseNotebookToOpenString)->internal = nullptr;
    // The counter runs for the whole program, so the test compares its growth and not its value.
    const int32_t before = xResLiteralFetchCount();
    const char* first = xGetResString(rid_ChooseNotebookToOpenString);
    const char* second = xGetResString(rid_ChooseNotebookToOpenString);
    // This compares addresses, not letters. The second call must return the pointer kept by the
    // first, so the counter grows by 1 and not by 2.
    EXPECT_EQ(first, second);
    EXPECT_STREQ(first, "Choose a notebook to open:");
    EXPECT_EQ(xResLiteralFetchCount() - before, 1);
}

TEST(InterfaceFile, AStringIdOfAnotherTypeIsReported) {
    (void)application();
    ScopedSeam<StringProvider> fromFile(SeamDefault<StringProvider>::instance());
    // The expectation must be in place before the call that sets off the assertion. The id used is
    // that of a dialog, and after the report the caller still gets an empty string and not a null
    // pointer.
    test::expectAssertion("extractType(rid) == RT_String");
    EXPECT_STREQ(xGetResString(rid_xErrorDialog), "");
}

TEST(InterfaceFile, ADialogFetchedAgainKeepsItsNewWidget) {
    Application& app = application();
    // The second shell gives the same dialog another parent, so two widgets made from one record
    // exist at once.
    Widget otherShell = XtVaAppCreateShell("other", "Quorvane", topLevelShellWidgetClass,
                                           XtDisplay(app.top), nullptr);
    auto* first = static_cast<Widget>(xFetchWidget("xInfoDialog", app.top));
    auto* second = static_cast<Widget>(xFetchWidget("xInfoDialog", otherShell));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // A record has room for one widget, and the latest fetch takes it.
    EXPECT_EQ(xResTableEntry(rid_xInfoDialog)->internal, second);
    // The parent is the shell around the dialog, and destroying it destroys the dialog too. No
    // event is being dispatched, so Xt does this before the call returns and the record can be
    // looked at straight away.
    XtDestroyWidget(XtParent(first));
    // The end of the older dialog must leave the record alone; only the end of the widget it holds
    // clears it. Otherwise a dialog still on show would be lost to the program.
    EXPECT_EQ(xResTableEntry(rid_xInfoDialog)->internal, second);
    XtDestroyWidget(XtParent(second));
    EXPECT_EQ(xResTableEntry(rid_xInfoDialog)->internal, nullptr);
    XtDestroyWidget(otherShell);
}

TEST(ImageResources, AMonochromeImageIsKeptPerColourPair) {
    Application& app = application();
    // A 3 x 2 bitmap: row 0 is set, clear, set; row 1 clear, set, clear.
    static const unsigned char bits[] = {0x05, 0x02};
    // Each row takes a whole byte and its lowest bit is the leftmost pixel: 0x05 is binary 101,
    // and 0x02 is binary 010.
    static const ImageInfo info{3, 2, 0, 0, bits};
    // The id is put together from the type in the upper bits and the index of the last image. The
    // type of the record found is then checked before anything in it is changed.
    const int32_t rid = (RT_MImage << RID_TYPE_SHIFT) | (RES_COUNT_IMAGES);
    ResRecord* record = xResTableEntry(rid);
    ASSERT_EQ(record->type, RT_MImage);
    // The record belongs to the whole program. Its picture is swapped for the small bitmap and put
    // back at the end, where the cached image is cleared too, so that later callers do not find
    // this one.
    const ResExtra saved = record->extra;
    record->extra.image = &info;
    Display* display = XtDisplay(app.top);
    // Pixmaps are made on the ports' display; an earlier test of this program may have left
    // its own connection there.
    struct PortsDisplay {
        Display* saved = xgGraph.xoDisplay;
        // Restoring in a destructor also covers the assertions below, which leave the test early
        // when they fail.
        ~PortsDisplay() { xgGraph.xoDisplay = saved; }
    } portsDisplay;
    xgGraph.xoDisplay = display;
    const Window root = DefaultRootWindow(display);
    const int depth = DefaultDepth(display, DefaultScreen(display));
    const MonoImage* first = xGetMonoImagePixmap(rid, 0xFF0000, 0x0000FF, root, depth);
    ASSERT_NE(first, nullptr);
    const unsigned long pixmap = first->pixmap;
    // Asking again for the same two colours must give the same object, with its pixmap not made
    // anew.
    EXPECT_EQ(xGetMonoImagePixmap(rid, 0xFF0000, 0x0000FF, root, depth), first);
    EXPECT_EQ(first->pixmap, pixmap);
    XImage* image = XGetImage(display, first->pixmap, 0, 0, 3, 2, AllPlanes, ZPixmap);
    ASSERT_NE(image, nullptr);
    // Set bits take the first colour and clear bits the second: (0, 0) is set, (1, 0) is clear,
    // and (1, 1) is set in the second row.
    EXPECT_EQ(XGetPixel(image, 0, 0), 0xFF0000UL);
    EXPECT_EQ(XGetPixel(image, 1, 0), 0x0000FFUL);
    EXPECT_EQ(XGetPixel(image, 1, 1), 0xFF0000UL);
    XDestroyImage(image);
    const MonoImage* other = xGetMonoImagePixmap(rid, 0x00FF00, 0xFFFFFF, root, depth);
    EXPECT_EQ(other->foreground, 0x00FF00UL);
    EXPECT_EQ(other->background, 0xFFFFFFUL);
    XFreePixmap(display, other->pixmap);
    record->internal = nullptr;
    record->extra = saved;
}

TEST(WindowMenus, EachWindowKeepsItsOwnMenus) {
    Application& app = application();
    Widget formA = XmCreateForm(app.top, const_cast<char*>("formA"), nullptr, 0);
    Widget formB = XmCreateForm(app.top, const_cast<char*>("formB"), nullptr, 0);
    std::unique_ptr<WindowMenus> first = xCreateWindowMenus(formA);
    std::unique_ptr<WindowMenus> second = xCreateWindowMenus(formB);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Creating a window's menus makes the bar and leaves the pulldowns waiting. This makes them
    // for both windows, and before it the tables hold no item widgets.
    xMakeWaitingPulldowns();
    // Looks in the window's own table, by the index part of the id; the shared resource table
    // would not tell the two windows apart.
    auto widgetIn = [](WindowMenus& menus, int32_t rid) {
        return static_cast<Widget>(menus.table[static_cast<size_t>(extractIndex(rid))].internal);
    };
    ASSERT_NE(widgetIn(*first, rid_FileAutoSave), nullptr);
    ASSERT_NE(widgetIn(*first, rid_FileAutoSave), widgetIn(*second, rid_FileAutoSave));
    xSetFrontWindowMenus(first.get());
    // The call names no window and acts on the front one, so only the first window's toggle may
    // change. The result is 1 when there are menus to act on and, as the end of the test shows, 0
    // when no window is in front.
    EXPECT_EQ(xCheckMenuItem(rid_FileAutoSave, true), 1);
    EXPECT_TRUE(XmToggleButtonGetState(widgetIn(*first, rid_FileAutoSave)));
    EXPECT_FALSE(XmToggleButtonGetState(widgetIn(*second, rid_FileAutoSave)));
    std::array<char, MENU_TEXT_SIZE> label{};
    EXPECT_EQ(xGetMenuItemText(rid_FileAutoSave, label.data()), 1);
    EXPECT_STREQ(label.data(), "Save Automatically");
    // The front window is cleared before the forms are destroyed, so that no menu call can reach
    // them afterwards.
    xSetFrontWindowMenus(nullptr);
    EXPECT_EQ(xCheckMenuItem(rid_FileAutoSave, false), 0);
    XtDestroyWidget(formA);
    XtDestroyWidget(formB);
}

// The count runs on through the program; the click in the next test takes it from 0 to 1.
int windowProcCalls = 0;
void countWindowProc(void* /*object*/) {
    ++windowProcCalls;
}

// The menus of a new window form, made the front window's for the scope.
struct FrontWindowMenus {
    explicit FrontWindowMenus(const char* name)
        : form(XmCreateForm(application().top, const_cast<char*>(name), nullptr, 0))
        , menus(xCreateWindowMenus(form)) {
        // The pulldowns are made at once, so tests using this struct find real toggles. If no
        // menus could be made, the front window is set to null and the test's own assertion
        // reports it.
        if (menus != nullptr) {
            xMakeWindowPulldowns(*menus);
        }
        xSetFrontWindowMenus(menus.get());
    }
    ~FrontWindowMenus() {
        // The order matters: the front window refers to the menus, so it is cleared first, then
        // the menus go, and last the form that holds their widgets.
        xSetFrontWindowMenus(nullptr);
        menus.reset();
        XtDestroyWidget(form);
    }
    // Copies and moves are ruled out because a second object would clear the front window and
    // destroy the same form again.
    FrontWindowMenus(const FrontWindowMenus&) = delete;
    FrontWindowMenus& operator=(const FrontWindowMenus&) = delete;
    FrontWindowMenus(FrontWindowMenus&&) = delete;
    FrontWindowMenus& operator=(FrontWindowMenus&&) = delete;

    // Members are initialised in the order of their declaration, and the menus are made from the
    // form, so the form has to stand first.
    Widget form;
    std::unique_ptr<WindowMenus> menus;
};

TEST(WindowMenus, RunTimeItemsCallTheirProcedureAndKeepTheirCheck) {
    FrontWindowMenus front("formC");
    std::unique_ptr<WindowMenus>& menus = front.menus;
    ASSERT_NE(menus, nullptr);
    int object = 0;
    EXPECT_EQ(xAppendWindowMenuItem(rid_WindowsMenu_pd, "Notes", &countWindowProc, &object), 1);
    // The address of the object identifies a run-time item. A second item for the same object in
    // the same menu is reported and not added, so the list still holds one.
    test::expectAssertion("FALSE");
    (void)xAppendWindowMenuItem(rid_WindowsMenu_pd, "Notes again", &countWindowProc, &object);
    ASSERT_EQ(menus->runTimeItems.size(), 1U);
    auto* toggle = static_cast<Widget>(menus->runTimeItems.front().toggle);
    // The item is found by its object here, with no procedure given.
    xCheckWindowMenuItem(rid_WindowsMenu_pd, nullptr, &object, true);
    // The toggle is changed with notification, so its callback runs as after a click. The toolkit
    // has already cleared the check by then; since the check shows the program's state, the
    // callback must call the procedure and set it again.
    XmToggleButtonSetState(toggle, False, True); // a click: the callback runs
    EXPECT_EQ(windowProcCalls, 1);
    EXPECT_TRUE(XmToggleButtonGetState(toggle)) << "the click must not change the check";
    xRemoveWindowMenuItem(rid_WindowsMenu_pd, &object);
    EXPECT_TRUE(menus->runTimeItems.empty());
    // The item is already gone, and removing it again is reported as well.
    test::expectAssertion("FALSE");
    xRemoveWindowMenuItem(rid_WindowsMenu_pd, &object);
}

// Fails on purpose, so that the callback of the menu item has to deal with the error and still
// restore the check.
void failingWindowProc(void* /*object*/) {
    xThrowError(oOutOfMemoryError);
}

TEST(WindowMenus, AnErrorOfARunTimeItemIsShownAndTheCheckKept) {
    FrontWindowMenus front("formE");
    std::unique_ptr<WindowMenus>& menus = front.menus;
    ASSERT_NE(menus, nullptr);
    int object = 0;
    EXPECT_EQ(xAppendWindowMenuItem(rid_WindowsMenu_pd, "Broken", &failingWindowProc, &object), 1);
    auto* toggle = static_cast<Widget>(menus->runTimeItems.front().toggle);
    // The log must exist before the click to record the alert that the click raises.
    test::AlertLog alerts;
    // This item starts unchecked, so here the click sets the check and the callback has to take it
    // away again, despite the error.
    XmToggleButtonSetState(toggle, True, True); // a click: the callback runs and fails
    ASSERT_EQ(alerts.entries().size(), 1U);
    EXPECT_EQ(alerts.entries().front().kind, AlertKind::ERROR);
    EXPECT_EQ(alerts.entries().front().text, xErrorMessageText(oOutOfMemoryError));
    EXPECT_FALSE(XmToggleButtonGetState(toggle)) << "the click must not change the check";
    xRemoveWindowMenuItem(rid_WindowsMenu_pd, &object);
}

// A window shows with its bar alone; what the program sets on items before their pulldowns
// are made (checks, sensitivity, run-time items and their checks) is on them once made.
TEST(WindowMenus, PulldownsComeLaterWithWhatWaitedForThem) {
    Application& app = application();
    Widget formA = XmCreateForm(app.top, const_cast<char*>("formF"), nullptr, 0);
    Widget formB = XmCreateForm(app.top, const_cast<char*>("formG"), nullptr, 0);
    std::unique_ptr<WindowMenus> first = xCreateWindowMenus(formA);
    ASSERT_NE(first, nullptr);
    // The first window gets its pulldowns before the second has any, so widgets for the same item
    // ids already exist when the second window's table is checked for being empty.
    xMakeWindowPulldowns(*first);
    std::unique_ptr<WindowMenus> menus = xCreateWindowMenus(formB);
    ASSERT_NE(menus, nullptr);
    auto bar = static_cast<Widget>(menus->menuBar);
    const auto widgetIn = [&](int32_t rid) {
        return static_cast<Widget>(menus->table[static_cast<size_t>(extractIndex(rid))].internal);
    };
    EXPECT_NE(XtNameToWidget(bar, "FileMenu"), nullptr);
    // The star lets the name match at any depth, so the null result means that no such pulldown
    // exists anywhere under the bar.
    EXPECT_EQ(XtNameToWidget(bar, "*FileMenu_pd"), nullptr);
    // Not the first window's items either.
    EXPECT_EQ(widgetIn(rid_FileAutoSave), nullptr);
    xSetFrontWindowMenus(menus.get());
    int object = 0;
    // The item has no widget yet, but the call still returns 1: the request is kept and applied
    // when the pulldown is made. The calls that follow do the same for sensitivity and for
    // run-time items.
    EXPECT_EQ(xCheckMenuItem(rid_FileAutoSave, true), 1);
    EXPECT_EQ(xEnableMenuItem(rid_FileRevert, false), 1);
    EXPECT_EQ(xAppendWindowMenuItem(rid_WindowsMenu_pd, "Notes", &countWindowProc, &object), 1);
    EXPECT_EQ(xCheckWindowMenuItem(rid_WindowsMenu_pd, &countWindowProc, &object, true), 1);
    // The address of formB serves merely as a second, distinct key. An item added and removed
    // before the pulldowns exist must leave nothing behind, so one item remains.
    EXPECT_EQ(xAppendWindowMenuItem(rid_WindowsMenu_pd, "Gone", &countWindowProc, &formB), 1);
    EXPECT_EQ(xRemoveWindowMenuItem(rid_WindowsMenu_pd, &formB), 1);
    ASSERT_EQ(menus->runTimeItems.size(), 1U);
    // Until its pulldown is made, a run-time item is only an entry in the list, with no widget.
    EXPECT_EQ(menus->runTimeItems.front().toggle, nullptr);
    xMakeWaitingPulldowns();
    EXPECT_TRUE(menus->pulldownsMade);
    ASSERT_NE(XtNameToWidget(bar, "*FileMenu_pd"), nullptr);
    ASSERT_NE(widgetIn(rid_FileAutoSave), nullptr);
    // Climbs from the item to its ancestors. The walk stops at this window's bar, or ends at null
    // if the item was hung elsewhere, which the comparison after it reports.
    Widget up = widgetIn(rid_FileAutoSave);
    while (up != nullptr && up != bar) {
        up = XtParent(up);
    }
    EXPECT_EQ(up, bar) << "the item is under this window's bar";
    EXPECT_TRUE(XmToggleButtonGetState(widgetIn(rid_FileAutoSave)));
    EXPECT_FALSE(XtIsSensitive(widgetIn(rid_FileRevert)));
    // This item was not disabled, so it shows that the request for its neighbour did not spread.
    // XtIsSensitive also takes the ancestors into account, so the pulldown must be sensitive as
    // well.
    EXPECT_TRUE(XtIsSensitive(widgetIn(rid_FileSaveNotebook)));
    auto* toggle = static_cast<Widget>(menus->runTimeItems.front().toggle);
    ASSERT_NE(toggle, nullptr);
    // The toggle is a direct child of the pulldown whose id was given when the item was added.
    EXPECT_EQ(XtParent(toggle), widgetIn(rid_WindowsMenu_pd));
    EXPECT_TRUE(XmToggleButtonGetState(toggle));
    std::array<char, MENU_TEXT_SIZE> label{};
    EXPECT_EQ(xGetMenuItemText(rid_FileAutoSave, label.data()), 1);
    EXPECT_STREQ(label.data(), "Save Automatically");
    // Made once: the cascades keep the pulldowns they have.
    Widget pulldown = widgetIn(rid_FileMenu_pd);
    // Making the pulldowns a second time must change nothing: the cascade in the bar still opens
    // the same widget.
    xMakeWindowPulldowns(*menus);
    Widget hung = nullptr;
    XtVaGetValues(XtNameToWidget(bar, "FileMenu"), XmNsubMenuId, &hung, nullptr);
    EXPECT_EQ(hung, pulldown);
    xRemoveWindowMenuItem(rid_WindowsMenu_pd, &object);
    xSetFrontWindowMenus(nullptr);
    menus.reset();
    first.reset();
    XtDestroyWidget(formA);
    XtDestroyWidget(formB);
}

// Items without an action are made insensitive and stay so whatever the program asks, before
// their pulldowns are made and after; other items follow what it asks.
TEST(WindowMenus, ItemsWithoutAnActionStayInsensitive) {
    Application& app = application();
    Widget form = XmCreateForm(app.top, const_cast<char*>("formI"), nullptr, 0);
    std::unique_ptr<WindowMenus> menus = xCreateWindowMenus(form);
    ASSERT_NE(menus, nullptr);
    xSetFrontWindowMenus(menus.get());
    const auto widgetIn = [&](int32_t rid) {
        return static_cast<Widget>(menus->table[static_cast<size_t>(extractIndex(rid))].internal);
    };
    const std::array<int32_t, 5> inert = {rid_FilePrintPrefs, rid_SecurityUnlockNotebook,
                                          rid_CopyExtrasSaveAsPDF, rid_WindowsWinList,
                                          rid_NotebookShowSteps};
    // Asked before the pulldowns exist, and again after.
    for (const int32_t rid : inert) {
        // The result is 1 although the item stays insensitive: it tells that the item was found,
        // not that its state changed.
        EXPECT_EQ(xEnableMenuItem(rid, true), 1);
    }
    // This item has an action and serves as the contrast: it must follow both this request, made
    // before its widget exists, and the opposite one later.
    EXPECT_EQ(xEnableMenuItem(rid_FileRevert, false), 1);
    xMakeWindowPulldowns(*menus);
    for (const int32_t rid : inert) {
        ASSERT_NE(widgetIn(rid), nullptr);
        EXPECT_FALSE(XtIsSensitive(widgetIn(rid))) << rid;
        // Asking again now that the widget exists takes the direct way and not the one through
        // waiting requests, and must be held back there too.
        EXPECT_EQ(xEnableMenuItem(rid, true), 1);
        EXPECT_FALSE(XtIsSensitive(widgetIn(rid))) << rid;
    }
    EXPECT_FALSE(XtIsSensitive(widgetIn(rid_FileRevert)));
    EXPECT_EQ(xEnableMenuItem(rid_FileRevert, true), 1);
    EXPECT_TRUE(XtIsSensitive(widgetIn(rid_FileRevert)));
    // The check of an inert item still shows the setting it mirrors.
    EXPECT_EQ(xCheckMenuItem(rid_NotebookShowSteps, true), 1);
    EXPECT_TRUE(XmToggleButtonGetState(widgetIn(rid_NotebookShowSteps)));
    xSetFrontWindowMenus(nullptr);
    menus.reset();
    XtDestroyWidget(form);
}

// A window closed before its pulldowns were made is not waited for: making the waiting
// pulldowns afterwards touches nothing of it.
TEST(WindowMenus, ABarGoneBeforeItsPulldownsIsForgotten) {
    Application& app = application();
    Widget form = XmCreateForm(app.top, const_cast<char*>("formH"), nullptr, 0);
    std::unique_ptr<WindowMenus> menus = xCreateWindowMenus(form);
    ASSERT_NE(menus, nullptr);
    XtDestroyWidget(form);
    // The menus object outlives its widgets here. Their destruction has to clear this pointer, as
    // making the waiting pulldowns would otherwise work on a destroyed bar.
    EXPECT_EQ(menus->menuBar, nullptr);
    xMakeWaitingPulldowns();
    EXPECT_FALSE(menus->pulldownsMade);
}

TEST(HelpMenu, TheContextHelpToggleFollowsTheMode) {
    Application& app = application();
    Widget form = XmCreateForm(app.top, const_cast<char*>("formD"), nullptr, 0);
    Widget bar = fetchFullMenuBar(form);
    ASSERT_NE(bar, nullptr);
    Widget help = XtNameToWidget(bar, "*HelpMenu_pd");
    Widget toggle = XtNameToWidget(help, "ContextHelp");
    ASSERT_NE(toggle, nullptr);
    // The last argument makes the toolkit run the toggle's callback, and that is what switches the
    // mode on.
    XmToggleButtonSetState(toggle, True, True); // the user turns it on
    EXPECT_EQ(_contextHelpMode, 1);
    // Without notification the mode stays on while the toggle shows it off. The two now disagree,
    // so the map callback has something to correct.
    XmToggleButtonSetState(toggle, False, False);
    XtCallCallbacks(help, XmNmapCallback, nullptr); // the menu is shown again
    EXPECT_TRUE(XmToggleButtonGetState(toggle));
    // The mode is shared by the whole program and is switched off again for the tests that follow.
    xSetContextHelp(false);
    XtDestroyWidget(form);
}

// Runs the opening of the interface file from `folder` in a child process; returns its exit
// status and what it printed.
struct ChildResult {
    // The value -1 stands for a child that did not exit by itself, for example one ended by a
    // signal, so a crash is not mistaken for an orderly exit with status 1.
    int status = -1;
    std::string output;
};

ChildResult openInChild(const std::string& folder) {
    std::array<int, 2> pipeEnds{};
    EXPECT_EQ(pipe(pipeEnds.data()), 0);
    // The child inherits a copy of whatever stdout still buffers. Without the flush, earlier test
    // output could be written into the pipe and appear as the child's.
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
        dup2(pipeEnds[1], STDOUT_FILENO);
        close(pipeEnds[0]);
        // The fork copies the parent's open interface file. It is closed, and the program folder
        // changed, before the file is opened again, so the child reads the one in the given
        // folder.
        xResMgrCloseUID();
        xSetProgramFolder(folder);
        // A connection of its own: the parent's stays untouched.
        XtAppContext context = nullptr;
        Widget shell = openApplicationShell(context, "child");
        if (shell == nullptr) {
            // _exit skips the exit handlers and static destructors copied from the parent, which
            // could otherwise act on connections and files the parent still uses.
            _exit(1);
        }
        xResMgrOpenUID(XtDisplay(shell));
        // This is reached only when the opening returns, so status 0 means that the file was
        // accepted.
        _exit(0);
    }
    // The parent has to close its own writing end, or read would never report the end of the data
    // after the child has gone.
    close(pipeEnds[1]);
    ChildResult result;
    std::array<char, 512> buffer{};
    ssize_t got = 0;
    // The pipe is emptied before the child is waited for. A child that wrote more than the pipe
    // holds would block, and waiting first would then never end.
    while ((got = read(pipeEnds[0], buffer.data(), buffer.size())) > 0) {
        result.output.append(buffer.data(), static_cast<size_t>(got));
    }
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

class InterfaceFileFolder : public ::testing::Test {
protected:
    void SetUp() override {
        (void)application();
        std::array<char, 32> pattern{"/tmp/qv-uid-XXXXXX"};
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern.data();
    }
    void TearDown() override { std::filesystem::remove_all(folder); }
    std::string folder;
};

TEST_F(InterfaceFileFolder, AMissingFileEndsTheProgramWithHowToMendIt) {
    const ChildResult result = openInChild(folder);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.output, "Error opening the file `curlang.uid`\n"
                             "curlang.uid must be in same directory as program.\n"
                             "Try this:  $ ln -s langs/en.uid curlang.uid\n");
}

TEST_F(InterfaceFileFolder, AnInvalidFileEndsTheProgram) {
    // The file has content but neither a valid header nor a checksum line beside it, so the
    // message differs from that for a missing file.
    std::ofstream(folder + "/curlang.uid") << std::string(4096, 'x');
    const ChildResult result = openInChild(folder);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.output, "curlang.uid was found, but is invalid.\n");
}

// Copies the built interface file and its checksum line into `folder`, linked as an install
// has them, with `damage` applied to the copy.
void installCopy(const std::string& folder, const std::function<void(std::string&)>& damage) {
    const std::string built = xProgramFolder() + "langs/en.uid";
    std::string bytes = oReadWholeFile(built);
    // The damage is done to the bytes in memory, so the built file stays whole. The checksum line
    // is copied unchanged and still describes the undamaged bytes.
    damage(bytes);
    std::filesystem::create_directory(folder + "/langs");
    std::ofstream(folder + "/langs/en.uid", std::ios::binary) << bytes;
    std::filesystem::copy_file(built + ".sum", folder + "/langs/en.uid.sum");
    std::filesystem::create_symlink("langs/en.uid", folder + "/curlang.uid");
}

// Bytes flipped on disk or a copy cut short reached the toolkit, which crashed inside its
// reader or started with some texts wrong; the checksum the build writes refuses them first.
TEST_F(InterfaceFileFolder, ADamagedOrCutCopyEndsTheProgramAsInvalid) {
    const std::pair<const char*, std::function<void(std::string&)>> damages[] = {
        {"200 flipped bytes",
         [](std::string& bytes) {
             std::mt19937 random(7);
             std::uniform_int_distribution<size_t> place(0, bytes.size() - 1);
             for (int n = 0; n < 200; ++n) {
                 // The mask is never zero, so each flip changes a byte, though a place drawn twice
                 // is flipped back; at most 200 bytes differ. The fixed seed gives the same damage
                 // in every run.
                 bytes[place(random)] ^= static_cast<char>(0x5A);
             }
         }},
        {"cut to half",
         [](std::string& bytes) {
             bytes.resize(bytes.size() / 2);
         }},
    };
    for (const auto& [name, damage] : damages) {
        SCOPED_TRACE(name);
        // The folder is emptied for each case, because copying the checksum line and making the
        // link both fail when their target already exists.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directory(folder);
        installCopy(folder, damage);
        const ChildResult result = openInChild(folder);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.output, "curlang.uid was found, but is invalid.\n");
    }
}

TEST_F(InterfaceFileFolder, ASoundCopyOpens) {
    // The damage does nothing here, so the same copying and linking must lead to a file that opens
    // without a word.
    installCopy(folder, [](std::string&) {});
    const ChildResult result = openInChild(folder);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output, "");
}

// Menu items are made with their colours and detail shadow from the resource database, as
// setting them one by one cost each item a round trip; every item of the menu bar has them.
TEST(InterfaceFile, MenuItemsAreMadeWithTheirColoursAndShadow) {
    Application& app = application();
    Widget bar = fetchFullMenuBar(app.form);
    ASSERT_NE(bar, nullptr);
    std::vector<Widget> items;
    collectMenuItems(bar, items);
    Screen* screen = XtScreen(app.top);
    // The menu item records (the context-help toggle of the help menu is none).
    std::set<std::string> records;
    const ResRecord* table = xResTable(RT_MenuItem);
    for (int32_t index = 1; index <= table[0].type; ++index) {
        if (table[index].name != nullptr) {
            records.insert(table[index].name);
        }
    }
    int32_t checked = 0;
    for (Widget item : items) {
        // Names decide here, so toggles that have no menu item record are left out; their colours
        // are not part of this check.
        if (!XmIsToggleButton(item) || records.count(XtName(item)) == 0) {
            continue;
        }
        SCOPED_TRACE(XtName(item));
        Pixel select = 0;
        Pixel unselect = 0;
        Dimension detail = 0;
        XtVaGetValues(item, XmNselectColor, &select, XmNunselectColor, &unselect,
                      XmNdetailShadowThickness, &detail, nullptr);
        EXPECT_EQ(select, BlackPixelOfScreen(screen));
        EXPECT_EQ(unselect, WhitePixelOfScreen(screen));
        EXPECT_EQ(detail, 1);
        ++checked;
    }
    // A lower limit keeps the test from passing because the loop skipped nearly everything. The
    // bar holds 453 items with records, so 400 leaves some room for change.
    EXPECT_GE(checked, 400);
}

} // namespace
} // namespace qv
