// A seeded walk over two or three notebook windows and their questions: a notebook asks a
// question, and while it is up the user types at the windows, clicks them, chooses their menu
// items, chooses Close and Quit, closes windows through the window manager and presses Escape;
// at other times the user makes and closes notebooks and starts to quit. While a question is up
// it is the only thing taking input: nothing the user aims at a notebook reaches any, a window
// closed through the window manager cancels the question and stays, and Escape stops nothing.
// After every step: each notebook holds exactly the letters typed at it while no question was
// up (none lost, doubled or gone to another window), a question that is up is above every
// notebook with the focus, every notebook is still open, and a notebook no step aimed at has
// the rows it had. No alert comes (a stopped command would say so).
//
// The seeds: QV_WALK_SEEDS ("1-50", or a list "3,11") when set, as bench/question_walk.sh runs
// every seed from 1 to 50; otherwise three fixed ones.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>
// The X headers come after the test framework: their macros (None, Bool) are names to it.
#include <X11/Intrinsic.h>
#include <Xm/Xm.h>

#include "base/error_stack.h"
#include "dialogs/name_dialogs.h"
#include "dispatch/dispatch.h"
#include "dispatch/file_commands.h"
#include "display/file_view.h"
#include "gen/rids.h"
#include "math/statement.h"
#include "math/store.h"
#include "math/type_chars.h"
#include "math/types.h"
#include "notebook/notebook.h"
#include "support/app_display.h"
#include "support/dialog_steps.h"
#include "support/expr_text.h"
#include "support/no_key_repeat.h"
#include "support/pointer_actions.h"
#include "support/question_seen.h"
#include "support/rows_text.h"
#include "support/view_points.h"
#include "support/window_fixture.h"
#include "support/window_stacking.h"
#include "x11/app_context.h"
#include "x11/graphics.h"
#include "x11/runner_seam.h"

namespace qv {
namespace {

using test::RowsText;
using test::Settle;

// The letters each notebook is typed, by the order the notebooks were made: no command of the
// walk writes any of them (a template that copies what is selected is given an empty slot
// first).
constexpr const char* LETTERS[] = {"qw", "zk", "jy"};
// Typed to give a template an empty slot: an operator, none of the letters, and a key of its
// own (no Shift press), so that it is counted as one key read.
constexpr char EMPTY_SLOT_KEY = '-';
static_assert(std::none_of(std::begin(LETTERS), std::end(LETTERS), [](const char* letters) {
    return std::string_view(letters).find(EMPTY_SLOT_KEY) != std::string_view::npos;
}));
constexpr size_t MAX_NOTEBOOKS = 3;

struct Book {
    FileView* view = nullptr;
    std::string letters;
    // Its place on the screen, one of MAX_NOTEBOOKS.
    size_t slot = 0;
    // Letters typed at it, each counted.
    std::map<char, int> typed;
    std::string rows;
};

// Menu items that act on the notebook they are chosen in. A template with a variable copies
// the selected part and the variable it fails to evaluate at (a typed name again) unless what
// is selected is an empty slot.
struct RowItem {
    const char* name;
    std::initializer_list<const char*> path;
    bool copiesSelection = false;
};
const RowItem ROW_ITEMS[] = {
    {"IStatementsMAssum", {"InsertMenu", "IStatementsMenu", "IStatementsMAssum"}},
    {"IInsFence__i1", {"InsertMenu", "IInsFenceMenu", "IInsFence__i1"}},
    {"IDeriv__i1", {"InsertMenu", "IDerivMenu", "IDeriv__i1"}, true},
};

// Cancels every Save Changes question shown, from a timer once started (a timer runs inside the
// question's own loop), so that a quit the walk starts never ends the program.
struct SaveChangesCanceller {
    XtIntervalId timer = 0;
    int shown = 0;

