// A seeded walk over two or three notebook windows and their questions: a notebook asks a
// question, and while it is up the user types at the other windows, clicks them, chooses
// their menu items and closes them; at other times the user makes and closes notebooks and
// starts to quit. After every step: each notebook holds exactly the letters typed at it (none
// lost, doubled or gone to another window), a question that is up is above every notebook
// with the focus, and a notebook no step aimed at has the rows it had.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>
// The X headers come after the test framework: their macros (None, Bool) are names to it.
#include <X11/Intrinsic.h>
#include <Xm/Xm.h>

#include "dialogs/name_dialogs.h"
#include "dispatch/dispatch.h"
#include "dispatch/file_commands.h"
#include "display/file_view.h"
#include "gen/rids.h"
#include "notebook/notebook.h"
#include "support/app_display.h"
#include "support/dialog_steps.h"
#include "support/pointer_actions.h"
#include "support/rows_text.h"
#include "support/view_points.h"
#include "support/window_fixture.h"
#include "support/window_stacking.h"
#include "x11/app_context.h"
#include "x11/runner_seam.h"

namespace qv {
namespace {

using test::RowsText;
using test::Settle;

// The letters each notebook is typed, by the order the notebooks were made: no command of the
// walk writes any of them.
const char* const LETTERS[] = {"qw", "zk", "jy"};
constexpr size_t MAX_NOTEBOOKS = 3;

struct Book {
    FileView* view = nullptr;
    std::string letters;
    // Letters typed at it, each counted.
    std::map<char, int> typed;
    // Letters typed while a question was up, still waiting for it.
    bool waiting = false;
    std::string rows;
};

// Menu items that act on the notebook they are chosen in and type none of the letters.
const std::vector<std::vector<const char*>> ROW_ITEMS{
    {"InsertMenu", "IStatementsMenu", "IStatementsMAssum"},
    {"InsertMenu", "IInsFenceMenu", "IInsFence__i1"},
    {"InsertMenu", "IDerivMenu", "IDeriv__i1"},
};

// Cancels every Save Changes question shown, from a timer once started (a timer runs inside the
// question's own loop), so that a quit the walk starts never ends the program.
struct SaveChangesCanceller {
    XtIntervalId timer = 0;

