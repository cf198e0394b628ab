// A user opens a new notebook from the one in front (Ctrl+N, or File > New Notebook) and types
// on at once, before the new window is on the screen with the focus: the server sends those
// keys to the notebook behind. They were typed for the new notebook and reach it, in their
// order; the notebook behind keeps what it held. The race is forced: the program is stopped as
// it makes the new window's shell, before the window is mapped, and the keys are typed then.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
// The X headers come after the test framework: their macros (None, Bool) are names to it.
#include <X11/Intrinsic.h>
#include <X11/Shell.h>
#include <X11/StringDefs.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "display/file_view.h"
#include "notebook/notebook.h"
#include "support/app_display.h"
#include "support/pointer_actions.h"
#include "support/rows_text.h"
#include "support/view_points.h"
#include "support/window_fixture.h"
#include "support/window_manager.h"
#include "support/window_stacking.h"
#include "x11/graphics.h"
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
    explicit TypedAsTheWindowIsMade(Widget behind)
        : behind(behind) {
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
        Shell(std::string("xdotool key --delay 15 ") + KEYS);
        XSync(xgGraph.xoDisplay, False);
        XEvent event{};
        (void)XCheckIfEvent(xgGraph.xoDisplay, &event, &NotePress,
                            reinterpret_cast<XPointer>(self));
    }

    Widget behind;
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

class NewWindowKeys : public test::WindowFixture, public ::testing::WithParamInterface<NewCase> {
protected:
    void SetUp() override {
        test::WindowFixture::SetUp();
        if (GetParam().managed) {
            manager = std::make_unique<test::WindowManager>();
            ASSERT_TRUE(manager->running()) << "the window manager did not start";
        }
    }
    // The program's windows go before the manager.
    void TearDown() override {
        test::WindowFixture::TearDown();
        manager.reset();
    }

    std::unique_ptr<test::WindowManager> manager;
};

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

} // namespace
} // namespace qv
