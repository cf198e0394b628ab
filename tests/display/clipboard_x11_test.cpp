// Copy and paste between a notebook window and another client of the CLIPBOARD selection,
// through real windows under the test display: keys typed with xdotool, the other client
// reading and serving the selection. The copied picture goes to test-output/.

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
// The X headers come after the test framework: their macros (None, Bool) are names to it.
#include <X11/Intrinsic.h>
#include <X11/Xlib.h>

#include "base/command_codes.h"
#include "base/error_codes.h"
#include "base/error_stack.h"
#include "base/seam.h"
#include "base/tick_clock.h"
#include "dispatch/dispatch.h"
#include "dispatch/file_commands.h"
#include "dispatch/open_document.h"
#include "display/disp_metrics.h"
#include "display/file_view.h"
#include "display/layout.h"
#include "math/conclusions.h"
#include "math/declarations.h"
#include "math/statement.h"
#include "math/store.h"
#include "math/type_chars.h"
#include "notebook/file_writer.h"
#include "notebook/notebook.h"
#include "notebook/selection.h"
#include "support/alert_log.h"
#include "support/bell_count.h"
#include "support/clipboard_peer.h"
#include "support/expr_text.h"
#include "support/math_dump.h"
#include "support/notebook_files.h"
#include "support/obj_box.h"
#include "support/pointer_actions.h"
#include "support/temp_folder.h"
#include "support/view_points.h"
#include "support/window_fixture.h"
#include "support/window_manager.h"
#include "x11/clip_incr.h"
#include "x11/clipboard.h"
#include "x11/file_names.h"
#include "x11/graphics.h"
#include "x11/picture_port.h"
#include "x11/pixmap.h"
#include "x11/window.h"
#include "x11/window_port.h"

namespace qv {
namespace {

using test::OutputPath;
using test::Peer;
using test::PeerResult;
using test::runPeer;
using test::Settle;
using test::Shell;
using test::WindowOf;

std::string Statements(Notebook& notebook) {
    std::string text;
    for (int32_t i = FirstSubObjIndex(notebook.root); i < SubObjCount(notebook.root); ++i) {
        const MathObj row = GetSubObj(notebook.root, i);
        if (ObjType(row) == OBJ_STATEMENT || ObjType(row) == OBJ_CONCLUSION) {
            text += test::WriteExpr(StatementExpr(row)) + "\n";
        }
    }
    return text;
}

class ClipboardWindow : public test::WindowFixture {
protected:
    void SetUp() override {
        WindowFixture::SetUp();
        newNotebookInFront();
    }
    // A new notebook window, the one the test works in, with the keyboard focus: also once a
    // window manager runs, which frames the windows made after it.
    void newNotebookInFront() {
        DoCommand(CMD_FILE_NEW);
        Settle();
        view = _frontFileView;
        ASSERT_NE(view, nullptr);
        focus();
    }
    void TearDown() override {
        xClipboardShutdown();
        WindowFixture::TearDown();
    }
    void focus() const {
        XSetInputFocus(xgGraph.xoDisplay, XtWindow(WindowOf(view)->port()->drawArea()),
                       RevertToParent, CurrentTime);
        test::pumpEvents(50);
    }
    // Types into the window and lets it answer.
    void keys(const std::string& xdotoolArgs) const {
        focus();
        Shell("xdotool " + xdotoolArgs);
        Settle();
    }

    FileView* view = nullptr;
};

TEST_F(ClipboardWindow, ACopiedPartIsReadByAnotherClient) {
    keys("type --delay 40 'x+1'");
    Notebook& notebook = *view->notebook;
    ASSERT_EQ(Statements(notebook), "x+1\n");
    const MathObj row = GetSubObj(notebook.root, SubObjCount(notebook.root) - 1);
    UnselectAll();
    SelectObj(StatementExpr(row), SEL_WHOLE);
    DoCommand(CMD_COPY);
    const PeerResult targets = runPeer({"targets"});
    std::istringstream lines(targets.out);
    std::vector<std::string> names;
    std::string name;
    unsigned long value = 0;
    while (lines >> name >> value) {
        names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"QV_EXPRESSION", "STRING", "TEXT", "UTF8_STRING"}));
    EXPECT_EQ(runPeer({"get", "STRING"}).out, "x+1");
    EXPECT_EQ(runPeer({"get", "QV_EXPRESSION"}).out.rfind("]|Expr|[", 0), 0U);
}

