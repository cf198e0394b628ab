// Editing a comment in a real notebook window: a new comment from the Enter key, typed text,
// a square root from the Insert menu, a double click and a colour from the Edit menu, Undo,
// a drag, the caret blink, and the notebook saved and opened again. Screenshots go to
// test-output/.

#include <chrono>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>
// The X headers come after the test framework: their macros (None, Bool) are names to it.
#include <X11/Intrinsic.h>
#include <X11/Xlib.h>
#include <Xm/Xm.h>

#include "app/run_loop.h"
#include "dispatch/dispatch.h"
#include "dispatch/file_commands.h"
#include "dispatch/open_document.h"
#include "display/comment_edit.h"
#include "display/disp_metrics.h"
#include "display/file_view.h"
#include "display/layout.h"
#include "editor/expr.h"
#include "editor/expr_code.h"
#include "editor/highlight.h"
#include "editor/layout.h"
#include "editor/selection.h"
#include "editor/text_items.h"
#include "math/store.h"
#include "math/type_chars.h"
#include "notebook/comment_rows.h"
#include "notebook/file_writer.h"
#include "notebook/notebook.h"
#include "support/app_display.h"
#include "support/pointer_actions.h"
#include "support/temp_folder.h"
#include "support/view_points.h"
#include "support/wait_bound.h"
#include "support/window_fixture.h"
#include "x11/file_names.h"
#include "x11/graphics.h"
#include "x11/menus.h"
#include "x11/window.h"
#include "x11/window_port.h"

