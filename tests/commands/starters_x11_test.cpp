// The starter notebook command through its real dialogs, on a Starters folder of its own:
// the story page first, three levels of lists, Start opening an untitled copy, a folder at the
// third level keeping Start disabled, and the dialog reopening at the last choice.
// Screenshots go to test-output/.

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
// The X headers come after the test framework: their macros (None, Bool) are names to it.
#include <X11/Intrinsic.h>
#include <X11/StringDefs.h>

#include "base/command_codes.h"
#include "base/program_folder.h"
#include "commands/starter_dialogs.h"
#include "commands/starters.h"
#include "dispatch/dispatch.h"
#include "dispatch/file_commands.h"
#include "display/file_view.h"
#include "gen/rids.h"
#include "math/store.h"
#include "math/theory.h"
#include "notebook/notebook.h"
#include "support/app_display.h"
#include "support/dialog_steps.h"
#include "support/notebook_files.h"
#include "support/temp_folder.h"
#include "support/window_fixture.h"
#include "x11/dialog.h"
#include "x11/dialog_item.h"
#include "x11/list_box.h"

namespace qv {
namespace {

using test::ItemWidget;
using test::Screenshot;
using test::Settle;

// Picks row `row` of a level's list as a click would.
void Pick(int32_t level, int32_t row) {
    oListBox* list = _starters.lists[static_cast<size_t>(level)];
    // A failed ASSERT returns from this helper alone; the calling test goes on.
    ASSERT_NE(list, nullptr);
    list->select(row);
    // Selecting the row from code is followed by a direct call of the item handler, which does the
    // work a click would start, such as filling the next list.
    xCallItemHandler(StarterListRid(level), ItemHit);
    test::pumpEvents(200);
}

// Finds the row of an entry by its file name, or -1 when the list has none. The slash in the
// comparison makes the whole last path component match, so "Integrals.pld" does not find
// "2)_Integrals.pld".
int32_t RowOf(int32_t level, const std::string& name) {
    const auto& entries = _starters.levels[static_cast<size_t>(level)].entries;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].ends_with("/" + name)) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

bool StartEnabled() {
    return XtIsSensitive(ItemWidget(rid_StarterNotebookStart)) != 0;
}

// Builds a Starters tree in a temporary folder and opens an empty notebook, so that each test
// begins with a front window and no earlier choice.
class StartersX11 : public test::WindowFixture {
protected:
    void SetUp() override {
        WindowFixture::SetUp();
        const std::string demo = test::NotebookFixtureText("demo.pld");
        folder.writeFile("Starters/1)_Algebra/1)_Functions.pld", demo);
        folder.writeFile("Starters/2)_Calculus/1)_Derivatives.pld", demo);
        folder.writeFile("Starters/2)_Calculus/2)_Integrals.pld", demo);
        folder.writeFile("Starters/2)_Calculus/3)_More/1)_Series.pld", demo);
        // The folder "deeper" is an entry of the third list, so its own file would need a fourth
        // list, which the dialog does not have.
        folder.writeFile("Starters/2)_Calculus/3)_More/deeper/x.pld", demo);
        saved = xProgramFolder();
        xSetProgramFolder(folder.path() + "/");
        // A fresh state has a run count of 0, which brings the story page up first; tests that do
        // not want it set the count to 1.
        _starters = StarterState{};
        DoCommand(CMD_FILE_NEW);
        Settle();
    }
    void TearDown() override {
        (void)test::EndSteps();
        xSetProgramFolder(saved);
        _starters = StarterState{};
        // The base class goes last, undoing SetUp in reverse order.
        WindowFixture::TearDown();
    }