    static void Tick(XtPointer client, XtIntervalId* /*id*/) {
        auto* self = static_cast<SaveChangesCanceller*>(client);
        if (Widget dialog = test::SaveChangesQuestion()) {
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

    // The first fault, empty when none.
    std::string run() {
        while (books.size() < 2) {
            newNotebook();
        }
        while (stepsLeft > 0 && fault.empty()) {
            --stepsLeft;
            step();
        }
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

    void note(const std::string& what) { taken.push_back(what); }

    void failWith(const std::string& what) {
        if (fault.empty()) {
            fault = "after step " + std::to_string(taken.size()) + ": " + what;
        }
    }

    void snapshot() {
        for (Book& b : books) {
            b.rows = RowsText(*b.view->notebook);
        }
    }

    size_t indexOf(const Book* book) const { return static_cast<size_t>(book - books.data()); }

    // The checks after a step; `aimed` are the notebooks the step may change.
    void check(const std::set<const Book*>& aimed) {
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

    // The steps that may come while a question is up, aimed at the other windows.
    void stepWhileAsked() {
        Book* other = otherBook();
        const size_t kind = pick(6);
        if (other == nullptr || kind == 5) {
            typeAt(*asking);
        } else if (kind < 2) {
            typeAt(*other);
        } else if (kind < 4) {
            chooseRowItem(*other);
        } else if (kind == 4 && books.size() > 2) {
            close(*other);
        } else {
            clickAt(*other);
        }
    }

    void typeAt(Book& b) {
        std::string word;
        const size_t length = 1 + pick(3);
        for (size_t i = 0; i < length; ++i) {
            word += b.letters[pick(b.letters.size())];
        }
        note("type " + word + " at notebook " + std::to_string(indexOf(&b)));
        test::TypeAtOnce(b.view, word);
        for (const char c : word) {
            ++b.typed[c];
        }
        b.waiting = question != nullptr;
        test::pumpEvents(150);
        check(question != nullptr ? std::set<const Book*>{} : std::set<const Book*>{&b});
    }

    void chooseRowItem(Book& b) {
        const std::vector<const char*>& path = ROW_ITEMS[pick(ROW_ITEMS.size())];
        note(std::string("menu ") + path.back() + " of notebook " + std::to_string(indexOf(&b)));
        Widget bar = test::MenuBarOf(b.view);
        for (const char* name : path) {
            test::ClickScreen(
                test::WidgetCentre(XtNameToWidget(bar, (std::string("*") + name).c_str())));
        }
        Settle();
        check({&b});
    }

    void clickAt(Book& b) {
        std::vector<Widget> covering;
        for (Book& other : books) {
            if (&other != &b) {
                covering.push_back(test::ShellOf(other.view));
            }
        }
        if (question != nullptr) {
            covering.push_back(test::DialogShellOf(question));
        }
        const std::optional<oPoint> point = test::UncoveredPoint(b.view, covering);
        note("click notebook " + std::to_string(indexOf(&b)));
        if (point) {
            test::ClickScreen(*point);
        }
        // A click that brings a notebook forward may move its selection, not its rows.
        check({});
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
        note("ask in notebook " + std::to_string(indexOf(&b)));
        asking = &b;
        test::WhenShown(rid_ConfirmPredefNameDialog, [this](Widget dialog) {
            question = dialog;
            // Its command may have declared the names typed there before it asked.
            check({asking});
            const size_t count = 1 + pick(4);
            for (size_t i = 0; i < count && stepsLeft > 0 && fault.empty(); ++i) {
                --stepsLeft;
                stepWhileAsked();
            }
            note("answer the question");
            question = nullptr;
            test::ClickAt(test::WidgetCentre(test::ItemWidget(rid_ConfirmPredefNamedlgItem_1)));
        });
        test::CloseIfStillShown(rid_ConfirmPredefNameDialog, rid_ConfirmPredefNamedlgItem_2, 60000);
        test::ChooseMenu(b.view, {"InsertMenu", "IIntegMenu", "IInteg__i1"});
        Settle();
        if (!test::EndSteps()) {
            failWith("the naming question did not come");
        }
        std::set<const Book*> aimed{asking};
        for (Book& other : books) {
            if (other.waiting) {
                aimed.insert(&other);
                other.waiting = false;
            }
        }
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
        // Side by side, each showing a part the others do not cover.
        const auto at = static_cast<int>(books.size());
        test::MoveWindow(b.view, 100 + at * 290, 150 + at * 225);
        // The user clicks into the new window (without a manager nothing else focuses it).
        test::FocusNotebook(b.view);
        Settle();
        books.push_back(b);
        snapshot();
    }

    void close(Book& b) {
        note("close notebook " + std::to_string(indexOf(&b)));
        b.view->notebook->changed = false;
        Widget bar = test::MenuBarOf(b.view);
        const size_t index = indexOf(&b);
        const Book* const keptAsking = asking;
        const size_t askingIndex = keptAsking != nullptr ? indexOf(keptAsking) : 0;
        for (const char* name : {"FileMenu", "FileCloseNotebook"}) {
            test::ClickScreen(
                test::WidgetCentre(XtNameToWidget(bar, (std::string("*") + name).c_str())));
        }
        Settle();
        books.erase(books.begin() + static_cast<std::ptrdiff_t>(index));
        if (keptAsking != nullptr) {
            asking = &books[askingIndex > index ? askingIndex - 1 : askingIndex];
        }
        check({});
    }

    void closeOrMake() {
        if (books.size() < MAX_NOTEBOOKS) {
            newNotebook();
        } else {
            close(anyBook());
        }
    }

    // File > Quit with a changed notebook: Save Changes comes up; the user types at the
    // notebook meanwhile and then cancels, and the keys reach it afterwards.
    void startToQuit(Book& b) {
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
                                 const std::string word(1, b.letters[0]);
                                 test::TypeAtOnce(b.view, word);
                                 ++b.typed[word[0]];
                                 test::pumpEvents(100);
                                 canceller.start();
                             });
        Widget bar = test::MenuBarOf(b.view);
        for (const char* name : {"FileMenu", "FileQuit"}) {
            test::ClickScreen(
                test::WidgetCentre(XtNameToWidget(bar, (std::string("*") + name).c_str())));
        }
        Settle();
        if (!test::EndSteps()) {
            failWith("Save Changes did not come");
        }
        check({&b});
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
        return real(record);
    }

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

// A fixed number of steps from fixed seeds, so that every run walks the same way.
TEST_F(QuestionWalkX11, KeysRowsAndQuestionsStayWithTheirWindows) {
    for (const uint32_t seed : {11U}) {
        QuestionWalk walk(seed, 30);
        const std::string fault = walk.run();
        std::string steps;
        for (const std::string& s : walk.taken) {
            steps += "  " + s + "\n";
        }
        EXPECT_EQ(fault, "") << "seed " << seed << ", steps:\n" << steps;
        test::Screenshot("question-walk-" + std::to_string(seed) + ".png");
        for (FileView* v = _fileViewList; v != nullptr; v = v->nextFileView) {
            v->notebook->changed = false;
        }
        (void)CloseAllWindows();
        Settle();
    }
}

} // namespace
} // namespace qv
