// A user opens a new notebook from the one in front (Ctrl+N, File > New Notebook, or Ctrl+O and
// a file chosen with Return) and types on at once, before the new window is on the screen with
// the focus: the server sends those keys to the notebook behind, or to the file dialog still
// going. They were typed for the new notebook and reach it, in their order; the notebook
// behind keeps what it held. The wait for the new window ends however it fares, and the keys
// then go where the user can see them: a new window closed at once (Ctrl+N Ctrl+W) or one that
// starts minimized leaves them in the notebook typed at, and a file that is no notebook sends
// them back there after its alert. Each race is forced: the program is stopped as it makes the
// new window's shell, or at the dialog's OK, and the keys are typed then.

#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
// The X headers come after the test framework: their macros (None, Bool) are names to it.
#include <X11/Intrinsic.h>
#include <X11/Shell.h>
#include <X11/StringDefs.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xresource.h>
#include <X11/Xutil.h>
#include <Xm/FileSB.h>
#include <Xm/Text.h>
#include <Xm/Xm.h>

#include "display/file_view.h"
#include "gen/rids.h"
#include "notebook/notebook.h"
#include "support/app_display.h"
#include "support/bare_or_managed.h"
#include "support/dialog_steps.h"
#include "support/pointer_actions.h"
#include "support/question_seen.h"
#include "support/rows_text.h"
#include "support/temp_folder.h"
#include "support/view_points.h"
#include "support/window_fixture.h"
#include "support/window_manager.h"
#include "support/window_stacking.h"
#include "x11/graphics.h"
#include "x11/new_window_keys.h"
#include "x11/window.h"
#include "x11/window_port.h"

namespace qv {
namespace {

using test::RowsText;
using test::Screenshot;
using test::Shell;

// The keys typed on, and the row they make in an empty notebook.
constexpr const char* KEYS = "5 plus 6 Return";
constexpr int KEY_PRESSES = 4;

// Whether `window` belongs to the shell `shell`.
bool InShell(::Window window, Widget shell) {
    for (Widget w = XtWindowToWidget(xgGraph.xoDisplay, window); w != nullptr; w = XtParent(w)) {
        if (w == shell) {
            return true;
        }
    }
    return false;
}

// Stops the program as it makes the shell of a new top-level window (before it is realized or
// mapped) and types the keys then, as a user's hands do while a loaded machine holds the
// program there. Records each press as the server addressed it. Installed for a scope; once.
class TypedAsTheWindowIsMade {
public:
    explicit TypedAsTheWindowIsMade(Widget behind, std::string keys = KEYS)
        : behind(behind)
        , keys(std::move(keys)) {
        hooks = XtHooksOfDisplay(xgGraph.xoDisplay);
        XtAddCallback(hooks, XtNcreateHook, &Created, this);
    }
    ~TypedAsTheWindowIsMade() { XtRemoveCallback(hooks, XtNcreateHook, &Created, this); }
    TypedAsTheWindowIsMade(const TypedAsTheWindowIsMade&) = delete;
    TypedAsTheWindowIsMade& operator=(const TypedAsTheWindowIsMade&) = delete;
    TypedAsTheWindowIsMade(TypedAsTheWindowIsMade&&) = delete;
    TypedAsTheWindowIsMade& operator=(TypedAsTheWindowIsMade&&) = delete;

    // The presses but Shift's, as the server sent them, read off the queue when typed.
    std::vector<XKeyEvent> presses;
    bool typed = false;

private:
    static Bool NotePress(Display* /*display*/, XEvent* event, XPointer arg) noexcept {
        if (event->type == KeyPress && !IsModifierKey(XLookupKeysym(&event->xkey, 0))) {
            reinterpret_cast<TypedAsTheWindowIsMade*>(arg)->presses.push_back(event->xkey);
        }
        return False;
    }

    static void Created(Widget /*hooks*/, XtPointer client, XtPointer call) noexcept {
        auto* self = static_cast<TypedAsTheWindowIsMade*>(client);
        const auto* made = static_cast<XtCreateHookDataRec*>(call);
        if (self->typed || made->widget == self->behind || !XtIsTopLevelShell(made->widget)) {
            return;
        }
        self->typed = true;
        // Whatever the program asked so far (a menu taken down) is done before the keys come.
        XSync(xgGraph.xoDisplay, False);
        Shell("xdotool key --delay 15 " + self->keys);
        XSync(xgGraph.xoDisplay, False);
        XEvent event{};
        (void)XCheckIfEvent(xgGraph.xoDisplay, &event, &NotePress,
                            reinterpret_cast<XPointer>(self));
    }

