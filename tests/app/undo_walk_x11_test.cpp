// A seeded walk of commands on one notebook window: menu items of the editing, manipulation,
// list, table and graph menus on a row or part chosen by the seed, keys typed, and the cells
// of a value table clicked, typed into and left. Every question a command asks is answered
// from the seed, Cancel included. After each command Undo and Undo again: when the command
// recorded Undo, the first gives back the notebook's saved text from before the command and
// the second the text from after it, apart from the out-of-date marks that Redo sets on the
// conclusions depending on a row it put back; when it left nothing to undo, Undo changes
// nothing. A command recorded by the comment editor's snapshot counts as recorded.
// CI walks one seed; more run outside it:
//
//     QV_UNDO_WALK_SEED, QV_UNDO_WALK_SEEDS  the first seed and how many (CI: one,
//     UNDO_WALK_CI_SEED) QV_UNDO_WALK_STEPS                     commands per walk (200)

#include <cstdlib>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "base/error_stack.h"
#include "base/seam.h"
#include "dispatch/dispatch.h"
#include "display/file_view.h"
#include "editor/edit_undo.h"
#include "graph/table_view.h"
#include "math/knowledge.h"
#include "math/questions.h"
#include "math/store.h"
#include "math/type_chars.h"
#include "notebook/notebook.h"
#include "notebook/selection.h"
#include "notebook/undo.h"
#include "numeric/value_table.h"
#include "support/app_display.h"
#include "support/env_number.h"
#include "support/notebook_files.h"
#include "support/obj_box.h"
#include "support/pointer_actions.h"
#include "support/redo_marks.h"
#include "support/temp_folder.h"
#include "support/user_walk.h"
#include "support/window_fixture.h"
#include "support/window_rows.h"
#include "x11/runner_seam.h"

// Last: Xlib defines None and Bool.
#include <X11/Intrinsic.h>
#include <X11/Xlib.h>
#include <Xm/ToggleB.h>

namespace qv {
namespace {

constexpr uint32_t UNDO_WALK_CI_SEED = 15;

// A table of g over 0..5, a row reading it, an expression of x, an equation, a list.
constexpr const char* WALK_NOTEBOOK = "~v356 200\n"
                                      "~w143 5 600 720 0 0 0 0 ~V?f0 (g)~p0\n"
                                      "0 ~V?v0 (x)~p0\n"
                                      "0 ~NR1 1 0 1 6 ? ? ? ?\n1\n2\n5\n10\n17\n26\n(g(x))~p0\n"
                                      "0 ~A(g(1.5))~p0\n"
                                      "0 ~A(cos(x))~p0\n"
                                      "0 ~A(x^2+2*x+1)~p0\n"
                                      "0 ~A(y=x^2)~p0\n"
                                      "0 ~A(v=(3,1,2))~p0\n"
                                      "0 ~e\n";

// The items the walk chooses from: edits, inserts, manipulations, lists, tables and graphs.
constexpr const char* WALK_ITEMS[] = {
    "EditCut",
    "EditCopy",
    "EditPaste",
    "ManipulateCalculate",
    "ManipulateSimplify",
    "ManipulateExpand",
    "ManipulateCollect",
    "ManipulateFactor",
    "ManipulateCommute",
    "ManipulateUnCalculate",
    "MacCalTaylor",
    "MacCalLimitFactor",
    "MacListFlattenList",
    "MacListUnionList",
    "MacListConvertTableToList",
    "TabularFuncGenTable",
    "FactoringFactorNicely",
    "ConclusionsDeContingent",
    "Graph2DLinear",
    "Graph2DAxes",
    "EditClear",
    "IInteg__i2",
    "IInteg__i4",
    "IHighOps__i4",
    "ManipulateIsolate",
    "MacAlgCompSq",
    "MacArithMARound",
    "Graph2DScatter",
    "Graph2DContour2D",
    "MacListSortList",
};

constexpr const char* WALK_KEYS[] = {"3", "7", "plus", "BackSpace", "Tab", "Return"};

// Questions answered from the seed: mostly as their default button would, one in four
// cancelled.
class SeededAnswers final : public DialogRunnerProvider {
public:
    explicit SeededAnswers(std::mt19937& rng)
        : rng(rng) {}