TEST_F(ClipboardWindow, TextServedByAnotherClientPastesAsAStatement) {
    Notebook& notebook = *view->notebook;
    Peer owner({"serve", "x^2+1"});
    ASSERT_TRUE(owner.waitFor("owned"));
    keys("key ctrl+v");
    EXPECT_EQ(Statements(notebook), "x^2+1\n");
    test::Screenshot("clip-pasted-statement.png");
}

// A clock that moves on by a quarter of a transfer's time at every reading: the wait for an
// owner that never answers meets its bound at once.
class QuarterTransferClock final : public TickClock {
public:
    uint32_t ticks() override { return now += CLIPBOARD_TRANSFER_TICKS / 4; }
    uint32_t now = 0;
};

// A paste from an owner that never answers says so once the wait is over, pastes nothing, and
// the window types as before.
TEST_F(ClipboardWindow, ASilentOwnerIsSaidAndPastesNothingAndTheWindowStillTypes) {
    Notebook& notebook = *view->notebook;
    Peer owner({"silent"});
    ASSERT_TRUE(owner.waitFor("owned"));
    const std::string before = test::DumpObj(notebook.root);
    {
        QuarterTransferClock clock;
        const ScopedSeam<TickClock> installed(clock);
        const test::AlertLog alerts;
        keys("key ctrl+v");
        ASSERT_EQ(alerts.entries().size(), 1U);
        EXPECT_EQ(alerts.entries()[0].text, xErrorMessageText(ClipboardNoAnswerError));
    }
    EXPECT_EQ(test::DumpObj(notebook.root), before);
    EXPECT_FALSE(notebook.changed);
    keys("type --delay 40 'y'");
    EXPECT_EQ(Statements(notebook), "y\n");
}

// An owner that answers each request only after 2 s (a large text to prepare, a loaded
// machine) has its text pasted.
TEST_F(ClipboardWindow, TextServedLateByAnotherClientIsPasted) {
    Notebook& notebook = *view->notebook;
    Peer owner({"serve-late", "x^2+1", "2000"});
    ASSERT_TRUE(owner.waitFor("owned"));
    keys("key ctrl+v");
    EXPECT_EQ(Statements(notebook), "x^2+1\n");
}

// Keys typed while a paste waits for a slow owner ring the bell and do nothing: no command
// runs in the middle of the paste, which pastes its row and nothing else. The same under a
// window manager, which frames the window and moves the focus.
TEST_F(ClipboardWindow, KeysTypedWhileAPasteWaitsRingTheBellAndRunNothing) {
    for (const bool managed : {false, true}) {
        SCOPED_TRACE(managed ? "with a window manager" : "without one");
        std::optional<test::WindowManager> manager;
        if (managed) {
            manager.emplace();
            ASSERT_TRUE(manager->running()) << "the window manager did not start";
            DoCommand(CMD_FILE_NEW);
            Settle();
            view = _frontFileView;
            ASSERT_NE(view, nullptr);
        }
        Peer owner({"serve-late", "x^2+1", "1500"});
        ASSERT_TRUE(owner.waitFor("owned"));
        const test::BellCount bell;
        focus();
        Shell("sh -c \"sleep 0.5; xdotool type --delay 40 'y+'\" >/dev/null 2>&1 &");
        keys("key ctrl+v");
        EXPECT_EQ(Statements(*view->notebook), "x^2+1\n");
        EXPECT_GE(bell.rings, 2);
    }
}

TEST_F(ClipboardWindow, CopyAsPictureGivesTheRowsWithAMargin) {
    keys("type --delay 40 'a+b=c'");
    Notebook& notebook = *view->notebook;
    const MathObj row = GetSubObj(notebook.root, SubObjCount(notebook.root) - 1);
    ASSERT_EQ(ObjType(row), OBJ_STATEMENT);
    Settle();
    const ObjBlock& b = Blk(row);
    const int32_t width = b.box[BOX_RIGHT] - b.box[BOX_LEFT];
    const int32_t height = b.box[BOX_BOTTOM] - b.box[BOX_TOP];
    UnselectAll();
    SelectObj(row, SEL_WHOLE);
    DoCommand(CMD_COPY_AS_PICTURE);
    const int32_t margin = _dispMetrics[M_DOUBLE_UNIT];
    const PeerResult picture = runPeer({"get", "PIXMAP", OutputPath("clip-picture.png")});
    EXPECT_EQ(picture.status, 0);
    EXPECT_EQ(picture.out, std::to_string(width + 2 * margin) + " " +
                               std::to_string(height + 2 * margin) + "\n");
    // The page is white and the text dark: both show in the picture.
    std::unique_ptr<oPixMap> copy = xClipboardGetPixMap();
    ASSERT_NE(copy, nullptr);
    int32_t white = 0;
    int32_t dark = 0;
    const PixMapInfo info = xGetPixMapInfo(*copy);
    for (int32_t y = 0; y < info.height; ++y) {
        for (int32_t x = 0; x < info.width; ++x) {
            const oColor c = copy->colourAt(x, y);
            white += c.red == 255 && c.green == 255 && c.blue == 255 ? 1 : 0;
            dark += c.red < 128 && c.green < 128 && c.blue < 128 ? 1 : 0;
        }
    }
    EXPECT_GT(white, info.width * info.height / 2);
    EXPECT_GT(dark, 0);
}