    static void Tick(XtPointer client, XtIntervalId* /*id*/) {
        auto* self = static_cast<SaveChangesCanceller*>(client);
        if (Widget dialog = test::SaveChangesQuestion()) {
            ++self->shown;
            if (Widget cancel = XtNameToWidget(dialog, "Cancel")) {
                XtCallCallbacks(cancel, XmNactivateCallback, nullptr);
            }
        }
        self->timer = XtAppAddTimeOut(xAppContext(), 200, &Tick, self);
    }
    void start() { timer = XtAppAddTimeOut(xAppContext(), 100, &Tick, this); }
    SaveChangesCanceller() = default;
    ~SaveChangesCanceller() {
        if (timer != 0) {
            XtRemoveTimeOut(timer);
        }
    }
    SaveChangesCanceller(const SaveChangesCanceller&) = delete;
    SaveChangesCanceller& operator=(const SaveChangesCanceller&) = delete;
    SaveChangesCanceller(SaveChangesCanceller&&) = delete;
    SaveChangesCanceller& operator=(SaveChangesCanceller&&) = delete;
};

class QuestionWalk {
public:
    QuestionWalk(uint32_t seed, int steps)
        : random(seed)
        , stepsLeft(steps) {}
    ~QuestionWalk() { disarm(); }
    QuestionWalk(const QuestionWalk&) = delete;
    QuestionWalk& operator=(const QuestionWalk&) = delete;
    QuestionWalk(QuestionWalk&&) = delete;
    QuestionWalk& operator=(QuestionWalk&&) = delete;

    // The first fault, empty when none.
    std::string run() {
        while (books.size() < 2) {
            newNotebook();
        }
        while (stepsLeft > 0 && fault.empty()) {
            --stepsLeft;
            step();
        }
        disarm();
        return fault;
    }

    // Every step taken, for the report of a fault.
    std::vector<std::string> taken;

private:
    std::mt19937 random;
    int stepsLeft = 0;
    std::vector<Book> books;
    std::string fault;
    // The question up and the notebook that asked it.
    Widget question = nullptr;
    Book* asking = nullptr;
    // The question was ended from outside (a window closed through the window manager).
    bool cancelled = false;

public:
    // The alerts shown, by runner name; null when not watched.
    const std::vector<std::string>* alerts = nullptr;

private:
    size_t pick(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random); }

    Book& anyBook() { return books[pick(books.size())]; }

    // A notebook other than the asking one, when there is one.
    Book* otherBook() {
        std::vector<Book*> others;
        for (Book& b : books) {
            if (&b != asking) {
                others.push_back(&b);
            }
        }
        return others.empty() ? nullptr : others[pick(others.size())];
    }

    // Each step is bounded: a step still running after STEP_BOUND_MS (a menu or a question
    // left waiting for a choice nobody makes) fails the seed, and Escape is pressed until it
    // ends; one that never ends stops the program with the steps taken.
    static constexpr unsigned long STEP_BOUND_MS = 45000;
    static constexpr int ESCAPES_BEFORE_GIVING_UP = 6;
    XtIntervalId watchdog = 0;
    int escapes = 0;

    static void Overdue(XtPointer client, XtIntervalId* /*id*/) {
        auto* self = static_cast<QuestionWalk*>(client);
        self->watchdog = 0;
        self->failWith("the step did not end within " + std::to_string(STEP_BOUND_MS / 1000) +
                       " s");
        if (++self->escapes > ESCAPES_BEFORE_GIVING_UP) {
            std::fprintf(stderr, "question walk stuck; steps:\n");
            for (const std::string& step : self->taken) {
                std::fprintf(stderr, "  %s\n", step.c_str());
            }
            std::abort();
        }
        test::Shell("xdotool key Escape");
        self->watchdog = XtAppAddTimeOut(xAppContext(), 5000, &Overdue, self);
    }

    void disarm() {
        if (watchdog != 0) {
            XtRemoveTimeOut(watchdog);
            watchdog = 0;
        }
    }

    void note(const std::string& what) {
        taken.push_back(what);
        disarm();
        watchdog = XtAppAddTimeOut(xAppContext(), STEP_BOUND_MS, &Overdue, this);
    }

