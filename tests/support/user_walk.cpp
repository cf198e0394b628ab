#include "support/user_walk.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <sstream>
#include <string_view>

#include "app/run_loop.h"
#include "base/abort_poll.h"
#include "base/assert_log.h"
#include "base/seam.h"
#include "display/file_view.h"
#include "display/right_click.h"
#include "display/row_controls.h"
#include "math/current_notebook.h"
#include "math/document_selection.h"
#include "math/questions.h"
#include "math/store.h"
#include "math/types.h"
#include "notebook/notebook.h"
#include "notebook/open_notebook.h"
#include "support/alert_log.h"
#include "support/app_display.h"
#include "support/obj_box.h"
#include "support/pointer_actions.h"
#include "support/test_paths.h"
#include "support/tree_rules.h"
#include "support/view_points.h"
#include "support/window_fixture.h"
#include "x11/app_context.h"
#include "x11/dialog.h"
#include "x11/graphics.h"
#include "x11/menus.h"
#include "x11/popup_field.h"
#include "x11/resources.h"
#include "x11/runner_seam.h"
#include "x11/save_question.h"
#include "x11/window.h"
#include "x11/window_port.h"

// Last: Xlib defines None and Bool.
#include <X11/Intrinsic.h>
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <Xm/CascadeB.h>
#include <Xm/RowColumn.h>
#include <Xm/ToggleB.h>

