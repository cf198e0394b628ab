// A notebook with changes is closed and Save Changes comes on the screen; a Return reaches it
// the moment it has the focus, well before anyone can have read it (by the server's clock).
// That Return answers nothing: the bell rings, the question stays, the notebook stays open and
// its file unchanged. A Return typed once the question has been on the screen a while answers
// it with its default button: the notebook is saved and closed.

#include <chrono>
#include <cstdint>
#include <string>

#include <gtest/gtest.h>
// The X headers come after the test framework: their macros (None, Bool) are names to it.
#include <X11/Intrinsic.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include "display/file_view.h"
#include "notebook/notebook.h"
#include "notebook/open_notebook.h"
#include "support/app_display.h"
#include "support/bare_or_managed.h"
#include "support/bell_count.h"
#include "support/dialog_steps.h"
#include "support/pointer_actions.h"
#include "support/question_seen.h"
#include "support/rows_text.h"
#include "support/temp_folder.h"
#include "support/wait_bound.h"
#include "support/window_fixture.h"
#include "support/window_stacking.h"
#include "x11/graphics.h"
#include "x11/question_hold.h"

namespace qv {
namespace {

using test::Screenshot;
using test::Shell;

// How long after the question came on the screen, by the server's clock, the early Return is
// typed.
constexpr int32_t AFTER_SEEN = 10;

// A server time after the question came on the screen, in milliseconds (negative before); the
// 32-bit clock wraps around.
int32_t SinceSeen(Time time, Time seenAt) {
    return static_cast<int32_t>(static_cast<uint32_t>(time) - static_cast<uint32_t>(seenAt));
}

// Types Return as soon as the Save Changes question gets the focus (the program handles nothing
// meanwhile), through a connection of the test's own opened beforehand, as a keyboard would a
// few milliseconds later; keeps the press as the server stamped and addressed it. Installed for
// a scope; once.
class ReturnAtTheFocus {
public:
    ReturnAtTheFocus()
        : keyboard(XOpenDisplay(nullptr)) {
        active = this;
        if (keyboard != nullptr) {
            clock = XCreateSimpleWindow(keyboard, DefaultRootWindow(keyboard), 0, 0, 1, 1, 0, 0, 0);
            XSelectInput(keyboard, clock, PropertyChangeMask);
            tick = XInternAtom(keyboard, "_QV_TEST_CLOCK", False);
        }
        focusDispatcher = XtSetEventDispatcher(xgGraph.xoDisplay, FocusIn, &OnFocus);
    }
    ~ReturnAtTheFocus() {
        (void)XtSetEventDispatcher(xgGraph.xoDisplay, FocusIn, focusDispatcher);
        active = nullptr;
        if (keyboard != nullptr) {
            XCloseDisplay(keyboard);
        }
    }
    ReturnAtTheFocus(const ReturnAtTheFocus&) = delete;
    ReturnAtTheFocus& operator=(const ReturnAtTheFocus&) = delete;
    ReturnAtTheFocus(ReturnAtTheFocus&&) = delete;
    ReturnAtTheFocus& operator=(ReturnAtTheFocus&&) = delete;

    bool typed = false;
    XKeyEvent press{};
    // Whether the server sent the press to the question.
    bool atQuestion = false;
    // When the question came on the screen, by the server's clock.
    Time seenAt = 0;

private:
    static Bool NotePress(Display* display, XEvent* event, XPointer arg) noexcept {
        auto* self = reinterpret_cast<ReturnAtTheFocus*>(arg);
        if (event->type == KeyPress && self->press.time == 0) {
            self->press = event->xkey;
        }
        // The question's own notice of when it came on the screen, still to be read.
        if (event->type == PropertyNotify && self->seenAt == 0 &&
            event->xproperty.atom == XInternAtom(display, "_QV_QUESTION_SEEN", False)) {
            self->seenAt = event->xproperty.time;
        }
        return False;
    }

    static Boolean OnFocus(XEvent* event) noexcept {
        ReturnAtTheFocus* self = active;
        if (self == nullptr) {
            return False;
        }
        const Boolean handled = self->focusDispatcher(event);
        Widget question = test::SaveChangesQuestion();
        Widget shell = question != nullptr ? XtParent(question) : nullptr;
        if (!self->typed && shell != nullptr && XtWindow(shell) == event->xfocus.window) {
            self->typed = true;
            XSync(xgGraph.xoDisplay, False);
            self->typeReturn();
            XSync(xgGraph.xoDisplay, False);
            self->seenAt = xQuestionSeenAt();
            XEvent queued{};
            (void)XCheckIfEvent(xgGraph.xoDisplay, &queued, &NotePress,
                                reinterpret_cast<XPointer>(self));
            XEvent pressed{};
            pressed.xkey = self->press;
            self->atQuestion = self->press.time != 0 && xAimedAtQuestion(pressed);
        }
        return handled;
    }

    // The server's time now, read from the notice of a property changed on a window of the
    // test's own connection.
    Time serverNow() {
        unsigned char none = 0;
        XChangeProperty(keyboard, clock, tick, XA_INTEGER, 8, PropModeAppend, &none, 0);
        XEvent event{};
        XWindowEvent(keyboard, clock, PropertyChangeMask, &event);
        return event.xproperty.time;
    }