    void failWith(const std::string& what) {
        if (fault.empty()) {
            fault = "after step " + std::to_string(taken.size()) + ": " + what;
        }
    }

    // Types `keys` at the notebook and waits until the program has read and handled them: the
    // notebooks are read only then, however loaded the machine.
    void typeAndWait(Book& b, const std::string& keys) {
        const uint64_t mark = test::KeysRead();
        test::TypeAtOnce(b.view, keys);
        if (!test::WaitUntilIdle(mark, keys.size())) {
            failWith("the keys typed at notebook " + std::to_string(indexOf(&b)) +
                     " never reached the program");
        }
    }

    void snapshot() {
        for (Book& b : books) {
            b.rows = RowsText(*b.view->notebook);
        }
    }

    size_t indexOf(const Book* book) const { return static_cast<size_t>(book - books.data()); }

    static bool isOpen(const FileView* view) {
        for (FileView* v = _fileViewList; v != nullptr; v = v->nextFileView) {
            if (v == view) {
                return true;
            }
        }
        return false;
    }

    // The checks after a step; `aimed` are the notebooks the step may change.
    void check(const std::set<const Book*>& aimed) {
        for (const Book& b : books) {
            if (!isOpen(b.view)) {
                failWith("notebook " + std::to_string(indexOf(&b)) + " closed under a question");
                return;
            }
        }
        if (alerts != nullptr && !alerts->empty()) {
            failWith("an alert came: " + alerts->front());
        }
        for (const Book& b : books) {
            const std::string rows = RowsText(*b.view->notebook);
            const std::string name = "notebook " + std::to_string(indexOf(&b));
            if (!aimed.contains(&b) && rows != b.rows) {
                failWith(name + " changed though no step aimed at it:\n" + b.rows + "->\n" + rows);
            }
            if (question != nullptr) {
                continue;
            }
            for (const Book& other : books) {
                for (const char c : other.letters) {
                    const int want =
                        &other == &b ? other.typed.contains(c) ? other.typed.at(c) : 0 : 0;
                    const auto have = static_cast<int>(std::count(rows.begin(), rows.end(), c));
                    if (have != want) {
                        failWith(name + " holds " + std::to_string(have) + " of '" +
                                 std::string(1, c) + "', typed " + std::to_string(want) + ":\n" +
                                 rows);
                    }
                }
            }
        }
        if (question != nullptr) {
            std::vector<Widget> shells;
            for (Book& b : books) {
                shells.push_back(test::ShellOf(b.view));
            }
            Widget shell = test::DialogShellOf(question);
            if (!test::StackedAbove(shell, shells)) {
                failWith("the question is behind a notebook");
            }
            if (!test::HasFocus(shell)) {
                failWith("the question has lost the focus");
            }
        }
        snapshot();
    }

    void step() {
        const size_t kind = pick(10);
        if (kind < 3) {
            typeAt(anyBook());
        } else if (kind < 5) {
            chooseRowItem(anyBook());
        } else if (kind < 7) {
            ask(anyBook());
        } else if (kind == 7) {
            clickAt(anyBook());
        } else if (kind == 8) {
            closeOrMake();
        } else {
            startToQuit(anyBook());
        }
    }

    // The steps that may come while a question is up, aimed at any window; false once the
    // question has ended (cancelled by a window closed through the window manager).
    bool stepWhileAsked() {
        Book* other = otherBook();
        const size_t kind = pick(9);
        if (other == nullptr || kind == 0) {
            typeAt(*asking);
        } else if (kind == 1) {
            typeAt(*other);
        } else if (kind == 2) {
            chooseRowItem(pick(2) == 0 ? *other : *asking);
        } else if (kind == 3) {
            clickAt(pick(2) == 0 ? *other : *asking);
        } else if (kind == 4) {
            close(pick(2) == 0 ? *other : *asking);
        } else if (kind == 5) {
            quitWhileAsked(pick(2) == 0 ? *other : *asking);
        } else if (kind == 6) {
            pressEscape();
        } else {
            return !closeThroughManager(pick(2) == 0 ? *other : *asking);
        }
        return true;
    }