namespace qv::test {
// Named, not anonymous: a unity build puts this file beside others of the same helpers.
namespace walking {

// --- What the walk does, as text -------------------------------------------------------

// Menu items left out: they quit, print or save on a timer. The Help menu is left out whole:
// its items open the web browser or play the guided lessons, which run by the clock for half
// a minute each.
bool LeftOut(std::string_view item) {
    static constexpr std::string_view OUT[] = {"FileQuit", "FilePrint", "FileAutoSave"};
    return std::find(std::begin(OUT), std::end(OUT), item) != std::end(OUT);
}
constexpr std::string_view HELP_MENU = "HelpMenu";

// Keys typed alone (X key names).
constexpr std::string_view PLAIN_KEYS[] = {
    "a",         "b",          "x",           "y",         "f",      "1",           "2",
    "0",         "plus",       "minus",       "asterisk",  "slash",  "asciicircum", "equal",
    "parenleft", "parenright", "comma",       "period",    "space",  "Return",      "KP_Enter",
    "BackSpace", "BackSpace",  "Delete",      "Tab",       "Left",   "Right",       "Up",
    "Down",      "Escape",     "underscore",  "bar",       "exclam", "semicolon",   "colon",
    "less",      "greater",    "bracketleft", "braceleft", "Home",   "End",         "Prior",
    "Next",
};
// Keys typed with Control: the menu accelerators and the key commands (not Quit, Print).
constexpr std::string_view CONTROL_KEYS[] = {
    "e", "equal", "z", "x",     "c",      "v", "k", "t", "j", "l", "r", "g", "d", "i", "m",
    "f", "1",     "2", "slash", "period", "w", "n", "o", "s", "a", "u", "y", "b", "h", "BackSpace",
};

constexpr unsigned SHIFT = ShiftMask;
constexpr unsigned CONTROL = ControlMask;
constexpr unsigned ALT = Mod1Mask;

struct Rng {
    std::mt19937 engine;
    int32_t pick(int32_t low, int32_t high) {
        return std::uniform_int_distribution<int32_t>(low, high)(engine);
    }
    template <class T, size_t N>
    std::string_view of(const T (&list)[N]) {
        return list[static_cast<size_t>(pick(0, static_cast<int32_t>(N) - 1))];
    }
};

// The menu items of the interface file's menu bar, in its order; read from the first
// window's bar and kept.
std::vector<std::string>& MenuItemNames() {
    static std::vector<std::string> names;
    return names;
}

void CollectItems(Widget menu, std::vector<std::string>& out) {
    WidgetList children = nullptr;
    Cardinal count = 0;
    XtVaGetValues(menu, XmNchildren, &children, XmNnumChildren, &count, nullptr);
    for (Cardinal i = 0; i < count; ++i) {
        Widget child = children[i];
        if (XmIsCascadeButton(child) && XtName(child) != HELP_MENU) {
            Widget sub = nullptr;
            XtVaGetValues(child, XmNsubMenuId, &sub, nullptr);
            if (sub != nullptr) {
                CollectItems(sub, out);
            }
        } else if (XmIsToggleButton(child) && !LeftOut(XtName(child)) &&
                   XtName(child) != HELP_MENU) {
            out.emplace_back(XtName(child));
        }
    }
}

Widget MenuBar(FileView* view) {
    auto* menus = static_cast<WindowMenus*>(WindowOf(view)->menuBar);
    if (menus == nullptr) {
        return nullptr;
    }
    xMakeWindowPulldowns(*menus);
    return static_cast<Widget>(menus->menuBar);
}

std::string MakeStep(Rng& rng) {
    const auto& items = MenuItemNames();
    const int32_t kind = rng.pick(0, 99);
    std::ostringstream s;
    if (kind < 34) {
        const int32_t style = rng.pick(0, 9);
        if (style < 7) {
            s << "key " << rng.of(PLAIN_KEYS) << " 0";
        } else if (style < 9) {
            s << "key " << rng.of(CONTROL_KEYS) << ' ' << CONTROL;
        } else {
            s << "key " << rng.of(PLAIN_KEYS) << ' ' << SHIFT;
        }
    } else if (kind < 62 && !items.empty()) {
        s << "menu " << items[static_cast<size_t>(rng.pick(0, int32_t(items.size()) - 1))];
    } else if (kind < 67) {
        s << "menu EditUndo";
    } else if (kind < 87) {
        // Which object, where in its box (-1: the row's margin), modifiers, clicks.
        // The button (3: the right one, with a context menu's entry), the menu entry a field
        // or context menu takes.
        const int32_t modifiers = rng.pick(0, 9);
        s << "click " << rng.pick(0, 1 << 20) << ' ' << (rng.pick(0, 4) == 0 ? -1 : rng.pick(0, 99))
          << ' ' << rng.pick(0, 99) << ' '
          << (modifiers < 7   ? 0U
              : modifiers < 9 ? SHIFT
                              : CONTROL | ALT)
          << ' ' << (rng.pick(0, 6) == 0 ? 2 : 1) << ' ' << (rng.pick(0, 5) == 0 ? 3 : 1) << ' '
          << rng.pick(0, 1 << 20);
    } else if (kind < 92) {
        s << "drag " << rng.pick(0, 1 << 20) << ' ' << rng.pick(0, 99) << ' ' << rng.pick(0, 99)
          << ' ' << rng.pick(0, 1 << 20) << ' ' << rng.pick(0, 99) << ' ' << rng.pick(0, 99) << ' '
          << rng.pick(0, 1);
    } else if (kind < 96) {
        s << "wheel " << (rng.pick(0, 1) == 0 ? "up" : "down");
    } else {
        s << "front " << rng.pick(0, 7);
    }
    return s.str();
}

// --- Doing it ---------------------------------------------------------------------------

// Every question answered as its default button would be, but those that would leave the
// walk's own files: file dialogs and the printer set-up are cancelled, a changed window
// closes without saving, and another language is not taken. A question asked again and
// again in one step (its default refused each time) is cancelled, as a user gives up.
class WalkAnswers final : public DialogRunnerProvider {
public:
    static constexpr int32_t PATIENCE = 4;

    int32_t run(std::string_view runner, void* record, RealRunner /*real*/) override {
        asked.emplace_back(runner);
        if (++askedThisStep[std::string(runner)] > PATIENCE) {
            return 0;
        }
        if (runner.starts_with("RunDeclareSpecial")) {
            return DECLARE_FIRST_SYMBOL;
        }
        if (runner.starts_with("RunDeclare")) {
            return 0;
        }
        if (runner == "RunConfirmPredefNameDialog") {
            return static_cast<PredefNameRecord*>(record)->editText[0] != '\0' ? PREDEF_ACCEPT
                                                                               : PREDEF_CANCEL;
        }
        if (runner == "xAskSaveChanges") {
            return static_cast<int32_t>(SaveAnswer::DONT_SAVE);
        }
        static constexpr std::string_view CANCELLED[] = {
            "xAskOpenFile",
            "xAskSaveFile",
            "RunQVPFileDialog",
            "RunxPrinterSetupDialog",
            "RunWebSurfDialog",
            "RunxReplaceFileDialog",
            "RunChangeLanguageDialog",
            "RunWebSurfErrorDialog",
            "RunPrintWideDialog",
        };
        if (std::find(std::begin(CANCELLED), std::end(CANCELLED), runner) != std::end(CANCELLED)) {
            return 0;
        }
        return 1;
    }

    void nextStep() { askedThisStep.clear(); }

