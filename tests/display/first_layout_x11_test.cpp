// A large notebook opened lays out only the rows its window shows before it is drawn; the
// rest are laid out at the first idle turn, or by a command that comes first, and then stand
// exactly where laying out every row at once puts them.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "base/command_codes.h"
#include "dispatch/dispatch.h"
#include "display/file_view.h"
#include "display/invalidate.h"
#include "display/layout.h"
#include "display/layout_notebook.h"
#include "display/theory_layout.h"
#include "framework/file_access.h"
#include "math/row_horizon.h"
#include "math/store.h"
#include "math/theory.h"
#include "math/types.h"
#include "notebook/comment_rows.h"
#include "notebook/file_writer.h"
#include "notebook/notebook.h"
#include "notebook/open_notebook.h"
#include "notebook/selection.h"
#include "support/app_display.h"
#include "support/temp_folder.h"
#include "support/window_fixture.h"

namespace qv {
namespace {

constexpr int32_t LAYOUT_ROWS = 20'000;
// Rows of one line each in a window 700 pixels high: with a screen more laid out, well under
// this many are laid out before the window is drawn.
constexpr uint64_t FIRST_LAYOUT_ROWS = 200;

std::string LargeLayoutNotebook() {
    std::string text = "~v356 200\n~w40 40 600 700 0 0 0 0 ";
    for (int32_t i = 1; i <= LAYOUT_ROWS; ++i) {
        const std::string n = std::to_string(i);
        text += "~A(x+" + n + "=" + n + "*y)~p0\n0 ";
    }
    return text + "~e\n";
}

// Every fourth row a three-line comment with a fraction, a root, a matrix and a script, as
// the program saves it.
constexpr int32_t RICH_ROWS = 2'000;
constexpr int32_t RICH_COMMENTS = RICH_ROWS / 4;
constexpr std::string_view RICH_COMMENT =
    "]|Expr|[#b @`b___})9# b\",\" *^: ;bP8&c0!*First <2^a(#b,K1}} <b R|\n"
    "  |(#x,K1}_} then the matrix <c!=Q^[\"\" ^a^b^c^d}} and at last the|\n"
    "  | script $^x^i^2}& b!( b\"0 b#8 b$@ b%H b&P WW}]|[";

std::string RichNotebook() {
    std::string text = "~v356 200\n~w40 40 600 700 0 0 0 0 ";
    for (int32_t i = 1; i <= RICH_ROWS; ++i) {
        const std::string n = std::to_string(i);
        if (i % 4 == 0) {
            text += "~Q\n" + std::string(RICH_COMMENT) + "~p0\n0 ";
        } else {
            text += "~A(x+" + n + "=" + n + "*y)~p0\n0 ";
        }
    }
    return text + "~e\n";
}

int32_t WaitingComments(MathObj root) {
    int32_t waiting = 0;
    for (int32_t i = FirstProp(root); i < SubObjCount(root); ++i) {
        const MathObj row = GetSubObj(root, i);
        waiting += ObjType(row) == OBJ_COMMENT && CommentTreeWaiting(row) ? 1 : 0;
    }
    return waiting;
}

// The rows of a file from the first row record to the end record.
std::string RowsOf(const std::string& file) {
    const size_t first = file.find("~A(");
    const size_t end = file.rfind("~e");
    return first == std::string::npos || end == std::string::npos || end < first
               ? std::string()
               : file.substr(first, end - first);
}

using Boxes = std::vector<std::array<int32_t, OBJ_BOX_WORDS>>;

Boxes RowBoxes(MathObj root) {
    Boxes boxes;
    for (int32_t i = FirstProp(root); i < SubObjCount(root); ++i) {
        boxes.push_back(Blk(GetSubObj(root, i)).box);
    }
    boxes.push_back(Blk(root).box);
    return boxes;
}

int32_t HiddenRows(MathObj root) {
    int32_t hidden = 0;
    for (int32_t i = FirstProp(root); i < SubObjCount(root); ++i) {
        hidden += (Blk(GetSubObj(root, i)).flags & OBJ_HIDDEN) != 0 ? 1 : 0;
    }
    return hidden;
}

// Every row laid out again from scratch in the view, as if nothing had been kept.
Boxes WholeLayout(FileView& view) {
    Notebook& notebook = *view.notebook;
    ForgetRowLayouts();
    InvalObj(notebook.root);
    LayoutNotebook(view, notebook);
    return RowBoxes(notebook.root);
}

class FirstLayout : public test::WindowFixture {
protected:
    FileView* Open() {
        folder.writeFile("large.pld", LargeLayoutNotebook());
        const uint64_t before = TheoryRowsLaidOut();
        FileView* view = FileViewOf(OpenNotebookFile(folder.path() + "/large.pld", false));
        laidOutByOpen = TheoryRowsLaidOut() - before;
        return view;
    }
    test::TempFolder folder{"qv-first-layout"};
    uint64_t laidOutByOpen = 0;
};

TEST_F(FirstLayout, AnOpenLaysOutTheRowsShownAndIdleTimeTheRest) {
    FileView* view = Open();
    ASSERT_NE(view, nullptr);
    MathObj root = view->notebook->root;
    EXPECT_GT(laidOutByOpen, 10U);
    EXPECT_LE(laidOutByOpen, FIRST_LAYOUT_ROWS);
    EXPECT_TRUE(HasDeferredRows(root));
    EXPECT_GE(HiddenRows(root), LAYOUT_ROWS - static_cast<int32_t>(FIRST_LAYOUT_ROWS));
    // Meanwhile the notebook is as deep as its rows will make it: they are all alike.
    const int32_t estimated = Blk(root).box[BOX_BOTTOM];

    // The window is drawn with the rows laid out; the first idle turn lays out the others.
    const uint64_t before = TheoryRowsLaidOut();
    test::Settle();
    test::Screenshot("first_layout_20000_rows.png");
    EXPECT_FALSE(HasDeferredRows(root));
    EXPECT_EQ(HiddenRows(root), 0);
    EXPECT_LE(TheoryRowsLaidOut() - before, static_cast<uint64_t>(LAYOUT_ROWS));
    const Boxes laid = RowBoxes(root);
    EXPECT_EQ(laid, WholeLayout(*view));
    EXPECT_EQ(Blk(root).box[BOX_BOTTOM], estimated);
}

// A command that comes before the first idle turn sees every row laid out, the last one
// included: Select Row on the last row selects it, visible.
TEST_F(FirstLayout, ACommandBeforeTheFirstIdleTurnSeesEveryRow) {
    FileView* view = Open();
    ASSERT_NE(view, nullptr);
    MathObj root = view->notebook->root;
    ASSERT_TRUE(HasDeferredRows(root));
    MathObj last = GetSubObj(root, SubObjCount(root) - 1);
    ASSERT_NE(Blk(last).flags & OBJ_HIDDEN, 0);
    view->notebook->makeCurrent();
    UnselectAll();
    SelectObj(GetSubObj(last, 0), SEL_WHOLE);
    DoKeyCommand(CMD_SELECT_ROW);
    EXPECT_FALSE(HasDeferredRows(root));
    EXPECT_EQ(HiddenRows(root), 0);
    ASSERT_EQ(SelectionCount(), 1);
    EXPECT_EQ(CurrentSelList()[0].obj, last);
    UnselectAll();
    const Boxes laid = RowBoxes(root);
    EXPECT_EQ(laid, WholeLayout(*view));
}

// A notebook of many comments builds the editor trees of only the comments its first screens
// show before it is drawn; the others wait as their code until the first idle turn lays them
// out, and then stand, and are saved, exactly as if they had been built when read.
TEST_F(FirstLayout, CommentsBelowTheFirstScreensAreBuiltWhenLaidOut) {
    folder.writeFile("rich.pld", RichNotebook());
    const uint64_t builtBefore = WaitingCommentTreesBuilt();
    FileView* view = FileViewOf(OpenNotebookFile(folder.path() + "/rich.pld", false));
    ASSERT_NE(view, nullptr);
    MathObj root = view->notebook->root;
    const auto builtByOpen = static_cast<int32_t>(WaitingCommentTreesBuilt() - builtBefore);
    // Three-line comments: the two window heights laid out hold a few dozen rows at most.
    EXPECT_GT(builtByOpen, 0);
    EXPECT_LE(builtByOpen, 40);
    EXPECT_EQ(WaitingComments(root), RICH_COMMENTS - builtByOpen);

    test::Settle();
    test::Screenshot("first_layout_rich_comments.png");
    EXPECT_EQ(WaitingComments(root), 0);
    EXPECT_EQ(WaitingCommentTreesBuilt() - builtBefore, static_cast<uint64_t>(RICH_COMMENTS));
    EXPECT_EQ(RowBoxes(root), WholeLayout(*view));
    const std::string saved = folder.path() + "/saved.pld";
    ASSERT_TRUE(SaveNotebook(*view->notebook, saved.c_str(), nullptr));
    const std::string rows = RowsOf(oReadWholeFile(saved));
    EXPECT_FALSE(rows.empty());
    EXPECT_EQ(rows, RowsOf(RichNotebook()));
}

} // namespace
} // namespace qv