    Widget behind;
    std::string keys;
    Widget hooks = nullptr;
};

struct NewCase {
    const char* name;
    // File > New Notebook clicked, or Ctrl+N typed.
    bool fromTheMenu;
    // The pointer over the notebook's drawing area, or off every window.
    bool overTheNotebook;
    bool managed;
};

class NewWindowKeys : public test::BareOrManaged<test::WindowFixture, NewCase> {};

TEST_P(NewWindowKeys, KeysTypedBeforeTheNewNotebookShowsReachIt) {
    FileView* behind = test::NewNotebookAt(100, 150);
    ASSERT_NE(behind, nullptr);
    test::FocusNotebook(behind);
    const uint64_t mark = test::KeysRead();
    Shell("xdotool key --delay 15 7 Return");
    ASSERT_TRUE(test::WaitUntilIdle(mark, 2));
    const std::string held = RowsText(*behind->notebook);
    ASSERT_NE(held.find('7'), std::string::npos) << held;
    Widget behindShell = test::ShellOf(behind);
    Shell(GetParam().overTheNotebook
              ? "xdotool mousemove --window " +
                    std::to_string(XtWindow(test::WindowOf(behind)->port()->drawArea())) +
                    " 150 100"
              : "xdotool mousemove 1250 1000");
    test::FocusNotebook(behind);
    FileView* opened = nullptr;
    {
        const TypedAsTheWindowIsMade keys(behindShell);
        if (GetParam().fromTheMenu) {
            test::ChooseMenu(behind, {"FileMenu", "FileNewNotebook"});
        } else {
            Shell("xdotool key ctrl+n");
        }
        ASSERT_TRUE(test::HandleUntil([&keys, behind, &opened] {
            opened = _frontFileView != behind ? _frontFileView : nullptr;
            return keys.typed && opened != nullptr;
        })) << "no new notebook";
        // The premise, by the server's addressing: every key went to the notebook behind.
        ASSERT_EQ(keys.presses.size(), static_cast<size_t>(KEY_PRESSES));
        for (const XKeyEvent& press : keys.presses) {
            EXPECT_TRUE(InShell(press.window, behindShell)) << "a key did not go to the notebook";
        }
    }
    const bool reached = test::HandleUntil([behind, opened, &held] {
        return RowsText(*opened->notebook).find("5+6") != std::string::npos ||
               RowsText(*behind->notebook) != held;
    });
    EXPECT_TRUE(test::WaitUntilIdle());
    Screenshot(std::string("new-window-keys-") + GetParam().name + ".png");
    EXPECT_TRUE(reached) << "the keys reached no notebook";
    EXPECT_EQ(RowsText(*behind->notebook), held) << "the notebook behind was changed";
    const std::string made = RowsText(*opened->notebook);
    EXPECT_NE(made.find("5+6"), std::string::npos) << made;
    EXPECT_EQ(made.find('7'), std::string::npos) << made;
}

std::string NewCaseName(const ::testing::TestParamInfo<NewCase>& param) {
    return param.param.name;
}

INSTANTIATE_TEST_SUITE_P(Commands, NewWindowKeys,
                         ::testing::Values(NewCase{"CtrlNOverBare", false, true, false},
                                           NewCase{"CtrlNOffBare", false, false, false},
                                           NewCase{"MenuOverBare", true, true, false},
                                           NewCase{"MenuOffBare", true, false, false},
                                           NewCase{"CtrlNOverOpenbox", false, true, true},
                                           NewCase{"CtrlNOffOpenbox", false, false, true},
                                           NewCase{"MenuOverOpenbox", true, true, true},
                                           NewCase{"MenuOffOpenbox", true, false, true}),
                         NewCaseName);

// The open notebooks but `behind`.
std::vector<FileView*> OthersThan(const FileView* behind) {
    std::vector<FileView*> others;
    for (FileView* view = _fileViewList; view != nullptr; view = view->nextFileView) {
        if (view != behind) {
            others.push_back(view);
        }
    }
    return others;
}

// A notebook in front, focused, holding the row 7.
FileView* NotebookWithARow() {
    FileView* behind = test::NewNotebookAt(100, 150);
    if (behind == nullptr) {
        return nullptr;
    }
    test::FocusNotebook(behind);
    const uint64_t mark = test::KeysRead();
    Shell("xdotool key --delay 15 7 Return");
    EXPECT_TRUE(test::WaitUntilIdle(mark, 2));
    EXPECT_NE(RowsText(*behind->notebook).find('7'), std::string::npos);
    return behind;
}

using ClosedNewWindowKeys = test::BareOrManaged<test::WindowFixture>;

// Ctrl+N, then at once Ctrl+W and a row: the new notebook opens and closes, and the row is
// in the notebook the keys were typed at.
TEST_P(ClosedNewWindowKeys, KeysAfterCtrlNAndCtrlWReachTheNotebookTypedAt) {
    FileView* behind = NotebookWithARow();
    ASSERT_NE(behind, nullptr);
    Widget behindShell = test::ShellOf(behind);
    Shell("xdotool mousemove 1250 1000");
    test::FocusNotebook(behind);
    {
        TypedAsTheWindowIsMade keys(behindShell, "ctrl+w 5 plus 6 Return");
        Shell("xdotool key ctrl+n");
        ASSERT_TRUE(test::HandleUntil([&keys] { return keys.typed; })) << "no new notebook";
        // The premise, by the server's addressing: every key went to the notebook behind.
        ASSERT_EQ(keys.presses.size(), 5U);
        for (const XKeyEvent& press : keys.presses) {
            EXPECT_TRUE(InShell(press.window, behindShell)) << "a key did not go to the notebook";
        }
    }
    const bool reached = test::HandleUntil([behind] {
        return RowsText(*behind->notebook).find("5+6") != std::string::npos &&
               OthersThan(behind).empty();
    });
    EXPECT_TRUE(test::WaitUntilIdle());
    Screenshot("closed-new-window-keys" + Suffix() + ".png");
    EXPECT_TRUE(reached) << "the row did not reach the notebook typed at: "
                         << RowsText(*behind->notebook);
    EXPECT_TRUE(OthersThan(behind).empty()) << "the new notebook was not closed";
    const std::string now = RowsText(*behind->notebook);
    EXPECT_NE(now.find('7'), std::string::npos) << "the row typed before was lost: " << now;
    EXPECT_LT(now.find('7'), now.find("5+6")) << now;
    EXPECT_FALSE(xKeysWaitForNewWindow()) << "keys are still held";
}

INSTANTIATE_TEST_SUITE_P(Managers, ClosedNewWindowKeys, ::testing::Values(false, true),
                         qv::test::BareOrManagedName);

// New top-level windows start minimized for a scope, as `-xrm '*iconic: true'` makes them.
class StartMinimized {
public:
    StartMinimized() { Put("*iconic: true"); }
    ~StartMinimized() { Put("*iconic: false"); }
    StartMinimized(const StartMinimized&) = delete;
    StartMinimized& operator=(const StartMinimized&) = delete;
    StartMinimized(StartMinimized&&) = delete;
    StartMinimized& operator=(StartMinimized&&) = delete;

private:
    static void Put(const char* line) {
        XrmDatabase database = XtDatabase(xgGraph.xoDisplay);
        XrmPutLineResource(&database, line);
    }
};

// Whether the window manager shows `shell` minimized (its WM_STATE says so).
bool Minimized(Widget shell) {
    if (shell == nullptr || XtWindow(shell) == 0) {
        return false;
    }
    Display* display = xgGraph.xoDisplay;
    const Atom wmState = XInternAtom(display, "WM_STATE", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, XtWindow(shell), wmState, 0, 1, False, wmState, &type, &format,
                           &count, &after, &data) != Success ||
        data == nullptr) {
        return false;
    }
    const bool iconic = format == 32 && count == 1 && *reinterpret_cast<long*>(data) == IconicState;
    XFree(data);
    return iconic;
}

struct MinimizedCase {
    const char* name;
    // The user clicks into the old notebook before typing.
    bool click;
};

// Names the case in the test's output.
void PrintTo(const MinimizedCase& c, std::ostream* out) {
    *out << c.name;
}

class MinimizedNewWindowKeys : public test::WindowFixture,
                               public ::testing::WithParamInterface<MinimizedCase> {
protected:
    void SetUp() override {
        test::WindowFixture::SetUp();
        manager = std::make_unique<test::WindowManager>();
        ASSERT_TRUE(manager->running()) << "the window manager did not start";
    }
    void TearDown() override {
        test::WindowFixture::TearDown();
        manager.reset();
    }

    std::unique_ptr<test::WindowManager> manager;
};

// The program's windows start minimized; the old notebook is on the screen. Ctrl+N: the new
// notebook starts minimized and never gets the focus. Rows typed on at the old one stay there.
TEST_P(MinimizedNewWindowKeys, RowsTypedAtTheOldNotebookStayThere) {
    FileView* behind = NotebookWithARow();
    ASSERT_NE(behind, nullptr);
    FileView* opened = nullptr;
    {
        const StartMinimized minimized;
        Shell("xdotool key ctrl+n");
        ASSERT_TRUE(test::HandleUntil([behind, &opened] {
            const std::vector<FileView*> others = OthersThan(behind);
            opened = others.empty() ? nullptr : others.front();
            return opened != nullptr && Minimized(test::ShellOf(opened));
        })) << "no new notebook minimized";
    }
    if (GetParam().click) {
        Shell("xdotool mousemove --window " +
              std::to_string(XtWindow(test::WindowOf(behind)->port()->drawArea())) +
              " 150 100 click 1");
    }
    for (const char* row : {"1 plus 2 Return", "3 plus 4 Return", "5 plus 6 Return"}) {
        const uint64_t mark = test::KeysRead();
        Shell(std::string("xdotool key --delay 15 ") + row);
        EXPECT_TRUE(test::WaitUntilIdle(mark, 4));
    }
    const bool stayed = test::HandleUntil([behind] {
        const std::string rows = RowsText(*behind->notebook);
        return rows.find("1+2") != std::string::npos && rows.find("3+4") != std::string::npos &&
               rows.find("5+6") != std::string::npos;
    });
    Screenshot(std::string("minimized-new-window-keys-") + GetParam().name + ".png");
    EXPECT_TRUE(stayed) << "the rows are not in the notebook typed at: "
                        << RowsText(*behind->notebook);
    const std::string made = RowsText(*opened->notebook);
    EXPECT_EQ(made.find('+'), std::string::npos) << made;
    EXPECT_FALSE(xKeysWaitForNewWindow()) << "keys are still held";
}

std::string MinimizedCaseName(const ::testing::TestParamInfo<MinimizedCase>& param) {
    return param.param.name;
}

INSTANTIATE_TEST_SUITE_P(Openbox, MinimizedNewWindowKeys,
                         ::testing::Values(MinimizedCase{"TypedOn", false},
                                           MinimizedCase{"AfterAClick", true}),
                         MinimizedCaseName);

// The running file dialog; null while none is.
Widget OpenFileDialog() {
    return XtNameToWidget(xDialogParentShell(), "*fileselection");
}

// Chooses `path` in the file dialog with Return once it is on the screen, and at its OK types
// the keys, while the program is stopped there, before the dialog is taken off the screen.
// Records each press as the server addressed it.
class TypedAtTheChoice {
public:
    explicit TypedAtTheChoice(std::string path)
        : path(std::move(path)) {
        test::WhenFoundShown(OpenFileDialog, [this](Widget dialog) { choose(dialog); });
    }