    std::vector<std::string> asked;

private:
    std::map<std::string, int32_t> askedThisStep;
    ScopedSeam<DialogRunnerProvider> installed{*this};
};

// The entry a context menu or a field's menu takes next: the step that clicks sets it.
int64_t _menuChoice = 0;

std::vector<int32_t> SensitiveEntries(int32_t menuRid) {
    std::vector<int32_t> entries;
    for (const int32_t entry : xPopupEntries(menuRid)) {
        const ResRecord* record = xResTableEntry(entry);
        auto* w = record != nullptr ? static_cast<Widget>(record->internal) : nullptr;
        if (w == nullptr || XtIsSensitive(w)) {
            entries.push_back(entry);
        }
    }
    return entries;
}

// A field's menu (a name's kind, a colour, a graph's setting) takes the entry the step
// chose, the colour picker is cancelled, and a context menu runs the entry the step chose or
// none: their own loops would wait for a hand.
class WalkMenus final : public RowControlUi, public ContextMenuUi {
public:
    int32_t trackField(PopupField& field, oPoint point, int32_t dx, int32_t dy,
                       int32_t onlyEntry) override {
        oZone z = field.zone;
        oZoneOffset(z, dx, dy);
        if (!oPtInZone(z, point)) {
            return 0;
        }
        (void)xFetchPopupMenu(field.menuRid);
        const std::vector<int32_t> entries = SensitiveEntries(field.menuRid);
        if (entries.empty() || _menuChoice % 5 == 0) {
            return 0;
        }
        const int32_t chosen =
            onlyEntry != 0 ? onlyEntry : entries[static_cast<size_t>(_menuChoice) % entries.size()];
        if (chosen == field.entryRid) {
            return 1;
        }
        (void)xPopupFieldInitItem(field, field.menuRid, chosen);
        return 2;
    }
    bool pickColour(const char* /*prompt*/, oColor& /*colour*/) override { return false; }
    int32_t showMenu(int32_t menuRid, oPoint /*point*/) override {
        if (xFetchPopupMenu(menuRid) == nullptr) {
            return 0;
        }
        const std::vector<int32_t> entries = SensitiveEntries(menuRid);
        if (entries.empty() || _menuChoice % 5 == 0) {
            return 0;
        }
        return entries[static_cast<size_t>(_menuChoice) % entries.size()];
    }

private:
    ScopedSeam<RowControlUi> rows{*this};
    ScopedSeam<ContextMenuUi> context{*this};
};

// Counts the abort polls of a step; past the budget it answers Escape, as a user stops a
// computation that does not end.
class PollBudget final : public KeyEventSource {
public:
    std::optional<bool> takeEscape() override {
        if (++polls > STEP_POLL_BUDGET) {
            overrun = true;
            return true;
        }
        return SeamDefault<KeyEventSource>::instance().takeEscape();
    }
    bool pressPending() override { return SeamDefault<KeyEventSource>::instance().pressPending(); }