    int32_t run(std::string_view runner, void* record, RealRunner /*real*/) override {
        // A question asked again and again in one command is cancelled, as a user gives up.
        const bool cancel =
            mayCancel && (std::uniform_int_distribution<int>(0, 3)(rng) == 0 || ++asked > 6);
        if (runner.starts_with("RunDeclareSpecial")) {
            return cancel ? DECLARE_STOP : DECLARE_FIRST_SYMBOL;
        }
        if (runner.starts_with("RunDeclare")) {
            return cancel ? DECLARE_STOP : 0;
        }
        if (runner == "RunConfirmPredefNameDialog") {
            return !cancel && static_cast<PredefNameRecord*>(record)->editText[0] != '\0'
                       ? PREDEF_ACCEPT
                       : PREDEF_CANCEL;
        }
        return cancel ? 0 : 1;
    }
    void nextCommand() { asked = 0; }

    // Off while the walk builds knowledge between commands, as Undo builds it after a replay:
    // every name then gets its declaration, so that neither a command's own catching up nor
    // Undo's declares one.
    bool mayCancel = true;

private:
    std::mt19937& rng;
    int32_t asked = 0;
    ScopedSeam<DialogRunnerProvider> installed{*this};
};

int32_t Pick(std::mt19937& rng, int32_t from, int32_t to) {
    return std::uniform_int_distribution<int32_t>(from, to)(rng);
}

// The undo record, an entry a line: its kind, its parent's type and the index in it.
std::string RecordText() {
    std::string text;
    for (int32_t i = 0; i < _undoCount && i < UNDO_CAPACITY; ++i) {
        const UndoEntry& e = _undoEntries[static_cast<size_t>(i)];
        text += std::to_string(static_cast<int>(e.kind)) + " " +
                (e.parent != nullptr ? std::string(1, ObjType(e.parent)) : "-") + " " +
                std::to_string(e.index) + "\n";
    }
    return text;
}

class UndoWalk : public test::WindowFixture {
protected:
    // One command chosen by the seed; a description of it for the failure message.
    std::string command(std::mt19937& rng) {
        const int32_t kind = Pick(rng, 0, 99);
        if (kind < 55) {
            selectSomething(rng);
            const char* item = items[static_cast<size_t>(Pick(rng, 0, int32_t(items.size()) - 1))];
            chooseItem(item);
            return std::string("menu ") + item;
        }
        if (kind < 75) {
            const char* key =
                WALK_KEYS[Pick(rng, 0, static_cast<int32_t>(std::size(WALK_KEYS)) - 1)];
            test::SendKeyPress(view, key, 0);
            return std::string("key ") + key;
        }
        const MathObj table = test::FirstObjOfType(view->notebook->root, OBJ_VALUE_TABLE);
        if (kind < 90 && table != nullptr && TableFields(table).count > 0) {
            const int32_t cell = Pick(rng, 0, TableFields(table).count - 1);
            const oZone box = test::AbsBox(table);
            const oZone rect = TableCellRect(table, cell);
            test::SendClicks(
                view,
                {box.left + (rect.left + rect.right) / 2, box.top + (rect.top + rect.bottom) / 2},
                0, Button1, 2);
            return "cell " + std::to_string(cell);
        }
        // A click below the rows: a cell being edited is left.
        const MathObj root = view->notebook->root;
        const oZone last = test::AbsBox(GetSubObj(root, SubObjCount(root) - 1));
        test::SendClicks(view, {last.left + 40, last.bottom + 30}, 0, Button1, 1);
        return "click below";
    }

    void selectSomething(std::mt19937& rng) {
        std::vector<MathObj> objects;
        ForEachObj(view->notebook->root, [this, &objects](MathObj o) {
            if (o != view->notebook->root && ParentOf(o) != nullptr) {
                objects.push_back(o);
            }
        });
        UnselectAll();
        if (!objects.empty() && Pick(rng, 0, 9) != 0) {
            SelectObj(objects[static_cast<size_t>(Pick(rng, 0, int32_t(objects.size()) - 1))],
                      SEL_WHOLE);
        }
    }

    void chooseItem(const char* name) {
        Widget bar = test::MenuBarOf(view);
        Widget item =
            bar != nullptr ? XtNameToWidget(bar, (std::string("*") + name).c_str()) : nullptr;
        if (item != nullptr && XtIsSensitive(item)) {
            XmToggleButtonSetState(item, XmToggleButtonGetState(item) == 0 ? True : False, True);
        }
    }