namespace qv {
namespace {

using test::At;
using test::ChooseMenu;
using test::FocusNotebook;
using test::Screenshot;
using test::Settle;
using test::Shell;
using test::WindowOf;

// Sends real key events to whichever window has the focus, so FocusNotebook comes first. The text
// sits between single quotes in a shell command and must not contain one itself.
void Type(const std::string& text) {
    Shell("xdotool type --delay 40 '" + text + "'");
    Settle();
}

// Gives null for a notebook without rows, so callers assert the result before using it.
MathObj FirstRow(Notebook& notebook) {
    return SubObjCount(notebook.root) > FirstSubObjIndex(notebook.root)
               ? GetSubObj(notebook.root, FirstSubObjIndex(notebook.root))
               : nullptr;
}

// The expression code of the whole content as one string, used to compare a comment before and
// after Undo and across saving. The cast requires a comment with text content.
std::string CodeOf(MathObj comment) {
    const auto* content = static_cast<const eString*>(CommentContent(comment));
    return etExprCodeText(*content, "", ExprBackground{}, false, false);
}

// A point inside the item's box, `fraction` of the way across, in screen coordinates.
oPoint ScreenPointIn(FileView* view, MathObj comment, eExpr& item, double fraction) {
    // Called for the position it leaves in _dispMetrics, which is read just below; the box it
    // returns is not needed.
    GetObjBox(comment);
    const auto& m = _dispMetrics;
    const oPoint origin = _editOrigin;
    // The box is computed relative to _editOrigin, so the origin is moved to the comment's place
    // for this one call and put back afterwards. Leaving it changed would disturb the running
    // editor.
    _editOrigin = oPoint{m[M_ABS_LEFT], m[M_ABS_TOP]};
    eComputeScreenBox(item);
    const eDrawBox box = _drawRect;
    _editOrigin = origin;
    Position x = 0;
    Position y = 0;
    // The box is relative to the drawing area, while xdotool wants screen positions. Across a box
    // from 100 to 140, a fraction of 0.5 gives 120 and 0.99 gives 139, still inside the right
    // edge.
    XtTranslateCoords(
        WindowOf(view)->port()->drawArea(),
        static_cast<Position>(box.left + static_cast<int32_t>((box.right - box.left) * fraction)),
        static_cast<Position>((box.top + box.bottom) / 2), &x, &y);
    return oPoint{x, y};
}

// Fixture for tests that drive a real window with xdotool and then read the editor's globals and
// the notebook directly. Input arrives as X events, so Settle has to follow it before anything is
// checked.
class CommentEditX11 : public test::WindowFixture {
protected:
    FileView* newNotebook() {
        DoCommand(CMD_FILE_NEW);
        Settle();
        return _frontFileView;
    }
    test::TempFolder folder{"qv-comment-edit"};
};

TEST_F(CommentEditX11, ATypedCommentWithARootAndAColourSavesAndOpensAgain) {
    FileView* view = newNotebook();
    ASSERT_NE(view, nullptr);
    FocusNotebook(view);
    // In an empty notebook the keypad Enter makes a comment row and starts editing it, with no
    // click needed.
    Shell("xdotool key KP_Enter");
    Settle();
    MathObj comment = FirstRow(*view->notebook);
    ASSERT_NE(comment, nullptr);
    ASSERT_EQ(ObjType(comment), OBJ_COMMENT);
    EXPECT_EQ(_editComment, comment);
    Type("Area is ");
    ChooseMenu(view, {"InsertMenu", "IRootMenu", "IRoot__i1"});
    // The focus is set again after the menu so that the "2" goes to the notebook, into the root
    // just inserted.
    FocusNotebook(view);
    Type("2");
    Screenshot("comment-edit-1-typed.png");
    eExpr* content = CommentContent(comment);
    ASSERT_NE(content, nullptr);
    // "Area is " fills slots 0 to 3, two words and two spaces, which puts the root in slot 4.
    ASSERT_GE(content->slotCount(), 5);
    EXPECT_EQ(CommentFirstLine(comment).substr(0, 8), "Area is ");
    EXPECT_TRUE(content->getSlot(4)->isTemplate());

    // A double click selects the word.
    eExpr* area = content->getSlot(0);
    Shell("xdotool mousemove " + At(ScreenPointIn(view, comment, *area, 0.5)) +
          " click --repeat 2 --delay 80 1");
    Settle();
    ASSERT_EQ(_editComment, comment);
    ASSERT_EQ(_commentContext.records().size(), 1U);
    // The record covers bytes 0 to 4 of the word's own slot, all of "Area" and not the space after
    // it.
    EXPECT_EQ(_commentContext.records()[0], (eSelection{area, 0, 4, 0, 0}));
    ChooseMenu(view, {"EditMenu", "CommentColorMenu", "CommentColor__i6"});
    Settle();
    Screenshot("comment-edit-2-red.png");
    // The content is fetched anew after each command instead of trusting the earlier pointer,
    // since a command or an Undo may put another object in its place.
    content = CommentContent(comment);
    EXPECT_EQ(content->getSlot(0)->colour, 0xE0);
    const std::string red = CodeOf(comment);

    ChooseMenu(view, {"EditMenu", "EditUndo"});
    content = CommentContent(comment);
    EXPECT_EQ(content->getSlot(0)->colour, 0);
    // The second Undo undoes the first, so the red comes back. Comparing the whole code also shows
    // that the root and the rest of the text survived both steps.
    ChooseMenu(view, {"EditMenu", "EditUndo"});
    content = CommentContent(comment);
    EXPECT_EQ(content->getSlot(0)->colour, 0xE0);
    EXPECT_EQ(CodeOf(comment), red);
    Screenshot("comment-edit-3-undone-twice.png");

    const std::string path = folder.path() + "/comment.pld";
    ASSERT_TRUE(SaveNotebook(*view->notebook, path.c_str(), nullptr));
    // Cleared explicitly, so that the steps after this do not depend on whether the direct save
    // call did it.
    view->notebook->changed = false;
    ASSERT_TRUE(OpenDocumentArg(path.c_str(), xGetFileType(path)));
    Settle();
    FileView* reopened = _frontFileView;
    // A different view proves that the comment compared below was read from the file and is not
    // the one still in memory.
    ASSERT_NE(reopened, view);
    MathObj read = FirstRow(*reopened->notebook);
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(ObjType(read), OBJ_COMMENT);
    EXPECT_EQ(CodeOf(read), red);
    Screenshot("comment-edit-4-reopened.png");
}

TEST_F(CommentEditX11, PressDragAndReleaseSelectAndTheCaretBlinks) {
    FileView* view = newNotebook();
    ASSERT_NE(view, nullptr);
    FocusNotebook(view);
    Shell("xdotool key KP_Enter");
    Settle();
    Type("one two three");
    MathObj comment = FirstRow(*view->notebook);
    ASSERT_NE(comment, nullptr);
    eExpr* content = CommentContent(comment);
    // Three words and the two spaces between them: the words are slots 0, 2 and 4.
    ASSERT_EQ(content->slotCount(), 5);
    // Both ends are computed before the button goes down, because the shell command that moves the
    // pointer needs its target in advance.
    const oPoint from = ScreenPointIn(view, comment, *content->getSlot(0), 0.0);
    const oPoint to = ScreenPointIn(view, comment, *content->getSlot(2), 0.99);
    // The drag and the release come while the press is being tracked.
    const std::string released = test::OutputPath("comment-drag-released");
    // A marker left by an earlier run would end the wait below before the drag had happened.
    std::filesystem::remove(released);
    // Runs in the background with its output cut off, so that Shell returns at once and the press
    // can follow. It moves after 0.5 seconds, releases 0.4 seconds later and then touches the
    // marker.
    Shell("sh -c '(sleep 0.5; xdotool mousemove " + At(to) +
          "; sleep 0.4; xdotool mouseup 1; touch " + released + ") >/dev/null 2>&1 &'");
    Shell("xdotool mousemove " + At(from) + " mousedown 1");
    // The drag is read once the button is up and the program has handled it all.
    const auto until = std::chrono::steady_clock::now() + test::WAIT_BOUND;
    // Events are pumped while waiting, since the program under test runs in this same process and
    // could not track the drag otherwise. The time limit turns a lost release into a failure
    // instead of a hang.
    while (!std::filesystem::exists(released) && std::chrono::steady_clock::now() < until) {
        test::pumpEvents(50);
    }
    ASSERT_TRUE(std::filesystem::exists(released)) << "the drag did not end";
    Settle();
    Screenshot("comment-edit-5-dragged.png");
    ASSERT_EQ(_editComment, comment);
    ASSERT_EQ(_commentContext.records().size(), 1U);
    const eSelection& dragged = _commentContext.records()[0];
    // A drag across several words is recorded on the content, in slots, not in bytes of one word.
    // Slots 0 to 3 with the end excluded are "one", the space and "two".
    EXPECT_EQ(dragged.owner, content);
    EXPECT_EQ(dragged.start, 0);
    EXPECT_EQ(dragged.end, 3);

    // A click puts the caret down; the blink timer flips it while the window idles.
    Shell("xdotool mousemove " + At(ScreenPointIn(view, comment, *content->getSlot(4), 0.99)) +
          " click 1");
    Settle();
    ASSERT_EQ(_commentContext.records().size(), 1U);
    const bool shown = _caretShown;
    bool flipped = false;
    const auto blinkUntil = std::chrono::steady_clock::now() + test::WAIT_BOUND;
    while (!flipped && std::chrono::steady_clock::now() < blinkUntil) {
        test::pumpEvents(50);
        // The idle step is called by hand, because the test pumps events itself here. The caret
        // may be on or off at the start, so any change from the first state counts.
        xIdleUpdate(true);
        flipped = _caretShown != shown;
    }
    EXPECT_TRUE(flipped);
}

TEST_F(CommentEditX11, BackspaceAtTheStartOfASecondCommentJoinsThem) {
    FileView* view = newNotebook();
    ASSERT_NE(view, nullptr);
    FocusNotebook(view);
    Shell("xdotool key KP_Enter");
    Settle();
    Type("first");
    // Pressed while the first comment is still being edited, it makes a second row below instead
    // of a line break in the first.
    Shell("xdotool key KP_Enter");
    Settle();
    Type("second");
    Notebook& notebook = *view->notebook;
    ASSERT_EQ(SubObjCount(notebook.root) - FirstSubObjIndex(notebook.root), 2);
    MathObj second = GetSubObj(notebook.root, FirstSubObjIndex(notebook.root) + 1);
    eExpr* word = CommentContent(second)->getSlot(0);
    // Fraction 0.0 is the left edge of the word, which puts the caret before its first letter,
    // where Backspace joins rows instead of deleting a character.
    Shell("xdotool mousemove " + At(ScreenPointIn(view, second, *word, 0.0)) + " click 1");
    Settle();
    ASSERT_EQ(_editComment, second);
    Shell("xdotool key BackSpace");
    Settle();
    Screenshot("comment-edit-6-joined.png");
    ASSERT_EQ(SubObjCount(notebook.root) - FirstSubObjIndex(notebook.root), 1);
    // The texts are joined with nothing between them, no space and no line break.
    EXPECT_EQ(CommentFirstLine(FirstRow(notebook)), "firstsecond");
}

} // namespace
} // namespace qv