bool HaveXclip() {
    return std::system("command -v xclip >/dev/null 2>&1") == 0;
}

// Text another program put on the clipboard pastes as math, whichever text target it offers
// (xclip offers UTF8_STRING alone unless told otherwise).
TEST_F(ClipboardWindow, TextFromXclipPastesAsMath) {
    if (!HaveXclip()) {
        GTEST_SKIP() << "xclip is not installed";
    }
    Notebook& notebook = *view->notebook;
    std::string expected;
    for (const std::string target : {"", " -t STRING", " -t UTF8_STRING"}) {
        SCOPED_TRACE(target);
        Peer setter("/bin/sh",
                    {"sh", "-c", "printf 'a^2-b^2' | xclip -selection clipboard" + target});
        (void)setter.finish();
        UnselectAll();
        keys("key ctrl+v");
        expected += "a^2-b^2\n";
        EXPECT_EQ(Statements(notebook), expected);
    }
    test::Screenshot("clip-xclip-pasted.png");
    // Taking the selection back ends the xclip left serving it.
    const MathObj row = GetSubObj(notebook.root, SubObjCount(notebook.root) - 1);
    UnselectAll();
    SelectObj(row, SEL_WHOLE);
    DoCommand(CMD_COPY);
}

// Copied rows reach other programs as the expressions typed, never as notebook records;
// copied again, they paste back as rows.
TEST_F(ClipboardWindow, CopiedRowsReachXclipAsTypedText) {
    if (!HaveXclip()) {
        GTEST_SKIP() << "xclip is not installed";
    }
    keys("type --delay 40 'y=3*x+1'");
    Notebook& notebook = *view->notebook;
    ASSERT_EQ(Statements(notebook), "y=3*x+1\n");
    const MathObj row = GetSubObj(notebook.root, SubObjCount(notebook.root) - 1);
    UnselectAll();
    SelectObj(row, SEL_WHOLE);
    DoCommand(CMD_COPY);
    for (const std::string target : {"", " -t STRING", " -t TEXT"}) {
        SCOPED_TRACE(target);
        Peer reader("/bin/sh", {"sh", "-c", "xclip -o -selection clipboard" + target});
        EXPECT_EQ(reader.finish().out, "y=3*x+1\n");
    }
    UnselectAll();
    SelectObj(row, SEL_WHOLE);
    keys("key ctrl+v");
    EXPECT_EQ(Statements(notebook), "y=3*x+1\ny=3*x+1\n");
}

// A row pasted as text from another program is the row the same text makes when it is read
// back from a file: the same objects, laid out in the same box.
TEST_F(ClipboardWindow, PastedTextIsTheRowItsSavedFileReopens) {
    if (!HaveXclip()) {
        GTEST_SKIP() << "xclip is not installed";
    }
    Notebook& notebook = *view->notebook;
    Peer setter("/bin/sh", {"sh", "-c", "printf 'sqrt(x^2+1)/(x-1)' | xclip -selection clipboard"});
    (void)setter.finish();
    UnselectAll();
    keys("key ctrl+v");
    const MathObj pasted = GetSubObj(notebook.root, SubObjCount(notebook.root) - 1);
    ASSERT_EQ(ObjType(pasted), OBJ_STATEMENT);
    test::Screenshot("clip-paste-vs-file-1-pasted.png");
    const std::string pastedTree = test::DumpObj(StatementExpr(pasted));
    const oZone pastedBox = test::AbsBox(StatementExpr(pasted));

    test::TempFolder folder;
    const std::string path = folder.path() + "/pasted.pld";
    ASSERT_TRUE(SaveNotebook(notebook, path.c_str(), nullptr));
    notebook.changed = false;
    ASSERT_TRUE(OpenDocumentArg(path.c_str(), xGetFileType(path)));
    Settle();
    FileView* reopened = _frontFileView;
    ASSERT_NE(reopened, view);
    Notebook& read = *reopened->notebook;
    const MathObj row = GetSubObj(read.root, SubObjCount(read.root) - 1);
    ASSERT_EQ(ObjType(row), OBJ_STATEMENT);
    test::Screenshot("clip-paste-vs-file-2-reopened.png");
    EXPECT_EQ(test::DumpObj(StatementExpr(row)), pastedTree);
    const oZone readBox = test::AbsBox(StatementExpr(row));
    EXPECT_EQ(readBox.width(), pastedBox.width());
    EXPECT_EQ(readBox.bottom - readBox.top, pastedBox.bottom - pastedBox.top);
    // Taking the selection back ends the xclip left serving it.
    UnselectAll();
    SelectObj(row, SEL_WHOLE);
    DoCommand(CMD_COPY);
}