    // Escape while the question is up stops nothing: the question stays, and the command goes
    // on once answered (a stopped one would say so in an alert).
    void pressEscape() {
        note("press Escape");
        const uint64_t mark = test::KeysRead();
        test::Shell("xdotool key Escape");
        if (!test::WaitUntilIdle(mark, 1)) {
            failWith("Escape never reached the program");
        }
        check({});
    }

    // Quit from a notebook's bar while the question is up: nothing happens (no Save Changes, no
    // notebook closed).
    void quitWhileAsked(Book& b) {
        note("quit from notebook " + std::to_string(indexOf(&b)) + " while asked");
        for (Book& each : books) {
            each.view->notebook->changed = true;
        }
        SaveChangesCanceller canceller;
        canceller.start();
        (void)test::ChooseShownMenu(test::MenuBarOf(b.view), {"FileMenu", "FileQuit"});
        Settle();
        if (canceller.shown > 0) {
            failWith("Save Changes came while a question was up");
        }
        for (Book& each : books) {
            each.view->notebook->changed = false;
        }
        check({});
    }

    // The window manager's close of a notebook while the question is up ends the question as
    // cancelled and keeps the window. True when the question has ended.
    bool closeThroughManager(Book& b) {
        note("close notebook " + std::to_string(indexOf(&b)) + " through the window manager");
        Widget shell = test::ShellOf(b.view);
        test::SendManagerClose(shell);
        // The close goes through the server to the program's own queue.
        (void)test::WaitUntilIdle();
        const bool ended = !test::Showing(question);
        if (!ended) {
            failWith("the question stayed up after a window was closed through the manager");
        }
        question = nullptr;
        cancelled = true;
        check({asking});
        return true;
    }

    void typeAt(Book& b) {
        std::string word;
        const size_t length = 1 + pick(3);
        for (size_t i = 0; i < length; ++i) {
            word += b.letters[pick(b.letters.size())];
        }
        note("type " + word + " at notebook " + std::to_string(indexOf(&b)));
        typeAndWait(b, word);
        // While a question is up the keys reach no notebook.
        if (question == nullptr) {
            for (const char c : word) {
                ++b.typed[c];
            }
        }
        check(question != nullptr ? std::set<const Book*>{} : std::set<const Book*>{&b});
    }

    // Whether the object the notebook's selection is in (a row by its expression) holds one of
    // the walk's letters; one that cannot be written is taken to hold one.
    static bool selectionHoldsLetters(const Book& b) {
        MathObj obj = b.view->notebook->selection[0].obj;
        if (obj == nullptr) {
            return false;
        }
        if (IsRowObj(obj)) {
            if (ObjType(obj) != OBJ_STATEMENT && ObjType(obj) != OBJ_CONCLUSION) {
                return true;
            }
            obj = StatementExpr(obj);
        }
        std::string text;
        try {
            text = test::WriteExpr(obj);
        } catch (const QvError&) {
            return true;
        }
        return std::any_of(std::begin(LETTERS), std::end(LETTERS), [&text](const char* letters) {
            return text.find_first_of(letters) != std::string::npos;
        });
    }

    // A template that copies what is selected, chosen while a letter typed at the notebook is
    // selected, would write the letter again: the user types an operator first, and the
    // template takes its new empty slot. With a question up the key would reach no notebook,
    // and no menu opens.
    void giveEmptySlot(Book& b) {
        if (question != nullptr || !selectionHoldsLetters(b)) {
            return;
        }
        note(std::string("type ") + EMPTY_SLOT_KEY + " at notebook " + std::to_string(indexOf(&b)));
        typeAndWait(b, std::string(1, EMPTY_SLOT_KEY));
        if (selectionHoldsLetters(b)) {
            failWith("an operator typed at notebook " + std::to_string(indexOf(&b)) +
                     " left a typed letter selected");
        }
        check({&b});
    }