    std::vector<XKeyEvent> presses;
    // How many of them the server sent to the file dialog.
    size_t atDialog = 0;
    bool typed = false;

private:
    void choose(Widget dialog) {
        XtAddCallback(dialog, XmNokCallback, &Chosen, this);
        Widget text = XmFileSelectionBoxGetChild(dialog, XmDIALOG_TEXT);
        XmTextSetString(text, const_cast<char*>(path.c_str()));
        (void)XmProcessTraversal(text, XmTRAVERSE_CURRENT);
        ASSERT_TRUE(test::WaitUntilQuestionSeenLongEnough());
        Shell("xdotool key Return");
    }

    static Bool NotePress(Display* /*display*/, XEvent* event, XPointer arg) noexcept {
        if (event->type == KeyPress && !IsModifierKey(XLookupKeysym(&event->xkey, 0))) {
            reinterpret_cast<TypedAtTheChoice*>(arg)->presses.push_back(event->xkey);
        }
        return False;
    }

    // Called after the program took the choice, which asked for the dialog to go.
    static void Chosen(Widget dialog, XtPointer client, XtPointer /*call*/) noexcept {
        auto* self = static_cast<TypedAtTheChoice*>(client);
        self->typed = true;
        Shell("xdotool key --delay 15 5 plus 6 Return");
        XSync(xgGraph.xoDisplay, False);
        XEvent event{};
        (void)XCheckIfEvent(xgGraph.xoDisplay, &event, &NotePress,
                            reinterpret_cast<XPointer>(self));
        // Told while the dialog's windows are still the program's.
        for (const XKeyEvent& press : self->presses) {
            self->atDialog += InShell(press.window, XtParent(dialog)) ? 1 : 0;
        }
    }