// An empty statement selected by a click on its marker, then one Ctrl+V of text another
// program offers: the text fills that row, as typing on it does, and no second row is made.
TEST_F(ClipboardWindow, TextPastedOnAMarkedEmptyRowFillsIt) {
    if (!HaveXclip()) {
        GTEST_SKIP() << "xclip is not installed";
    }
    Notebook& notebook = *view->notebook;
    UnselectAll();
    keys("key Return");
    ASSERT_EQ(Statements(notebook), "?\n");
    const MathObj row = GetSubObj(notebook.root, SubObjCount(notebook.root) - 1);
    GetObjBox(row);
    const oPoint marker{_dispMetrics[M_ABS_LEFT] + 2,
                        (_dispMetrics[M_ABS_TOP] + _dispMetrics[M_ABS_BOTTOM]) / 2};
    Peer setter("/bin/sh", {"sh", "-c", "printf 'a+b' | xclip -selection clipboard"});
    (void)setter.finish();
    test::ClickScreen(test::OnScreen(view, marker));
    ASSERT_EQ(CurrentSelList()[0].obj, row);
    keys("key ctrl+v");
    test::Screenshot("clip-paste-on-empty-row.png");
    EXPECT_EQ(Statements(notebook), "a+b\n");
    // Taking the selection back ends the xclip left serving it.
    UnselectAll();
    SelectObj(GetSubObj(notebook.root, SubObjCount(notebook.root) - 1), SEL_WHOLE);
    DoCommand(CMD_COPY);
}

// A row and the conclusion calculated from it, copied by a click on the row's marker (its
// outline takes the conclusion along) and pasted from the Edit menu: Undo takes the pasted
// rows away and Undo again gives them back as pasted, the pasted conclusion drawn from the
// pasted row still, and as up to date as it was.
class PasteRedoWindow : public ClipboardWindow {
protected:
    void pasteUndoAndRedo(const std::string& shots) {
        keys("type --delay 40 '2*3'");
        Notebook& notebook = *view->notebook;
        ASSERT_EQ(Statements(notebook), "2*3\n");
        const MathObj source = GetSubObj(notebook.root, SubObjCount(notebook.root) - 1);
        const auto clickMarker = [this, source] {
            GetObjBox(source);
            test::ClickScreen(
                test::OnScreen(view, {_dispMetrics[M_ABS_LEFT] + 2,
                                      (_dispMetrics[M_ABS_TOP] + _dispMetrics[M_ABS_BOTTOM]) / 2}));
        };
        clickMarker();
        test::ChooseMenu(view, {"ManipulateMenu", "ManipulateCalculate"});
        ASSERT_EQ(Statements(notebook), "2*3\n2*3=6\n");
        clickMarker();
        test::ChooseMenu(view, {"EditMenu", "EditCopy"});
        const std::string before = test::SavedRowsText(notebook);
        const int32_t rows = SubObjCount(notebook.root);
        test::ChooseMenu(view, {"EditMenu", "EditPaste"});
        ASSERT_EQ(Statements(notebook), "2*3\n2*3=6\n2*3\n2*3=6\n");
        const MathObj pastedSource = GetSubObj(notebook.root, rows);
        const MathObj pasted = GetSubObj(notebook.root, rows + 1);
        ASSERT_EQ(ObjType(pasted), OBJ_CONCLUSION);
        ASSERT_EQ(ContingCount(ContingListOf(pasted)), 1);
        ASSERT_EQ(ContingItem(ContingListOf(pasted), 0), pastedSource);
        const bool outOfDate = IsOutOfDate(pasted);
        const std::string after = test::SavedRowsText(notebook);
        test::Screenshot(shots + "-1-pasted.png");

        test::ChooseMenu(view, {"EditMenu", "EditUndo"});
        EXPECT_EQ(test::SavedRowsText(notebook), before);
        test::ChooseMenu(view, {"EditMenu", "EditUndo"});
        test::Screenshot(shots + "-2-redone.png");
        EXPECT_EQ(test::SavedRowsText(notebook), after);
        ASSERT_EQ(SubObjCount(notebook.root), rows + 2);
        ASSERT_EQ(GetSubObj(notebook.root, rows + 1), pasted);
        ASSERT_EQ(ObjType(pasted), OBJ_CONCLUSION);
        EXPECT_EQ(IsOutOfDate(pasted), outOfDate);
        ASSERT_EQ(ContingCount(ContingListOf(pasted)), 1);
        EXPECT_EQ(ContingItem(ContingListOf(pasted), 0), pastedSource);
    }
};

