#pragma once

// While a question runs it is the only thing in the program that takes input. Presses, keys
// and menu choices aimed at a notebook, its menu bar or the palette do nothing but ring the bell
// and bring the question forward with the focus; exposes, resizes, focus changes, the window
// manager's close and the idle update go on. Every loop that dispatches events (the question's
// own, a menu's, a drag's, a popup field's) passes each press and key through the innermost
// question first, as does the code that reads the queue itself for Escape.
//
// The one exception is typing ahead: a key typed at a notebook before its question was on the
// screen was typed on from before the question, for that notebook, whatever the question holds
// (a text field, only buttons) and whichever the key (a letter, Return): it waits, in the order
// typed, and reaches the notebook once no question holds the program any more (see
// typed_ahead_keys.h). A question that holds only buttons has no use for a character: one
// typed at it so soon after it came on the screen that nobody could have seen it yet (less than
// a person's quickest reaction, by the server's own clock of the keys, so however slowly the
// program came to it) was typed on at the notebook from before, and waits for it the same way.
// So does a character typed that soon at the notebook itself, whatever the question holds: the
// question takes the focus only a moment after its map (from the program, or from a window
// manager once it has framed it), and a key typed meanwhile still goes to the notebook.
//
// A key that would press one of the question's buttons (Return, keypad Enter, a space) and
// reaches it that soon after it came on the screen answers nothing: it rings the bell and the
// question stays, as one typed then at the notebook it came from does.
//
// A question also takes the keyboard focus as soon as it is on the screen, and comes above
// every notebook: a window manager would move the focus to it; without one nobody does. Once
// the last question ends, however it ends, the focus goes back to the notebook in front, so
// the next key typed reaches it: without a window manager nobody else would move it, and a
// window manager may hand it to the palette.

#include <X11/Xlib.h>

struct _WidgetRec; // NOLINT(bugprone-reserved-identifier): an X type

namespace qv {

// The first text field of a dialog, in the order its items were made; null when none.
[[nodiscard]] _WidgetRec* xFirstTextField(_WidgetRec* w);

// Makes a question's dialog (its top widget, inside its dialog shell) full-application modal,
// before it is managed: while it is up, the toolkit dispatches no press or key to any other
// window of the program, and window managers that read the style treat it as modal too.
void xMakeQuestionModal(_WidgetRec* dialog);

// One run of a question, from before its dialog is first shown until its answer.
class QuestionHold {
public:
    // `dialog`: the question's top widget, inside its dialog shell, managed already.
    explicit QuestionHold(_WidgetRec* dialog);
    ~QuestionHold();
    QuestionHold(const QuestionHold&) = delete;
    QuestionHold& operator=(const QuestionHold&) = delete;
    QuestionHold(QuestionHold&&) = delete;
    QuestionHold& operator=(QuestionHold&&) = delete;

    // Looks at an event about to be dispatched: true when it is not to be dispatched (held for
    // later, or refused). May send a key meant for the question to its focus item.
    [[nodiscard]] bool gate(XEvent& event);

    // Raises the question and gives it the focus, once it is on the screen.
    void bringForward();

    // Ends the question as cancelled: its dialog is taken down, which each question's loop reads
    // as no answer.
    void cancel();

    // The server's time when it was first on the screen (0 before its notice came).
    [[nodiscard]] Time seenTime() const { return seenAt; }

    // The question's top widget; null once it is destroyed.
    [[nodiscard]] _WidgetRec* questionDialog() const { return dialog; }

    // The question asked last, null while none runs.
    static QuestionHold* innermost;

    // Whether `window` is one of the question's own (its shell, or a menu posted inside it).
    [[nodiscard]] bool inQuestion(Window window) const;

    // Called by the toolkit.
    void noteShell(const XEvent& event);
    void letGo() { dialog = nullptr, shell = nullptr; }

private:
    // A key typed at the question: with the focus on its shell itself, the key goes to its focus
    // item.
    bool typedAtQuestion(XEvent& event);
    // A key or press aimed anywhere else.
    bool aimedElsewhere(XEvent& event);
    // Sends the key to the question's focus item (false: to be dispatched there).
    bool toFocusItem(XEvent& event);
    // A character typed at a question of buttons only before anyone could have seen it: held
    // for the notebook it was typed on at.
    bool typedOnAtQuestion(XEvent& event);
    // A key that would press one of its buttons (Return, keypad Enter, space) typed at the
    // question before anyone could have seen it: refused with the bell, the question stays.
    bool answeredUnseen(XEvent& event);
    // A character typed at the notebook the question came from, after its map but before
    // anyone could have seen it.
    [[nodiscard]] bool typedOnAtNotebook(XKeyEvent& key) const;
    // Asks the server for its time once the question is first on the screen: the notice of a
    // property of its own changed brings it.
    void stampSeen();

    _WidgetRec* dialog = nullptr;
    _WidgetRec* shell = nullptr;
    // Mapped: keys read after this were typed with the question on the screen.
    bool shown = false;
    // Seen on the screen since it was mapped (under a window manager its frame comes after the
    // window): the focus can only go to a viewable window.
    bool seen = false;
    // Put into a frame by a window manager.
    bool framed = false;
    // The server's time when it was first on the screen, once its notice came (0 before).
    Time seenAt = 0;
    bool stamped = false;
    QuestionHold* outer = nullptr;
    // The notebook's window that had the keys when the question was asked.
    Window typedAt = 0;
};

// The quickest a person reacts to a window that comes on the screen, in the server's
// milliseconds: a key typed sooner was on its way before.
inline constexpr Time QUESTION_SOONEST_REACTION = 250;

// Whether a key the server stamped `key` came before anyone could have seen a question first on
// the screen at `seenAt` (0: its time not known yet, so the key was read before it came): less
// than QUESTION_SOONEST_REACTION after it, or before it.
[[nodiscard]] bool xTypedBeforeSeen(Time key, Time seenAt);

// The server's time when the running question was first on the screen; 0 while none runs or
// before its notice came.
[[nodiscard]] Time xQuestionSeenAt();

// Whether a question holds the program now.
[[nodiscard]] bool xQuestionHolds();

// Refuses an action aimed outside the running question: rings the bell and brings the question
// forward. True when a question runs (the action is not to happen).
bool xRefuseDuringQuestion();

// Ends the running question as cancelled; false when none runs.
bool xCancelQuestion();

// Whether a key or press is aimed at the running question (its shell or a menu posted inside
// it). Asks the server nothing.
[[nodiscard]] bool xAimedAtQuestion(const XEvent& event);

// Passes an event read from the queue outside the toolkit's dispatch through the running
// question: true when it was taken (held or refused) and is not to be looked at further.
[[nodiscard]] bool xQuestionTakes(XEvent& event);

} // namespace qv