    int64_t polls = 0;
    bool overrun = false;

private:
    ScopedSeam<KeyEventSource> installed{*this};
};

// X events and idle work until nothing waits; no timer runs in between, so a step does the
// same whatever the load.
void Settle() {
    Display* display = xgGraph.xoDisplay;
    for (int turn = 0; turn < 3; ++turn) {
        XSync(display, False);
        while ((XtAppPending(xAppContext()) & XtIMXEvent) != 0) {
            XtAppProcessEvent(xAppContext(), XtIMXEvent);
        }
        xIdleUpdate(true);
    }
}

std::vector<FileView*> Views() {
    std::vector<FileView*> views;
    for (FileView* v = _fileViewList; v != nullptr; v = v->nextFileView) {
        views.push_back(v);
    }
    return views;
}

Widget AreaOf(FileView* view) {
    oWindow* window = WindowOf(view);
    return window != nullptr && window->port() != nullptr ? window->port()->drawArea() : nullptr;
}

// A notebook point in the coordinates of the window's drawing area.
oPoint InArea(FileView* view, oPoint p) {
    return {p.x - view->bounds.left + view->location.left,
            p.y - view->bounds.top + view->location.top};
}

bool Visible(FileView* view, const oZone& box) {
    if (box.right <= box.left || box.bottom <= box.top) {
        return false;
    }
    const oPoint a = InArea(view, {box.left, box.top});
    const oPoint b = InArea(view, {box.right, box.bottom});
    return b.x > view->location.left && a.x < view->location.right && b.y > view->location.top &&
           a.y < view->location.bottom;
}

// The point `fx`, `fy` hundredths into the box of the `pick`th object shown in the front
// notebook (fx -1: the margin of its row); false when nothing is shown.
bool PointOf(FileView* view, int64_t pick, int32_t fx, int32_t fy, oPoint& out) {
    std::vector<std::pair<MathObj, oZone>> shown;
    ForEachObj(view->notebook->root, [&](MathObj o) {
        if (o == view->notebook->root) {
            return;
        }
        const oZone box = AbsBox(o);
        if (Visible(view, box)) {
            shown.emplace_back(o, box);
        }
    });
    if (shown.empty()) {
        return false;
    }
    const auto& [obj, box] = shown[static_cast<size_t>(pick) % shown.size()];
    if (fx < 0) {
        const oZone row = AbsBox(RowOf(obj) != nullptr ? RowOf(obj) : obj);
        out = {row.left + 2, (row.top + row.bottom) / 2};
    } else {
        out = {box.left + (box.right - box.left) * fx / 100,
               box.top + (box.bottom - box.top) * fy / 100};
    }
    return true;
}

unsigned long _eventTime = 100000;

void SendButton(FileView* view, oPoint at, unsigned state, unsigned button) {
    Widget area = AreaOf(view);
    if (area == nullptr || XtWindow(area) == 0) {
        return;
    }
    const oPoint p = InArea(view, at);
    for (const int type : {ButtonPress, ButtonRelease}) {
        XEvent event{};
        event.xbutton.type = type;
        event.xbutton.display = xgGraph.xoDisplay;
        event.xbutton.window = XtWindow(area);
        event.xbutton.root = DefaultRootWindow(xgGraph.xoDisplay);
        event.xbutton.time = _eventTime;
        event.xbutton.x = p.x;
        event.xbutton.y = p.y;
        event.xbutton.state =
            state | (type == ButtonRelease ? (button == Button3 ? Button3Mask : Button1Mask) : 0);
        event.xbutton.button = button;
        event.xbutton.same_screen = True;
        (void)XtDispatchEvent(&event);
        _eventTime += 10;
    }
}

void SendKey(FileView* view, const std::string& name, unsigned state) {
    Widget area = AreaOf(view);
    const KeySym sym = XStringToKeysym(name.c_str());
    Display* display = xgGraph.xoDisplay;
    const KeyCode code = sym != NoSymbol ? XKeysymToKeycode(display, sym) : 0;
    if (area == nullptr || XtWindow(area) == 0 || code == 0) {
        return;
    }
    // A character on the shifted level of its key is typed with Shift.
    if (XkbKeycodeToKeysym(display, code, 0, 0) != sym) {
        state |= ShiftMask;
    }
    for (const int type : {KeyPress, KeyRelease}) {
        XEvent event{};
        event.xkey.type = type;
        event.xkey.display = display;
        event.xkey.window = XtWindow(area);
        event.xkey.root = DefaultRootWindow(display);
        event.xkey.time = _eventTime;
        event.xkey.state = state;
        event.xkey.keycode = code;
        event.xkey.same_screen = True;
        (void)XtDispatchEvent(&event);
        _eventTime += 10;
    }
}

// A press, a move and the release as a hand makes them, through the server (the program
// follows a drag from the pointer's live state).
void Drag(FileView* view, oPoint from, oPoint to, bool control) {
    WindowOf(view)->focus();
    Settle();
    // A window may lie partly off the screen; the pointer stays on it, as a hand's does.
    Display* display = xgGraph.xoDisplay;
    const auto onTheScreen = [display](oPoint p) {
        const int screen = DefaultScreen(display);
        return oPoint{std::clamp(p.x, 0, DisplayWidth(display, screen) - 1),
                      std::clamp(p.y, 0, DisplayHeight(display, screen) - 1)};
    };
    const oPoint a = onTheScreen(OnScreen(view, from));
    const oPoint b = onTheScreen(OnScreen(view, to));
    const oPoint middle{(a.x + b.x) / 2, (a.y + b.y) / 2};
    std::string script = "xdotool mousemove " + At(a);
    script += control ? " keydown ctrl" : "";
    script += " mousedown 1 sleep 0.1 mousemove " + At(middle) + " sleep 0.05 mousemove " + At(b) +
              " sleep 0.1 mouseup 1";
    script += control ? " keyup ctrl" : "";
    RunDrag(script);
}

bool ChooseItem(FileView* view, const std::string& name) {
    Widget bar = MenuBar(view);
    if (bar == nullptr) {
        return false;
    }
    Widget item = XtNameToWidget(bar, ("*" + name).c_str());
    if (item == nullptr || !XtIsSensitive(item)) {
        return false;
    }
    // The toggle flips and its callback runs, as a click on the item does.
    XmToggleButtonSetState(item, XmToggleButtonGetState(item) == 0 ? True : False, True);
    return true;
}

// A new untitled notebook in its window, as File New opens one.
FileView* NewNotebookWindow() {
    static constexpr oZone AT{40, 60, 640, 560, 0, 0};
    FileView* view = NewFileNotebook(nullptr, &AT, true);
    if (view != nullptr) {
        FinishNotebookOpen(view);
    }
    Settle();
    return view;
}

void OpenStarting(int64_t which) {
    std::vector<std::string> starters;
    const std::filesystem::path folder = std::filesystem::path(ProgramFolder()) / "Starters";
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (entry.path().extension() == ".pld") {
            starters.push_back(entry.path().string());
        }
    }
    std::sort(starters.begin(), starters.end());
    if (starters.empty()) {
        return;
    }
    const std::string& chosen = starters[static_cast<size_t>(which) % starters.size()];
    (void)OpenNotebookFile(chosen, true);
    Settle();
    // A graph, when the starter has none.
    const auto graphs = std::find_if(starters.begin(), starters.end(), [](const std::string& s) {
        return s.find("Graphs") != std::string::npos;
    });
    if (graphs != starters.end() && chosen.find("Graphs") == std::string::npos) {
        (void)OpenNotebookFile(*graphs, true);
        Settle();
    }
    // A value table, made as a user makes one: a function typed, its row selected, Generate
    // Table with the dialog's values.
    FileView* view = NewNotebookWindow();
    if (view == nullptr) {
        return;
    }
    for (const char* key : {"x", "asciicircum", "2", "plus", "1"}) {
        SendKey(view, key, 0);
    }
    Settle();
    MathObj root = view->notebook->root;
    if (SubObjCount(root) > FirstSubObjIndex(root)) {
        MathObj row = GetSubObj(root, SubObjCount(root) - 1);
        view->notebook->makeCurrent();
        UnselectAll();
        SelectObj(row, SEL_WHOLE);
        (void)ChooseItem(view, "TabularFuncGenTable");
        Settle();
    }
}

// Runs one step on the windows; false when it found nothing to act on.
bool DoStep(const std::string& step) {
    std::istringstream in(step);
    std::string verb;
    in >> verb;
    if (verb == "start") {
        int64_t which = 0;
        in >> which;
        OpenStarting(which);
        return true;
    }
    FileView* view = _frontFileView != nullptr ? _frontFileView : _fileViewList;
    if (view == nullptr) {
        return false;
    }
    if (verb == "menu") {
        std::string name;
        in >> name;
        return ChooseItem(view, name);
    }
    if (verb == "key") {
        std::string name;
        unsigned state = 0;
        in >> name >> state;
        SendKey(view, name, state);
        return true;
    }
    if (verb == "click") {
        int64_t pick = 0;
        int32_t fx = 0;
        int32_t fy = 0;
        unsigned state = 0;
        int32_t clicks = 1;
        unsigned button = Button1;
        in >> pick >> fx >> fy >> state >> clicks >> button >> _menuChoice;
        oPoint p;
        if (!PointOf(view, pick, fx, fy, p)) {
            return false;
        }
        SendClicks(view, p, state, button, clicks);
        return true;
    }
    if (verb == "drag") {
        int64_t pickA = 0;
        int64_t pickB = 0;
        int32_t ax = 0;
        int32_t ay = 0;
        int32_t bx = 0;
        int32_t by = 0;
        int32_t control = 0;
        in >> pickA >> ax >> ay >> pickB >> bx >> by >> control;
        oPoint a;
        oPoint b;
        if (!PointOf(view, pickA, ax, ay, a) || !PointOf(view, pickB, bx, by, b)) {
            return false;
        }
        Drag(view, a, b, control != 0);
        return true;
    }
    if (verb == "wheel") {
        std::string way;
        in >> way;
        const oPoint centre{(view->bounds.left + view->bounds.right) / 2,
                            view->bounds.top + (view->location.bottom - view->location.top) / 2};
        SendButton(view, centre, 0, way == "up" ? Button4 : Button5);
        return true;
    }
    if (verb == "front") {
        size_t which = 0;
        in >> which;
        const std::vector<FileView*> views = Views();
        WindowOf(views[which % views.size()])->focus();
        return true;
    }
    return false;
}

std::string CheckWindows() {
    for (FileView* v : Views()) {
        if (v->notebook == nullptr) {
            continue;
        }
        const std::string fault = TreeLinkFault(v->notebook->root);
        if (!fault.empty()) {
            return "broken tree: " + fault;
        }
    }
    if (CurrentNotebook() != nullptr) {
        const std::string fault = SelectionFault(CurrentNotebook()->root);
        if (!fault.empty()) {
            return "bad selection: " + fault;
        }
    }
    return {};
}

void CloseEverything() {
    for (FileView* v : Views()) {
        v->notebook->changed = false;
    }
    (void)CloseAllWindows();
    Settle();
}

} // namespace walking