TEST_F(PasteRedoWindow, RedoOfAPasteGivesBackAConclusionWithTheRowItIsDrawnFrom) {
    pasteUndoAndRedo("clip-paste-redo");
}

TEST_F(PasteRedoWindow, RedoOfAPasteGivesBackAConclusionUnderAWindowManager) {
    const test::WindowManager manager;
    ASSERT_TRUE(manager.running()) << "the window manager did not start";
    ASSERT_NO_FATAL_FAILURE(newNotebookInFront());
    pasteUndoAndRedo("clip-paste-redo-managed");
}

// Math served by another client pasted from the Edit menu at the name a declaration declares,
// clicked: "(w)" reads as no name (typed there it would make x*(w)), which no declaration can
// declare. The paste says so, and the declaration and every use keep their name; Undo then
// changes nothing either.
class PasteOverDeclaredNameWindow : public ClipboardWindow {
protected:
    static MathObj Declaration(const Notebook& notebook, const std::string& name) {
        for (int32_t i = FirstSubObjIndex(notebook.root); i < SubObjCount(notebook.root); ++i) {
            const MathObj row = GetSubObj(notebook.root, i);
            if (ObjType(row) == OBJ_DECLARATION && DeclName(row) == name) {
                return row;
            }
        }
        return nullptr;
    }

    void pasteNoName(const std::string& shots) {
        Notebook& notebook = *view->notebook;
        keys("type --delay 40 'y=x^2'");
        {
            // The simplifier says it changed nothing.
            const test::AlertLog simplified;
            // Reading the row's knowledge declares y and x, as the questions propose.
            test::ChooseMenu(view, {"ManipulateMenu", "ManipulateSimplify"});
        }
        notebook.makeCurrent();
        const MathObj decl = Declaration(notebook, "x");
        ASSERT_NE(decl, nullptr) << test::SavedRowsText(notebook);
        const MathObj name = DeclaredNameOf(decl);
        ASSERT_NE(name, nullptr);
        test::ClickScreen(test::OnScreen(view, test::Centre(test::AbsBox(name))));
        Settle();
        notebook.makeCurrent();
        ASSERT_EQ(CurrentSelList()[0].obj, name) << "the click did not select the name";
        const std::string before = test::SavedRowsText(notebook);
        const test::AlertLog alerts;
        Peer owner({"serve", "(w)"});
        ASSERT_TRUE(owner.waitFor("owned"));
        test::ChooseMenu(view, {"EditMenu", "EditPaste"});
        Settle();
        notebook.makeCurrent();
        test::Screenshot(shots + "-1-refused.png");
        ASSERT_EQ(alerts.entries().size(), 1U);
        EXPECT_EQ(alerts.entries()[0].text, xErrorMessageText(BadNameError));
        EXPECT_EQ(test::SavedRowsText(notebook), before);
        EXPECT_EQ(DeclName(Declaration(notebook, "x")), "x");

        test::ChooseMenu(view, {"EditMenu", "EditUndo"});
        notebook.makeCurrent();
        EXPECT_EQ(test::SavedRowsText(notebook), before);
    }
};

TEST_F(PasteOverDeclaredNameWindow, MathThatIsNoNameLeavesTheDeclaredNameAsItWas) {
    pasteNoName("clip-paste-declared-name");
}

TEST_F(PasteOverDeclaredNameWindow, MathThatIsNoNameLeavesTheNameUnderAWindowManager) {
    const test::WindowManager manager;
    ASSERT_TRUE(manager.running()) << "the window manager did not start";
    ASSERT_NO_FATAL_FAILURE(newNotebookInFront());
    pasteNoName("clip-paste-declared-name-managed");
}

} // namespace
} // namespace qv