    void settle() {
        test::SettleWalkStep();
        view->notebook->makeCurrent();
    }

    // Walks `steps` commands of `seed`; the first command whose Undo gave back the wrong text.
    std::string walk(uint32_t seed, int32_t steps) {
        view =
            test::OpenNotebookText(folder, "walk" + std::to_string(seed) + ".pld", WALK_NOTEBOOK);
        if (view == nullptr) {
            return "no window";
        }
        std::mt19937 rng(seed);
        SeededAnswers answers(rng);
        std::string done;
        for (int32_t i = 0; i < steps; ++i) {
            settle();
            answers.mayCancel = false;
            try {
                RebuildKnowledge(view->notebook->root);
            } catch (const QvError& e) {
                // The commands left rows whose knowledge cannot be built (a name declared twice).
                return "before command " + std::to_string(i) + ", knowledge: error " +
                       std::to_string(e.code) + "\n--- text\n" +
                       test::SavedRowsText(*view->notebook) + "--- commands\n" + done;
            }
            answers.mayCancel = true;
            // Building the knowledge may outdate a conclusion drawn from it, which idle time
            // then derives again: the text before the command is the one after that.
            settle();
            // Nothing left over from the last command: whatever the record holds next is
            // this command's.
            UndoReset();
            const std::string before = test::SavedRowsText(*view->notebook);
            answers.nextCommand();
            const std::string what = command(rng);
            done += "  " + what + "\n";
            settle();
            // A key typed into a comment being edited is recorded by the comment editor's own
            // snapshot, which Undo replays first.
            const bool recorded = (_undoCount > 0 && _undoOwner == view->notebook) || eHasUndo();
            const std::string record = RecordText();
            const std::string after = test::SavedRowsText(*view->notebook);
            const std::vector<bool> marksAfter = test::ConclusionMarks(view->notebook->root);
            DoCommand(CMD_UNDO);
            settle();
            const std::string undone = test::SavedRowsText(*view->notebook);
            if (undone != (recorded ? before : after)) {
                return "command " + std::to_string(i) + " (" + what + "), Undo: " +
                       (recorded ? "not the text before it" : "changed what had no Undo") +
                       "\n--- expected\n" + (recorded ? before : after) + "--- got\n" + undone +
                       "--- commands\n" + done + "--- record\n" + record;
            }
            DoCommand(CMD_UNDO);
            settle();
            // Redo notes the rows it puts back as changed, which outdates the conclusions
            // drawn from them: only those marks may differ from the text after the command.
            if (test::SavedTextWithoutRedoMarks(*view->notebook, marksAfter,
                                                test::RowsReplayNotesChanged()) != after) {
                return "command " + std::to_string(i) + " (" + what +
                       "), Undo again: not the text after it\n--- before\n" + before +
                       "--- expected\n" + after + "--- got\n" +
                       test::SavedRowsText(*view->notebook) + "--- commands\n" + done +
                       "--- record\n" + record;
            }
        }
        return {};
    }

    std::vector<const char*> items{std::begin(WALK_ITEMS), std::end(WALK_ITEMS)};
    test::TempFolder folder{"qv-undo-walk"};
    FileView* view = nullptr;
};

TEST_F(UndoWalk, UndoGivesBackTheTextBeforeEachCommandAndRedoTheTextAfterIt) {
    const auto first =
        static_cast<uint32_t>(test::EnvNumber("QV_UNDO_WALK_SEED", UNDO_WALK_CI_SEED));
    const auto seeds = static_cast<uint32_t>(test::EnvNumber("QV_UNDO_WALK_SEEDS", 1));
    const auto steps = static_cast<int32_t>(test::EnvNumber("QV_UNDO_WALK_STEPS", 200));
    for (uint32_t seed = first; seed < first + seeds; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        const std::string fault = walk(seed, steps);
        EXPECT_TRUE(fault.empty()) << fault;
        for (FileView* v = _fileViewList; v != nullptr; v = v->nextFileView) {
            v->notebook->changed = false;
        }
        (void)CloseAllWindows();
        // The next seed starts from a program that has handled every close.
        (void)test::WaitUntilIdle();
    }
}

} // namespace
} // namespace qv