    void chooseRowItem(Book& b) {
        reachMenus(b);
        const RowItem& item = ROW_ITEMS[pick(std::size(ROW_ITEMS))];
        if (item.copiesSelection) {
            giveEmptySlot(b);
        }
        note(std::string("menu ") + item.name + " of notebook " + std::to_string(indexOf(&b)));
        if (test::ChooseShownMenu(test::MenuBarOf(b.view), item.path) !=
                static_cast<int>(item.path.size()) &&
            question == nullptr) {
            failWith("the menu did not open with no question up");
        }
        Settle();
        check(question != nullptr ? std::set<const Book*>{} : std::set<const Book*>{&b});
    }

    // A click where the notebook shows: below the rows, where it meets no popup field of a
    // declaration (its menu would wait for a choice). False when it shows nowhere.
    bool clickInto(Book& b) {
        std::vector<Widget> covering;
        for (Book& other : books) {
            if (&other != &b) {
                covering.push_back(test::ShellOf(other.view));
            }
        }
        if (question != nullptr) {
            covering.push_back(test::DialogShellOf(question));
        }
        const std::optional<oPoint> point =
            test::UncoveredPoint(b.view, covering, test::Scan::FROM_BOTTOM);
        if (point) {
            test::ClickScreen(*point);
        }
        return point.has_value();
    }

    void clickAt(Book& b) {
        note("click notebook " + std::to_string(indexOf(&b)));
        // A click in the front notebook with no question up goes into it: it ends the edit of
        // its row, which is built again (a name declared meanwhile may turn an application
        // into a product). Any other click only brings a notebook forward.
        const bool into = question == nullptr && _frontFileView == b.view && onTop(b);
        // With no question up every notebook shows a part to click (the question may cover
        // one's).
        if (!clickInto(b) && question == nullptr) {
            failWith("notebook " + std::to_string(indexOf(&b)) + " shows nowhere to click");
        }
        check(into ? std::set<const Book*>{&b} : std::set<const Book*>{});
    }

    // With no question up, a user who wants a menu of a notebook behind the others (its bar
    // may be covered) clicks the notebook first, which brings it to the front.
    void reachMenus(Book& b) {
        if (question == nullptr && !onTop(b)) {
            clickAt(b);
            if (!onTop(b)) {
                failWith("a click did not bring notebook " + std::to_string(indexOf(&b)) +
                         " to the front");
            }
        }
    }

    // Whether the notebook's window is above every other notebook's.
    bool onTop(Book& b) {
        std::vector<Widget> others;
        for (Book& other : books) {
            if (&other != &b) {
                others.push_back(test::ShellOf(other.view));
            }
        }
        return test::StackedAbove(test::ShellOf(b.view), others);
    }

    void ask(Book& b) {
        // The differential is named once per notebook: a notebook that holds a derivative or
        // an integral already has the name and is asked nothing.
        const std::string rows = RowsText(*b.view->notebook);
        if (rows.find("Derivative(") != std::string::npos ||
            rows.find("Integral(") != std::string::npos) {
            typeAt(b);
            return;
        }
        reachMenus(b);
        // The integral is a template that copies what is selected.
        giveEmptySlot(b);
        note("ask in notebook " + std::to_string(indexOf(&b)));
        asking = &b;
        cancelled = false;
        test::WhenShown(rid_ConfirmPredefNameDialog, [this](Widget dialog) {
            question = dialog;
            // Its command may have declared the names typed there before it asked.
            check({asking});
            // Keys typed sooner would have been typed on at the notebook from before.
            if (!test::WaitUntilQuestionSeenLongEnough()) {
                failWith("the question was never on the screen");
            }
            const size_t count = 1 + pick(4);
            for (size_t i = 0; i < count && stepsLeft > 0 && fault.empty() && !cancelled; ++i) {
                --stepsLeft;
                (void)stepWhileAsked();
            }
            if (cancelled) {
                return;
            }
            note("answer the question");
            question = nullptr;
            test::ClickAt(test::WidgetCentre(test::ItemWidget(rid_ConfirmPredefNamedlgItem_1)));
        });
        test::CloseIfStillShown(rid_ConfirmPredefNameDialog, rid_ConfirmPredefNamedlgItem_2, 60000);
        if (test::ChooseShownMenu(test::MenuBarOf(b.view),
                                  {"InsertMenu", "IIntegMenu", "IInteg__i1"}) != 3) {
            failWith("the Insert menu did not open");
        }
        Settle();
        // A notebook whose derivative named the differential already makes its integral
        // without asking.
        if (!test::EndSteps() &&
            RowsText(*b.view->notebook).find("Integral(") == std::string::npos) {
            failWith("the naming question did not come, nor the integral");
        }
        const std::set<const Book*> aimed{asking};
        asking = nullptr;
        question = nullptr;
        check(aimed);
    }