    std::string path;
};

constexpr const char* GOOD = "~v356 200\n~w300 300 400 300 0 0 0 0 ~A(x=2)~p0\n0 ~e\n";
constexpr const char* NOT_A_NOTEBOOK = "these are not the rows of a notebook\n";

class OpenChoiceKeys : public test::WindowFixture {
protected:
    void TearDown() override {
        (void)test::EndSteps();
        test::WindowFixture::TearDown();
    }

    // Ctrl+O at the notebook, the file chosen and the keys typed at the choice; checks that
    // every key reached the dialog.
    void OpenTypingOn(FileView* behind, const std::string& name) {
        Shell("xdotool mousemove 1250 1000");
        test::FocusNotebook(behind);
        TypedAtTheChoice keys(folder.path() + "/" + name);
        Shell("xdotool key ctrl+o");
        ASSERT_TRUE(test::HandleUntil([&keys] { return keys.typed; })) << "no choice made";
        // The premise, by the server's addressing: every key went to the file dialog.
        ASSERT_EQ(keys.presses.size(), 4U);
        EXPECT_EQ(keys.atDialog, keys.presses.size()) << "a key did not go to the file dialog";
    }

    test::TempFolder folder{"qv-open-choice-keys"};
};

TEST_F(OpenChoiceKeys, KeysTypedAsTheFileIsChosenReachTheNewNotebook) {
    folder.writeFile("good.pld", GOOD);
    FileView* behind = NotebookWithARow();
    ASSERT_NE(behind, nullptr);
    const std::string held = RowsText(*behind->notebook);
    OpenTypingOn(behind, "good.pld");
    FileView* opened = nullptr;
    const bool reached = test::HandleUntil([behind, &opened, &held] {
        const std::vector<FileView*> others = OthersThan(behind);
        opened = others.empty() ? nullptr : others.front();
        return (opened != nullptr &&
                RowsText(*opened->notebook).find("5+6") != std::string::npos) ||
               RowsText(*behind->notebook) != held;
    });
    EXPECT_TRUE(test::WaitUntilIdle());
    Screenshot("open-choice-keys-new-notebook.png");
    EXPECT_TRUE(reached) << "the keys reached no notebook";
    EXPECT_EQ(RowsText(*behind->notebook), held) << "the notebook behind was changed";
    ASSERT_NE(opened, nullptr) << "no notebook opened";
    const std::string made = RowsText(*opened->notebook);
    EXPECT_NE(made.find("x=2"), std::string::npos) << made;
    EXPECT_NE(made.find("5+6"), std::string::npos) << made;
    EXPECT_FALSE(xKeysWaitForNewWindow()) << "keys are still held";
}

TEST_F(OpenChoiceKeys, KeysTypedAsAFileThatIsNoNotebookIsChosenGoBack) {
    folder.writeFile("bad.pld", NOT_A_NOTEBOOK);
    FileView* behind = NotebookWithARow();
    ASSERT_NE(behind, nullptr);
    bool alerted = false;
    test::WhenShown(rid_xErrorDialog, [&alerted](Widget /*dialog*/) {
        alerted = true;
        Screenshot("open-choice-keys-alert.png");
        // An alert keeps its own rule for Return: one typed once it could be read answers it.
        ASSERT_TRUE(test::WaitUntilQuestionSeenLongEnough());
        Shell("xdotool key Return");
    });
    OpenTypingOn(behind, "bad.pld");
    const bool back = test::HandleUntil(
        [behind] { return RowsText(*behind->notebook).find("5+6") != std::string::npos; });
    EXPECT_TRUE(test::WaitUntilIdle());
    Screenshot("open-choice-keys-back.png");
    EXPECT_TRUE(alerted) << "no alert said the file is no notebook";
    EXPECT_TRUE(back) << "the keys did not come back: " << RowsText(*behind->notebook);
    EXPECT_TRUE(OthersThan(behind).empty()) << "a notebook was opened";
    EXPECT_FALSE(xKeysWaitForNewWindow()) << "keys are still held";
}

} // namespace
} // namespace qv