    test::TempFolder folder{"qv-starters"};
    std::string saved;
};

TEST_F(StartersX11, TheStoryThenIntegralsOpensAnUntitledCopy) {
    // The steps are registered before the command is given, because DoCommand does not return
    // until the dialogs are closed.
    test::WhenShown(rid_TellQVStoryDialog, [](Widget) {
        Screenshot("starter-story.png");
        test::PressButton(rid_TellQVStorydlgItem_26);
    });
    // A second way out: if the step above leaves the dialog open, this closes it and the test can
    // end.
    test::CloseIfStillShown(rid_TellQVStoryDialog, rid_TellQVStorydlgItem_26);
    // Both flags start opposite to the expected values, so a step that does not run fails the
    // checks below.
    bool startBefore = true;
    bool startAfter = false;
    test::WhenShown(rid_StarterNotebookDialog, [&](Widget) {
        Pick(0, RowOf(0, "2)_Calculus"));
        // A folder is chosen in the first list and no file yet, so Start must still be disabled.
        startBefore = StartEnabled();
        Pick(1, RowOf(1, "2)_Integrals.pld"));
        startAfter = StartEnabled();
        Screenshot("starter-dialog.png");
        test::PressButton(rid_StarterNotebookStart);
    });
    test::CloseIfStillShown(rid_StarterNotebookDialog, rid_StarterNotebookdlgItem_6);
    // Kept to show afterwards that the starter opened in a view of its own and not in the one
    // already in front.
    FileView* before = _frontFileView;
    DoCommand(CMD_STARTERS);
    EXPECT_TRUE(test::EndSteps());
    Settle();
    EXPECT_FALSE(startBefore);
    EXPECT_TRUE(startAfter);
    ASSERT_NE(_frontFileView, nullptr);
    EXPECT_NE(_frontFileView, before);
    EXPECT_TRUE(_frontFileView->untitled);
    MathObj root = _frontFileView->notebook->root;
    // demo.pld: a declaration, two statements, a conclusion and a comment.
    EXPECT_EQ(SubObjCount(root) - FirstProp(root), 4);
    Screenshot("starter-opened.png");
}

TEST_F(StartersX11, AFolderAtTheThirdLevelKeepsStartDisabledAndTheChoiceIsKept) {
    _starters.runs = 1; // no story this time
    bool afterFolder = true;
    test::WhenShown(rid_StarterNotebookDialog, [&](Widget) {
        Pick(0, RowOf(0, "2)_Calculus"));
        Pick(1, RowOf(1, "3)_More"));
        Pick(2, RowOf(2, "deeper"));
        afterFolder = StartEnabled();
        // Picking the file after the folder replaces the choice at this level, and it is the file
        // that the second opening must restore.
        Pick(2, RowOf(2, "1)_Series.pld"));
        // The dialog is left by Cancel; the choices are still expected to be kept.
        test::PressButton(rid_StarterNotebookdlgItem_6);
    });
    test::CloseIfStillShown(rid_StarterNotebookDialog, rid_StarterNotebookdlgItem_6);
    DoCommand(CMD_STARTERS);
    EXPECT_TRUE(test::EndSteps());
    EXPECT_FALSE(afterFolder);
    // Reopened at the last choice.
    int32_t top = -1;
    int32_t second = -1;
    int32_t third = -1;
    bool start = false;
    test::WhenShown(rid_StarterNotebookDialog, [&](Widget) {
        // The selections are read before anything is picked, so they show what the dialog restored
        // by itself.
        top = _starters.lists[0]->getSelection();
        second = _starters.lists[1]->getSelection();
        third = _starters.lists[2]->getSelection();
        start = StartEnabled();
        test::PressButton(rid_StarterNotebookdlgItem_6);
    });
    test::CloseIfStillShown(rid_StarterNotebookDialog, rid_StarterNotebookdlgItem_6);
    DoCommand(CMD_STARTERS);
    EXPECT_TRUE(test::EndSteps());
    // Rows count from 0 in sorted order: 2)_Calculus follows 1)_Algebra, 3)_More is third in its
    // folder, and 1)_Series.pld comes before "deeper".
    EXPECT_EQ(top, 1);
    EXPECT_EQ(second, 2);
    EXPECT_EQ(third, 0);
    // The restored choice ends in a file, so Start is enabled without a new click.
    EXPECT_TRUE(start);
}

TEST_F(StartersX11, OpenAnotherAnswersFour) {
    _starters.runs = 1;
    int32_t result = -1;
    test::WhenShown(rid_StarterNotebookDialog, [&result](Widget) {
        test::PressButton(rid_StarterNotebookButtonOpenBN);
        // The result has to be copied between the two presses: Open Another sets it to 4, and
        // Cancel then makes the dialog return 0.
        result = _dialogResult;
        test::PressButton(rid_StarterNotebookdlgItem_6);
    });
    test::CloseIfStillShown(rid_StarterNotebookDialog, rid_StarterNotebookdlgItem_6);
    EXPECT_EQ(RunStarterNotebookDialog(), 0);
    EXPECT_TRUE(test::EndSteps());
    EXPECT_EQ(result, 4);
}

// The X geometry of a dialog item's widget, shadows and default-button ring included.
struct Extent {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};
Extent ExtentOf(Widget w) {
    // XtVaGetValues writes through untyped pointers, so these variables must have the exact types
    // of the resources; a plain int would be filled in part.
    Position x = 0;
    Position y = 0;
    Dimension width = 0;
    Dimension height = 0;
    Dimension border = 0;
    XtVaGetValues(w, XtNx, &x, XtNy, &y, XtNwidth, &width, XtNheight, &height, XtNborderWidth,
                  &border, nullptr);
    // An X width leaves out the border, which lies on both sides. With x 10, width 80 and border 2
    // the right edge is 10+80+4=94. Positions are relative to the parent, so extents can be
    // compared between widgets of the same parent.
    return {x, y, x + width + 2 * border, y + height + 2 * border};
}
// The comparisons are strict, so items that merely touch do not overlap: a right edge of 94 and a
// left edge of 94 are clear of each other.
bool Overlap(const Extent& a, const Extent& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// No button of the dialog covers a label of it: Help stays clear of the version line.
TEST_F(StartersX11, TheButtonsLeaveTheVersionLineClear) {
    _starters.runs = 1;
    std::vector<std::pair<std::string, std::string>> overlaps;
    test::WhenShown(rid_StarterNotebookDialog, [&](Widget) {
        // Pending events are handled first, so that the geometry is read after the dialog has been
        // laid out.
        test::pumpEvents(200);
        Screenshot("starter-dialog-buttons.png");
        const std::pair<const char*, int32_t> labels[] = {
            {"Version", rid_StarterNotebookVersionLabel},
            {"version", rid_StarterNotebookVersion},
            {"name", rid_StarterNotebookdlgItem_14},
            {"starters", rid_StarterNotebookdlgItem_15},
        };
        const std::pair<const char*, int32_t> buttons[] = {
            {"Help", rid_StarterNotebookPurchaseBuC5},
            {"Open Another", rid_StarterNotebookButtonOpenBN},
            {"Cancel", rid_StarterNotebookdlgItem_6},
            {"Start", rid_StarterNotebookStart},
        };
        // Each of the four buttons is compared with each of the four labels, sixteen pairs in all.
        for (const auto& [button, buttonRid] : buttons) {
            for (const auto& [label, labelRid] : labels) {
                if (Overlap(ExtentOf(ItemWidget(buttonRid)), ExtentOf(ItemWidget(labelRid)))) {
                    // Pairs are collected here and checked after the command returns, so that an
                    // overlap does not keep the step from pressing Cancel.
                    overlaps.emplace_back(button, label);
                }
            }
        }
        test::PressButton(rid_StarterNotebookdlgItem_6);
    });
    test::CloseIfStillShown(rid_StarterNotebookDialog, rid_StarterNotebookdlgItem_6);
    DoCommand(CMD_STARTERS);
    EXPECT_TRUE(test::EndSteps());
    // front() is evaluated on failure alone, when the list has at least one pair; the message
    // names the first.
    EXPECT_TRUE(overlaps.empty()) << overlaps.front().first << " covers "
                                  << overlaps.front().second;
}

} // namespace
} // namespace qv