    void newNotebook() {
        note("new notebook");
        DoCommand(CMD_FILE_NEW);
        Settle();
        Book b;
        b.view = _frontFileView;
        // Letters no open notebook is typed.
        for (const char* letters : LETTERS) {
            if (std::none_of(books.begin(), books.end(),
                             [letters](const Book& open) { return open.letters == letters; })) {
                b.letters = letters;
                break;
            }
        }
        // Side by side, each showing a part the others do not cover: in a place no open
        // notebook holds (one placed on another would hide it whole, where no user could
        // click it).
        while (std::any_of(books.begin(), books.end(),
                           [&b](const Book& open) { return open.slot == b.slot; })) {
            ++b.slot;
        }
        const auto at = static_cast<int>(b.slot);
        test::MoveWindow(b.view, 100 + at * 290, 150 + at * 225);
        // The user clicks into the new window (without a manager nothing else focuses it).
        test::FocusNotebook(b.view);
        Settle();
        books.push_back(b);
        snapshot();
    }

    void close(Book& b) {
        if (question != nullptr) {
            closeWhileAsked(b);
            return;
        }
        reachMenus(b);
        note("close notebook " + std::to_string(indexOf(&b)));
        b.view->notebook->changed = false;
        const size_t index = indexOf(&b);
        const Book* const keptAsking = asking;
        const size_t askingIndex = keptAsking != nullptr ? indexOf(keptAsking) : 0;
        if (test::ChooseShownMenu(test::MenuBarOf(b.view), {"FileMenu", "FileCloseNotebook"}) !=
            2) {
            failWith("the File menu did not open");
            return;
        }
        Settle();
        books.erase(books.begin() + static_cast<std::ptrdiff_t>(index));
        if (keptAsking != nullptr) {
            asking = &books[askingIndex > index ? askingIndex - 1 : askingIndex];
        }
        check({});
    }

    // Close from a notebook's bar while the question is up: nothing happens.
    void closeWhileAsked(Book& b) {
        note("close notebook " + std::to_string(indexOf(&b)) + " while asked");
        (void)test::ChooseShownMenu(test::MenuBarOf(b.view), {"FileMenu", "FileCloseNotebook"});
        Settle();
        check({});
    }

    void closeOrMake() {
        if (books.size() < MAX_NOTEBOOKS) {
            newNotebook();
        } else {
            close(anyBook());
        }
    }