void SendClicks(FileView* view, oPoint at, unsigned state, unsigned button, int32_t clicks) {
    // A lone click comes long after the last one; a double click's two come close.
    walking::_eventTime += 5000;
    for (int32_t i = 0; i < clicks; ++i) {
        walking::SendButton(view, at, state, button);
    }
}

void SettleWalkStep() {
    walking::Settle();
}

void SendKeyPress(FileView* view, const std::string& name, unsigned state) {
    walking::SendKey(view, name, state);
}

std::vector<std::string> WalkSteps(uint32_t seed, int32_t count) {
    // The items are read once from a window's menu bar.
    if (walking::MenuItemNames().empty()) {
        if (FileView* view = walking::NewNotebookWindow(); view != nullptr) {
            if (Widget bar = walking::MenuBar(view); bar != nullptr) {
                walking::CollectItems(bar, walking::MenuItemNames());
            }
        }
        walking::CloseEverything();
    }
    walking::Rng rng{std::mt19937(seed)};
    std::vector<std::string> steps{"start " + std::to_string(rng.pick(0, 99))};
    for (int32_t i = 0; i < count; ++i) {
        steps.push_back(walking::MakeStep(rng));
    }
    return steps;
}

std::optional<WalkFault> RunWalk(const std::vector<std::string>& steps, WalkCounts& counts,
                                 const std::string& trace,
                                 const std::function<void(const WalkSeen&)>& atEnd) {
    walking::WalkAnswers answers;
    walking::WalkMenus menus;
    const AlertLog alerts;
    std::optional<WalkFault> fault;
    for (size_t i = 0; i < steps.size() && !fault; ++i) {
        if (!trace.empty()) {
            std::ofstream(trace, std::ios::trunc) << i << '\n';
        }
        const size_t logged = xLoggedInfo().size();
        walking::PollBudget budget;
        answers.nextStep();
        const auto t0 = std::chrono::steady_clock::now();
        const bool acted = walking::DoStep(steps[i]);
        walking::Settle();
        // QV_WALK_TIMES lists each step's time, to find the slow ones.
        if (std::getenv("QV_WALK_TIMES") != nullptr) {
            const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now() - t0);
            std::fprintf(stderr, "%6lld ms  %s\n", static_cast<long long>(ms.count()),
                         steps[i].c_str());
        }
        if (_fileViewList == nullptr) {
            // Every window closed: the user opens a new one.
            (void)walking::NewNotebookWindow();
        }
        ++counts.steps;
        counts.acted += acted ? 1 : 0;
        counts.mostPolls = std::max(counts.mostPolls, budget.polls);
        std::string what;
        if (budget.overrun) {
            what = "hang: more than " + std::to_string(STEP_POLL_BUDGET) + " abort polls";
        } else if (const std::string log = xLoggedInfo(); log.size() > logged) {
            what = "assertion: " + log.substr(logged, log.find('\n', logged) - logged);
        } else {
            what = walking::CheckWindows();
        }
        if (!what.empty()) {
            fault = WalkFault{i, what};
        }
    }
    // A picture of the windows as the walk left them, to look at.
    if (const char* shot = std::getenv("QV_WALK_SHOT"); shot != nullptr) {
        Screenshot(shot);
    }
    if (atEnd) {
        WalkSeen seen;
        for (const AlertLog::Entry& entry : alerts.entries()) {
            seen.alerts.push_back(entry.text);
        }
        seen.dialogs = answers.asked;
        atEnd(seen);
    }
    walking::CloseEverything();
    return fault;
}

} // namespace qv::test