    // Types Return once the server's clock is AFTER_SEEN past the question's showing (at once
    // while the program has not read when that was).
    void typeReturn() {
        if (keyboard == nullptr) {
            return;
        }
        const Time seenAt = xQuestionSeenAt();
        const auto until = std::chrono::steady_clock::now() + test::WAIT_BOUND;
        while (seenAt != 0 && SinceSeen(serverNow(), seenAt) < AFTER_SEEN &&
               std::chrono::steady_clock::now() < until) {
        }
        const KeyCode code = XKeysymToKeycode(keyboard, XK_Return);
        XTestFakeKeyEvent(keyboard, code, True, CurrentTime);
        XTestFakeKeyEvent(keyboard, code, False, CurrentTime);
        XSync(keyboard, False);
    }

    static inline ReturnAtTheFocus* active = nullptr;
    Display* keyboard;
    ::Window clock = 0;
    Atom tick = 0;
    XtEventDispatchProc focusDispatcher = nullptr;
};

// Whether the view is still one of the open notebooks.
bool StillOpen(const FileView* view) {
    for (const FileView* open = _fileViewList; open != nullptr; open = open->nextFileView) {
        if (open == view) {
            return true;
        }
    }
    return false;
}

// What the program did at the question, seen when it had been up a while.
struct AtTheQuestion {
    bool asked = false;
    int bells = 0;
    bool open = false;
    std::string file;
};

class UnseenAnswer : public test::BareOrManaged<test::WindowFixture> {
protected:
    void TearDown() override {
        (void)test::EndSteps();
        BareOrManaged::TearDown();
    }

    test::TempFolder folder{"qv-unseen-answer"};
};

// A machine too loaded to type within a person's reaction of the question's showing cannot
// show the rule; the round is then played again.
constexpr int ROUNDS = 3;
constexpr const char* ORIGINAL = "~v356 200\n~w40 40 400 300 0 0 0 0 ~A(x=2)~p0\n0 ~e\n";

TEST_P(UnseenAnswer, AReturnAsSaveChangesShowsAnswersNothingAndALaterOneDoes) {
    for (int round = 1; round <= ROUNDS; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        folder.writeFile("work.pld", ORIGINAL);
        const std::string path = folder.path() + "/work.pld";
        FileView* view = FileViewOf(OpenNotebookFile(path, false));
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(test::HandleUntil([view] { return test::InSight(view); }));
        test::FocusNotebook(view);
        const uint64_t mark = test::KeysRead();
        Shell("xdotool key --delay 15 7 Return");
        ASSERT_TRUE(test::WaitUntilIdle(mark, 2));
        ASSERT_TRUE(view->notebook->changed);

        const test::BellCount bells;
        AtTheQuestion seen;
        test::WhenFoundShown(test::SaveChangesQuestion, [&](Widget /*dialog*/) {
            seen.asked = true;
            (void)test::HandleUntil([&bells] { return bells.rings > 0; });
            seen.bells = bells.rings;
            seen.open = StillOpen(view);
            seen.file = test::readWholeFile(path).text;
            Screenshot("unseen-answer-1-question-stays" + Suffix() + ".png");
            ASSERT_TRUE(test::WaitUntilQuestionSeenLongEnough());
            Shell("xdotool key Return");
        });
        test::CloseFoundIfStillShown(test::SaveChangesQuestion, "Cancel", 20000);
        ReturnAtTheFocus early;
        test::ChooseMenu(view, {"FileMenu", "FileCloseNotebook"});
        const bool closed = test::HandleUntil([view] { return !StillOpen(view); });
        const bool stepsRan = test::EndSteps();
        const int32_t since = SinceSeen(early.press.time, early.seenAt);
        if (seen.asked && early.typed && early.seenAt != 0 && since >= 0 &&
            static_cast<Time>(since) >= QUESTION_SOONEST_REACTION && round < ROUNDS) {
            // The Return came too late to be refused: nothing to judge by this round.
            continue;
        }
        ASSERT_TRUE(early.typed) << "the question never had the focus";
        // The premise, by the server: the Return went to the question, stamped less than a
        // person's reaction after it came on the screen.
        EXPECT_TRUE(early.atQuestion) << "the early Return went elsewhere";
        ASSERT_NE(early.seenAt, 0U) << "the question's showing was never told";
        EXPECT_LT(since, static_cast<int32_t>(QUESTION_SOONEST_REACTION));
        EXPECT_TRUE(seen.asked) << "the early Return answered the question";
        EXPECT_TRUE(stepsRan);
        EXPECT_GE(seen.bells, 1) << "the early Return rang no bell";
        EXPECT_TRUE(seen.open) << "the notebook closed on the early Return";
        EXPECT_EQ(seen.file, ORIGINAL) << "the notebook was saved on the early Return";
        EXPECT_TRUE(closed) << "the later Return did not answer the question";
        const std::string saved = test::readWholeFile(path).text;
        EXPECT_NE(saved.find('7'), std::string::npos) << "the later Return did not save:\n"
                                                      << saved;
        return;
    }
}

INSTANTIATE_TEST_SUITE_P(Managers, UnseenAnswer, ::testing::Values(false, true),
                         qv::test::BareOrManagedName);

} // namespace
} // namespace qv