    // File > Quit with a changed notebook: Save Changes comes up; once anyone could have seen
    // it, the user types at the notebook (the keys reach no notebook) and then cancels.
    void startToQuit(Book& b) {
        reachMenus(b);
        note("quit from notebook " + std::to_string(indexOf(&b)) + ", cancelled");
        // Quit closes the newest notebook first: with every one changed, it asks at once.
        std::vector<Widget> shells;
        for (Book& each : books) {
            each.view->notebook->changed = true;
            shells.push_back(test::ShellOf(each.view));
        }
        SaveChangesCanceller canceller;
        test::WhenFoundShown(test::SaveChangesQuestion,
                             [this, &b, &canceller, shells](Widget dialog) {
                                 if (!test::StackedAbove(test::DialogShellOf(dialog), shells)) {
                                     failWith("Save Changes is behind a notebook");
                                 }
                                 if (!test::HasFocus(test::DialogShellOf(dialog))) {
                                     failWith("Save Changes came without the focus");
                                 }
                                 // A key typed sooner would have been typed on at the
                                 // notebook from before, and reach it after the answer.
                                 if (!test::WaitUntilQuestionSeenLongEnough()) {
                                     failWith("Save Changes was never on the screen");
                                 }
                                 typeAndWait(b, std::string(1, b.letters[0]));
                                 canceller.start();
                             });
        (void)test::ChooseShownMenu(test::MenuBarOf(b.view), {"FileMenu", "FileQuit"});
        Settle();
        if (!test::EndSteps()) {
            failWith("Save Changes did not come");
        }
        for (Book& each : books) {
            each.view->notebook->changed = false;
        }
        check({});
    }
};

// The naming question is shown and answered on the screen; the declarations that the typed
// names ask for take the proposal without being shown, so every question the walk meets is
// one it answers.
class WalkQuestions final : public DialogRunnerProvider {
public:
    int32_t run(std::string_view runner, void* record, RealRunner real) override {
        if (runner.starts_with("RunDeclareSpecial")) {
            return DECLARE_FIRST_SYMBOL;
        }
        if (runner.starts_with("RunDeclare")) {
            return 0;
        }
        // An alert is a fault of the walk: it is noted and not shown, so that no alert nobody
        // answers holds the walk up.
        if (runner == "RunxErrorDialog" || runner == "RunxInfoDialog") {
            alerts.emplace_back(runner);
            return 1;
        }
        return real(record);
    }

    std::vector<std::string> alerts;

private:
    ScopedSeam<DialogRunnerProvider> installed{*this};
};

class QuestionWalkX11 : public test::WindowFixture {
protected:
    WalkQuestions questions;

    void TearDown() override {
        (void)test::EndSteps();
        test::WindowFixture::TearDown();
    }
};

// The seeds to walk: QV_WALK_SEEDS when set ("1-50", or "3,11"), else three fixed ones.
std::vector<uint32_t> WalkSeeds() {
    const char* given = std::getenv("QV_WALK_SEEDS");
    if (given == nullptr || *given == '\0') {
        return {1U, 11U, 42U};
    }
    std::vector<uint32_t> seeds;
    std::stringstream list(given);
    std::string item;
    while (std::getline(list, item, ',')) {
        const size_t dash = item.find('-');
        const auto first = static_cast<uint32_t>(std::stoul(item.substr(0, dash)));
        const auto last = dash == std::string::npos
                              ? first
                              : static_cast<uint32_t>(std::stoul(item.substr(dash + 1)));
        for (uint32_t seed = first; seed <= last; ++seed) {
            seeds.push_back(seed);
        }
    }
    return seeds;
}

// A fixed number of steps from fixed seeds, so that every run walks the same way.
TEST_F(QuestionWalkX11, KeysRowsAndQuestionsStayWithTheirWindows) {
    // Each letter typed is counted once: xdotool held back between a press and its release
    // by a loaded machine would otherwise have the server repeat the letter.
    const test::NoKeyRepeat typedOnce(xgGraph.xoDisplay);
    int walked = 0;
    for (const uint32_t seed : WalkSeeds()) {
        QuestionWalk walk(seed, 30);
        walk.alerts = &questions.alerts;
        questions.alerts.clear();
        const std::string fault = walk.run();
        std::string steps;
        for (const std::string& s : walk.taken) {
            steps += "  " + s + "\n";
        }
        EXPECT_EQ(fault, "") << "seed " << seed << ", steps:\n" << steps;
        walked += static_cast<int>(walk.taken.size());
        test::Screenshot("question-walk-" + std::to_string(seed) + ".png");
        for (FileView* v = _fileViewList; v != nullptr; v = v->nextFileView) {
            v->notebook->changed = false;
        }
        (void)CloseAllWindows();
        Settle();
    }
    std::printf("question walk: %zu seeds, %d steps\n", WalkSeeds().size(), walked);
}

} // namespace
} // namespace qv
