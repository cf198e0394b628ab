// The first whole user path through real windows under the test display: a notebook file
// opened from its path, clicks from the layout's boxes, the menus, saving and reopening, the
// question before unsaved changes go, and a failed save. Screenshots go to test-output/.

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>
// The X headers come after the test framework: their macros (None, Bool) are names to it.
#include <X11/Intrinsic.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <Xm/ToggleB.h>
#include <Xm/Xm.h>

#include "app/run_loop.h"
#include "base/command_codes.h"
#include "commands/limit_macros.h"
#include "dialogs/name_dialogs.h"
#include "dispatch/dispatch.h"
#include "dispatch/file_commands.h"
#include "dispatch/modules.h"
#include "dispatch/open_document.h"
#include "display/disp_metrics.h"
#include "display/draw.h"
#include "display/file_view.h"
#include "display/invalidate.h"
#include "display/layout.h"
#include "display/prefs_menus.h"
#include "math/apply.h"
#include "math/conclusions.h"
#include "math/document_selection.h"
#include "math/knowledge.h"
#include "math/numbers.h"
#include "math/statement.h"
#include "math/steps.h"
#include "math/store.h"
#include "math/theory.h"
#include "math/type_chars.h"
#include "math/types.h"
#include "math/view_services.h"
#include "notebook/notebook.h"
#include "support/alert_log.h"
#include "support/app_display.h"
#include "support/command_output.h"
#include "support/dialog_steps.h"
#include "support/expr_text.h"
#include "support/obj_box.h"
#include "support/pointer_actions.h"
#include "support/question_windows.h"
#include "support/read_pixels.h"
#include "support/rows_text.h"
#include "support/running_program.h"
#include "support/scripted_answers.h"
#include "support/temp_folder.h"
#include "support/test_paths.h"
#include "support/view_points.h"
#include "support/wait_bound.h"
#include "support/window_fixture.h"
#include "x11/file_dialog.h"
#include "x11/file_names.h"
#include "x11/graphics.h"
#include "x11/input.h"
#include "x11/menus.h"
#include "x11/runner_seam.h"
#include "x11/window.h"
#include "x11/window_port.h"

namespace qv {
namespace {

using test::AbsBox;

// demo.pld with one more statement, x+x, that Simplify changes.
constexpr const char* DEMO_WITH_SUM = "~v356 200\n"
                                      "~w143 5 289 549 0 0 0 0 ~V?v0 (x)~p0\n"
                                      "0 ~A(x=2)~p0\n"
                                      "0 ~A(x+1=3)~p0\n"
                                      "1 ~Q\n"
                                      "]|Expr|[#b @`b___})!# b$L\" Times^: ;,& Hello}  WW}]|[~p0\n"
                                      "0 ~A(x+x)~p0\n"
                                      "0 ~c1\n"
                                      "2 -1 1 -1 ~e\n";

using test::OnScreen;
using test::RowsText;
using test::Screenshot;
using test::Settle;
using test::Shell;
using test::WindowOf;

Widget Area(FileView* view) {
    return WindowOf(view)->port()->drawArea();
}

oPoint WindowWidgetCentre(Widget w) {
    Dimension width = 0;
    Dimension height = 0;
    XtVaGetValues(w, XmNwidth, &width, XmNheight, &height, nullptr);
    int x = 0;
    int y = 0;
    ::Window child = 0;
    XTranslateCoordinates(xgGraph.xoDisplay, XtWindow(w), DefaultRootWindow(xgGraph.xoDisplay),
                          width / 2, height / 2, &x, &y, &child);
    return oPoint{x, y};
}

void ClickWindowScreen(oPoint p, int times = 1) {
    Shell("xdotool mousemove " + std::to_string(p.x) + " " + std::to_string(p.y) +
          " click --repeat " + std::to_string(times) + " --delay 60 1");
    Settle();
}

// The share of dark pixels of a zone of the view, read back from the window.
double DarkShare(FileView* view, const oZone& zone) {
    const test::ReadPixels pixels = test::ReadViewPixels(view, zone);
    if (pixels.empty()) {
        return -1;
    }
    const auto dark = std::count_if(pixels.rgb.begin(), pixels.rgb.end(),
                                    [](uint32_t p) { return test::ChannelSum(p) < 3 * 128; });
    return static_cast<double>(dark) / static_cast<double>(pixels.rgb.size());
}

// How many columns of a zone of the view hold a dark pixel, read back from the window.
int32_t DarkColumns(FileView* view, const oZone& zone) {
    const test::ReadPixels pixels = test::ReadViewPixels(view, zone);
    if (pixels.empty()) {
        return -1;
    }
    int32_t columns = 0;
    for (int32_t x = zone.left; x < zone.right; ++x) {
        bool dark = false;
        for (int32_t y = zone.top; y < zone.bottom && !dark; ++y) {
            dark = test::ChannelSum(pixels.at(x, y)) < 3 * 128;
        }
        columns += dark ? 1 : 0;
    }
    return columns;
}

// Picks a menu item through the front window's menu bar, as the user does.
void ChooseMenu(FileView* view, const char* cascade, const char* item) {
    auto* menus = static_cast<WindowMenus*>(WindowOf(view)->menuBar);
    ASSERT_NE(menus, nullptr);
    auto bar = static_cast<Widget>(menus->menuBar);
    const Widget top = XtNameToWidget(bar, cascade);
    ASSERT_NE(top, nullptr) << cascade;
    ClickWindowScreen(WindowWidgetCentre(top));
    Widget entry = XtNameToWidget(bar, (std::string("*") + item).c_str());
    if (entry == nullptr) {
        entry = XtNameToWidget(XtParent(XtParent(bar)), (std::string("*") + item).c_str());
    }
    ASSERT_NE(entry, nullptr) << item;
    ASSERT_TRUE(XtIsManaged(entry));
    ClickWindowScreen(WindowWidgetCentre(entry));
}

MathObj Row(Notebook& notebook, int32_t i) {
    return GetSubObj(notebook.root, FirstSubObjIndex(notebook.root) + i);
}

// Clicks the button of the save question lying at `across` of its width (Save 0.15, Cancel 0.5,
// Don't Save 0.85) once it shows, and waits until it has gone.
void AnswerSaveQuestion(double across) {
    test::QuestionWindow question("--name", "Save Changes");
    ASSERT_FALSE(question.id().empty()) << "no save question";
    const std::string geometry =
        test::CommandOutput("timeout 60 xdotool getwindowgeometry --shell " + question.id());
    const auto value = [&geometry](const std::string& key) {
        const size_t at = geometry.find(key + "=");
        return at == std::string::npos ? -1 : std::atoi(geometry.c_str() + at + key.size() + 1);
    };
    const int width = value("WIDTH");
    const int height = value("HEIGHT");
    ASSERT_GT(width, 0) << geometry;
    Shell("xdotool mousemove --window " + question.id() + " " +
          std::to_string(static_cast<int>(width * across)) + " " + std::to_string(height * 7 / 10) +
          " click 1");
    EXPECT_TRUE(question.waitGone());
}

class NotebookWindowX11 : public test::WindowFixture {
protected:
    FileView* open(const std::string& path) {
        (void)OpenDocumentArg(path.c_str(), xGetFileType(path));
        Settle();
        return _frontFileView;
    }

    test::TempFolder folder{"qv-window"};
};

// The window's frame on the screen, from the X server.
oZone ScreenFrame(FileView* view) {
    XSync(xgGraph.xoDisplay, False);
    Widget top = Area(view);
    while (top != nullptr && !XtIsShell(top)) {
        top = XtParent(top);
    }
    XWindowAttributes attributes{};
    XGetWindowAttributes(xgGraph.xoDisplay, XtWindow(top), &attributes);
    int x = 0;
    int y = 0;
    ::Window child = 0;
    XTranslateCoordinates(xgGraph.xoDisplay, XtWindow(top), DefaultRootWindow(xgGraph.xoDisplay), 0,
                          0, &x, &y, &child);
    return oZone{x, y, x + attributes.width, y + attributes.height, 0, 0};
}

TEST_F(NotebookWindowX11, WindowsFromAFileOpenOnTheScreenAtAUsableSize) {
    struct Case {
        const char* name;
        const char* window; // top, left, height, width, scroll state
    };
    const Case cases[] = {
        {"far-off", "~w5000 -2000 289 549 0 0 0 0 "},
        {"one-pixel", "~w143 5 1 1 0 0 0 0 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = std::string(c.name) + ".pld";
        folder.writeFile(name, std::string("~v356 200\n") + c.window +
                                   "~V?v0 (x)~p0\n0 ~A(x=2)~p0\n0 ~e\n");
        FileView* view = open(folder.path() + "/" + name);
        ASSERT_NE(view, nullptr);
        const oZone frame = ScreenFrame(view);
        Screenshot("window-from-file-" + std::string(c.name) + ".png");
        constexpr int32_t SCREEN_WIDTH = 1280;
        constexpr int32_t SCREEN_HEIGHT = 1024;
        EXPECT_GE(std::min(frame.right, SCREEN_WIDTH) - std::max(frame.left, 0), 100)
            << frame.left << " " << frame.right;
        EXPECT_GE(std::min(frame.bottom, SCREEN_HEIGHT) - std::max(frame.top, 0), 60)
            << frame.top << " " << frame.bottom;
        EXPECT_GE(frame.top, 0);
        EXPECT_GE(frame.width(), 200);
        EXPECT_GE(frame.height(), 120);
        // Not moved, the window is saved with the file's own values.
        view->notebook->changed = true;
        ASSERT_TRUE(view->save());
        const std::string saved = test::readWholeFile(folder.path() + "/" + name).text;
        EXPECT_NE(saved.find(c.window), std::string::npos) << saved.substr(0, 80);
        (void)CloseAllWindows();
        test::pumpEvents(50);
    }
}

// A row of 1,001 terms (as Expand makes of (a+b+c+d+1)^10) is wider than X's coordinates
// reach. Its first terms, and its last ones once scrolled there, are drawn where they belong.
TEST_F(NotebookWindowX11, ARowWiderThanXCoordinatesDrawsItsVisibleTerms) {
    folder.writeFile("wide.pld", "~v356 200\n~w143 5 400 900 0 0 0 0 ~V?v0 (x)~p0\n"
                                 "0 ~A(x)~p0\n0 ~e\n");
    FileView* view = open(folder.path() + "/wide.pld");
    ASSERT_NE(view, nullptr);
    Notebook& notebook = *view->notebook;
    constexpr int32_t TERMS = 1001;
    MathObj sum = NewNaryObj(OBJ_SUM, TERMS);
    for (int32_t i = 0; i < TERMS; ++i) {
        SetSubObj(sum, i, NewNameObj(std::string(1, static_cast<char>('a' + i % 4)) + "bcdefg"));
    }
    SetSubObj(Row(notebook, 1), 0, sum);
    notebook.makeCurrent();
    ClearLaidOutUp(sum);
    view->layoutAndReveal(notebook, nullptr, SEL_WHOLE, nullptr);
    notebook.invalViews();
    ClearCurrentNotebook();
    Settle();
    // Past 65,536 a wrapped coordinate lands back in the window.
    ASSERT_GT(AbsBox(sum).right - AbsBox(sum).left, 70000);
    const auto visibleInk = [&](MathObj term) {
        oZone box = AbsBox(term);
        EXPECT_TRUE(oZoneIntersect(box, view->bounds, box)) << "the term is not in view";
        return DarkShare(view, box);
    };
    // A positive delta moves the picture right, showing what lies further left.
    view->scrollBy(view->bounds.left, /*vertical=*/false, /*drawNow=*/true);
    Settle();
    Screenshot("window-wide-row-start.png");
    // A name's ink, not glyphs piled on each other; between two terms one plus, where a
    // wrapped coordinate would put a second one beside it (8 dark columns of the 15 between
    // terms here, against 11 with the second plus).
    const double ink = visibleInk(GetSubObj(sum, 1));
    EXPECT_GT(ink, 0.02);
    EXPECT_LT(ink, 0.5);
    for (int32_t i = 0; i < 4; ++i) {
        const oZone left = AbsBox(GetSubObj(sum, i));
        const oZone right = AbsBox(GetSubObj(sum, i + 1));
        const int32_t gap = right.left - left.right;
        const int32_t columns =
            DarkColumns(view, oZone{left.right, left.top, right.left, left.bottom, 0, 0});
        EXPECT_GT(columns, gap / 4) << "no plus between terms " << i << " and " << i + 1;
        EXPECT_LE(columns, gap * 3 / 5) << "more than a plus between terms " << i;
    }
    const oZone last = AbsBox(GetSubObj(sum, TERMS - 1));
    view->scrollBy(view->bounds.right - last.right - 40, /*vertical=*/false, /*drawNow=*/true);
    Settle();
    Screenshot("window-wide-row-end.png");
    ASSERT_GT(view->bounds.left, 32767);
    const double endInk = visibleInk(GetSubObj(sum, TERMS - 2));
    EXPECT_GT(endInk, 0.02);
    EXPECT_LT(endInk, 0.5);
}

TEST_F(NotebookWindowX11, OpenAndSaveDialogsStartInTheFrontNotebooksFolder) {
    const std::string inner = folder.path() + "/inner";
    ASSERT_EQ(::mkdir(inner.c_str(), 0755), 0);
    folder.writeFile("inner/demo.pld", DEMO_WITH_SUM);
    xSetFileDialogFolder("/");
    FileView* view = open(inner + "/demo.pld");
    ASSERT_NE(view, nullptr);
    test::ScriptedAnswers answers;
    std::string openFolder;
    std::string saveFolder;
    answers.expect("xAskOpenFile", 0, [&](void*) { openFolder = xFileDialogFolder(); });
    answers.expect("xAskSaveFile", 0, [&](void*) { saveFolder = xFileDialogFolder(); });
    xSetFileDialogFolder("/");
    ChooseMenu(view, "FileMenu", "FileOpenNotebook");
    xSetFileDialogFolder("/");
    ChooseMenu(view, "FileMenu", "FileSaveAs");
    EXPECT_EQ(openFolder, inner + "/");
    EXPECT_EQ(saveFolder, inner + "/");
}

// Paths longer than 255 bytes open, save and open again.
TEST_F(NotebookWindowX11, ANotebookOnAPathOfThreeHundredBytesOpensAndSaves) {
    std::string deep = folder.path();
    while (deep.size() < 300) {
        deep += "/" + std::string(60, 'd');
    }
    ASSERT_EQ(std::system(("mkdir -p '" + deep + "'").c_str()), 0);
    const std::string path = deep + "/demo.pld";
    ASSERT_GT(path.size(), 300U);
    {
        std::ofstream out(path);
        out << DEMO_WITH_SUM;
    }
    FileView* view = open(path);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->fileRef, path);
    const std::string rows = RowsText(*view->notebook);
    view->notebook->changed = true;
    ASSERT_TRUE(view->save());
    ASSERT_TRUE(CloseAllWindows());
    FileView* again = open(path);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(RowsText(*again->notebook), rows);
}

TEST_F(NotebookWindowX11, OpenClickSimplifySaveAndReopen) {
    folder.writeFile("demo.pld", DEMO_WITH_SUM);
    const std::string path = folder.path() + "/demo.pld";
    FileView* view = open(path);
    ASSERT_NE(view, nullptr);
    Notebook& notebook = *view->notebook;
    EXPECT_EQ(RowsText(notebook), "V\nA x=2\nC x+1=3\nQ\nA x+x\n");
    Screenshot("window-1-opened.png");

    // A click on the relation's box, between its two sides, selects the relation whole.
    const MathObj relation = StatementExpr(Row(notebook, 2));
    const oZone box = AbsBox(relation);
    const oZone left = AbsBox(GetSubObj(relation, 0));
    const oZone right = AbsBox(GetSubObj(relation, 1));
    const double before = DarkShare(view, box);
    ClickWindowScreen(
        OnScreen(view, oPoint{(left.right + right.left) / 2, (box.top + box.bottom) / 2}));
    ASSERT_NE(CurrentSelList(), nullptr);
    EXPECT_EQ(CurrentSelList()[0].obj, relation);
    EXPECT_EQ(CurrentSelList()[0].pos, SEL_WHOLE);
    EXPECT_EQ(CurrentSelList()[1].obj, nullptr);
    const double after = DarkShare(view, AbsBox(relation));
    EXPECT_LT(before, 0.3);
    EXPECT_GT(after, 0.6) << "the highlight inverts the relation's box";
    Screenshot("window-2-selected.png");

    // A double click on the sum's operator selects the sum; Simplify through the menu.
    const MathObj sum = StatementExpr(Row(notebook, 4));
    const oZone a = AbsBox(GetSubObj(sum, 0));
    const oZone b = AbsBox(GetSubObj(sum, 1));
    ClickWindowScreen(OnScreen(view, oPoint{(a.right + b.left) / 2, (a.top + a.bottom) / 2}), 2);
    EXPECT_EQ(CurrentSelList()[0].obj, sum);
    ChooseMenu(view, "ManipulateMenu", "ManipulateSimplify");
    EXPECT_EQ(RowsText(notebook), "V\nA x=2\nC x+1=3\nQ\nA x+x\nC x+x=2*x\n");
    EXPECT_TRUE(notebook.changed);
    const MathObj conclusion = Row(notebook, 5);
    EXPECT_GT(DarkShare(view, AbsBox(conclusion)), 0.02) << "the conclusion is drawn";
    Screenshot("window-3-simplified.png");

    ChooseMenu(view, "FileMenu", "FileSaveNotebook");
    EXPECT_FALSE(notebook.changed);
    const std::string expected = RowsText(notebook);

    // Closing asks nothing now; reopening shows the same rows, the old conclusion still
    // depending on its source.
    test::ScriptedAnswers none;
    ASSERT_TRUE(CloseAllWindows());
    EXPECT_TRUE(none.calls().empty());
    EXPECT_EQ(_fileViewList, nullptr);
    FileView* again = open(path);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(RowsText(*again->notebook), expected);
    const MathObj old = Row(*again->notebook, 2);
    EXPECT_EQ(ObjType(old), OBJ_CONCLUSION);
    EXPECT_NE(StatementFields(old).contingencies, nullptr);
    Screenshot("window-4-reopened.png");
}

TEST_F(NotebookWindowX11, NewTypeSimplifySaveAsCloseQuitAndAFailedSave) {
    DoCommand(CMD_FILE_NEW);
    Settle();
    FileView* view = _frontFileView;
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->untitled);
    Notebook& notebook = *view->notebook;
    XSetInputFocus(xgGraph.xoDisplay, XtWindow(Area(view)), RevertToParent, CurrentTime);
    test::pumpEvents(50);
    Shell("xdotool type --delay 40 'x+x'");
    Shell("xdotool key Return");
    Settle();
    MathObj typed = nullptr;
    for (int32_t i = FirstSubObjIndex(notebook.root); i < SubObjCount(notebook.root); ++i) {
        const MathObj row = GetSubObj(notebook.root, i);
        if (ObjType(row) == OBJ_STATEMENT && test::WriteExpr(StatementExpr(row)) == "x+x") {
            typed = row;
        }
    }
    ASSERT_NE(typed, nullptr) << RowsText(notebook);
    const MathObj sum = StatementExpr(typed);
    const oZone a = AbsBox(GetSubObj(sum, 0));
    const oZone b = AbsBox(GetSubObj(sum, 1));
    ClickWindowScreen(OnScreen(view, oPoint{(a.right + b.left) / 2, (a.top + a.bottom) / 2}), 2);
    {
        // Simplify reads knowledge first: the typed x is declared as the variable proposed.
        test::ScriptedAnswers answers;
        answers.expect("RunDeclareNormalDialog", 2);
        ChooseMenu(view, "ManipulateMenu", "ManipulateSimplify");
    }
    EXPECT_NE(RowsText(notebook).find("C x+x=2*x\n"), std::string::npos) << RowsText(notebook);
    Screenshot("window-5-new-simplified.png");

    // Save As into the temporary folder: the window takes the file's name.
    const std::string saved = folder.path() + "/sums.pld";
    {
        test::ScriptedAnswers answers;
        answers.expect("xAskSaveFile", 1,
                       [&](void* record) { static_cast<FileRequest*>(record)->path = saved; });
        ChooseMenu(view, "FileMenu", "FileSaveAs");
    }
    EXPECT_TRUE(std::filesystem::exists(saved));
    EXPECT_FALSE(view->untitled);
    EXPECT_EQ(view->fileRef, saved);
    EXPECT_FALSE(notebook.changed);
    std::string title;
    WindowOf(view)->getTitle(title);
    EXPECT_EQ(title, "sums.pld");

    // A change, then Quit: the question comes, Cancel keeps everything.
    Shell("xdotool type --delay 40 'y'");
    Settle();
    EXPECT_TRUE(notebook.changed);
    {
        test::ScriptedAnswers answers;
        answers.expect("xAskSaveChanges", 0);
        DoCommand(CMD_QUIT);
        EXPECT_EQ(answers.calls().size(), 1U);
    }
    EXPECT_EQ(_frontFileView, view);
    EXPECT_TRUE(notebook.changed);

    // Save into a folder that cannot be written: the alert, and the window stays changed.
    // Permissions do not hold the superuser back; a "folder" that is a file does.
    const std::string locked = folder.path() + "/locked";
    std::filesystem::create_directories(locked);
    ASSERT_EQ(chmod(locked.c_str(), 0555), 0);
    const std::string target = geteuid() != 0 ? locked + "/sums.pld" : saved + "/sums.pld";
    {
        test::AlertLog alerts;
        test::ScriptedAnswers answers;
        answers.expect("xAskSaveFile", 1,
                       [&](void* record) { static_cast<FileRequest*>(record)->path = target; });
        ChooseMenu(view, "FileMenu", "FileSaveAs");
        EXPECT_EQ(alerts.entries().size(), 1U);
        EXPECT_TRUE(notebook.changed);
        EXPECT_FALSE(std::filesystem::exists(target));
        answers.expect("xAskSaveChanges", 1);
        answers.expect("xAskSaveFile", 0);
        view->untitled = true;
        // Save from the question of Close, then cancelled in the file dialog: the window stays.
        ChooseMenu(view, "FileMenu", "FileCloseNotebook");
        EXPECT_EQ(answers.calls().size(), 3U);
        view->untitled = false;
    }
    chmod(locked.c_str(), 0755);
    EXPECT_EQ(_fileViewList, view);
    EXPECT_TRUE(notebook.changed);
    EXPECT_EQ(view->fileRef, saved);

    // Saved again, Close asks nothing.
    ChooseMenu(view, "FileMenu", "FileSaveNotebook");
    EXPECT_FALSE(notebook.changed);
    test::ScriptedAnswers none;
    ChooseMenu(view, "FileMenu", "FileCloseNotebook");
    EXPECT_TRUE(none.calls().empty());
    EXPECT_EQ(_fileViewList, nullptr);
}

bool Checked(FileView* view, const char* item) {
    auto bar = static_cast<Widget>(static_cast<WindowMenus*>(WindowOf(view)->menuBar)->menuBar);
    Widget toggle = XtNameToWidget(bar, (std::string("*") + item).c_str());
    EXPECT_NE(toggle, nullptr) << item;
    return toggle != nullptr && XmToggleButtonGetState(toggle) != False;
}

// A notebook with rich comments, as the program saves them and in the older raw form, opens
// and shows them: three lines of formulas, then two lines rebuilt from the raw text.
TEST_F(NotebookWindowX11, RichCommentsOpenAndShowAsWritten) {
    const std::string raw = "Raw comment\nsecond line";
    const std::string text =
        "~v356 200\n~w143 5 289 549 0 0 0 0 ~A(x=2)~p0\n0 ~Q\n"
        "]|Expr|[#b @`b___})9# b\",\" *^: ;bP8&c0!*First <2^a(#b,K1}} <b R|\n"
        "  |(#x,K1}_} then the matrix <c!=Q^[\"\" ^a^b^c^d}} and at last the|\n"
        "  | script $^x^i^2}& b!( b\"0 b#8 b$@ b%H b&P WW}]|[~p0\n"
        "0 ~Q0 300 " +
        std::to_string(raw.size()) + " 0 " + raw + "~p0\n0 ~A(x+1)~p0\n0 ~e\n";
    folder.writeFile("rich.pld", text);
    FileView* view = open(folder.path() + "/rich.pld");
    ASSERT_NE(view, nullptr);
    Settle();
    Screenshot("window-rich-comments.png");
    MathObj root = view->notebook->root;
    std::vector<MathObj> comments;
    for (int32_t i = FirstProp(root); i < SubObjCount(root); ++i) {
        if (ObjType(GetSubObj(root, i)) == OBJ_COMMENT) {
            comments.push_back(GetSubObj(root, i));
        }
    }
    ASSERT_EQ(comments.size(), 2U);
    MathObj formulas = comments[0];
    MathObj rawRow = comments[1];
    for (MathObj row : {formulas, rawRow}) {
        EXPECT_NE(Blk(row).flags & OBJ_DRAWN, 0);
    }
    // Three lines of formulas are well over three cells high; two lines of text two.
    const auto height = [](MathObj row) {
        return Blk(row).box[BOX_BOTTOM] - Blk(row).box[BOX_TOP];
    };
    EXPECT_GT(height(formulas), 3 * _dispMetrics[M_CELL]);
    EXPECT_GT(height(rawRow), 2 * _dispMetrics[M_CELL] - 2 * _dispMetrics[M_UNIT]);
}

TEST_F(NotebookWindowX11, PrecisionFromTheMenuIsMirroredByItsCheckMark) {
    folder.writeFile("demo.pld", DEMO_WITH_SUM);
    FileView* view = open(folder.path() + "/demo.pld");
    ASSERT_NE(view, nullptr);
    Widget bar = static_cast<Widget>(static_cast<WindowMenus*>(WindowOf(view)->menuBar)->menuBar);
    ClickWindowScreen(WindowWidgetCentre(XtNameToWidget(bar, "NotebookMenu")));
    ClickWindowScreen(WindowWidgetCentre(XtNameToWidget(bar, "*PrecisionMenu")));
    ClickWindowScreen(WindowWidgetCentre(XtNameToWidget(bar, "*PrecisionDPrec8")));
    EXPECT_EQ(view->notebook->settings.displayDigits, 8);
    EXPECT_TRUE(view->notebook->changed);
    EXPECT_TRUE(Checked(view, "PrecisionDPrec8"));
    EXPECT_FALSE(Checked(view, "PrecisionDPrec15"));
    // A value without an item of its own checks none.
    view->notebook->settings.displayDigits = 9;
    UpdatePrefMenus();
    for (const char* item : {"PrecisionDPrec8", "PrecisionDPrec10", "PrecisionDPrec15"}) {
        EXPECT_FALSE(Checked(view, item)) << item;
    }
}

// Items that act are sensitive; blank slots, which leave no equation to plot, disable the
// two Implicit graph items and no other graph item.
TEST_F(NotebookWindowX11, GraphItemsAreSensitiveOnlyWhenTheyAct) {
    folder.writeFile("demo.pld", DEMO_WITH_SUM);
    FileView* view = open(folder.path() + "/demo.pld");
    ASSERT_NE(view, nullptr);
    auto bar = static_cast<Widget>(static_cast<WindowMenus*>(WindowOf(view)->menuBar)->menuBar);
    const auto sensitive = [bar](const char* item) {
        Widget widget = XtNameToWidget(bar, (std::string("*") + item).c_str());
        EXPECT_NE(widget, nullptr) << item;
        return widget != nullptr && XtIsSensitive(widget) != False;
    };
    for (const uint8_t blank : {0, 1}) {
        view->notebook->settings.blankSlots = blank;
        UpdatePrefMenus();
        EXPECT_EQ(sensitive("Graph2DImplicit"), blank == 0);
        EXPECT_EQ(sensitive("Graph3DImplicit"), blank == 0);
        EXPECT_TRUE(sensitive("Graph2DLinear"));
        EXPECT_TRUE(sensitive("Graph3DTitle"));
    }
    for (const char* item : {"ICGOps__i1", "ICGOps__i6", "ICGOps__i12"}) {
        EXPECT_TRUE(sensitive(item)) << item;
    }
}

// Apply from the menu marks its item while keys typed in the window act on both sides; Apply
// again takes the mark away and leaves the conclusion.
TEST_F(NotebookWindowX11, ApplyIsMarkedWhileKeysActOnBothSides) {
    folder.writeFile("demo.pld", DEMO_WITH_SUM);
    FileView* view = open(folder.path() + "/demo.pld");
    ASSERT_NE(view, nullptr);
    Notebook& notebook = *view->notebook;
    const MathObj relation = StatementExpr(Row(notebook, 2));
    const oZone box = AbsBox(relation);
    const oZone left = AbsBox(GetSubObj(relation, 0));
    const oZone right = AbsBox(GetSubObj(relation, 1));
    ClickWindowScreen(
        OnScreen(view, oPoint{(left.right + right.left) / 2, (box.top + box.bottom) / 2}));
    ASSERT_EQ(CurrentSelList()[0].obj, relation);
    EXPECT_FALSE(Checked(view, "ManipulateApply"));
    ChooseMenu(view, "ManipulateMenu", "ManipulateApply");
    EXPECT_TRUE(Checked(view, "ManipulateApply"));
    XSetInputFocus(xgGraph.xoDisplay, XtWindow(Area(view)), RevertToParent, CurrentTime);
    test::pumpEvents(50);
    Shell("xdotool type --delay 40 '*2'");
    Settle();
    EXPECT_EQ(RowsText(notebook), "V\nA x=2\nC x+1=3\nC (x+1)*2=3*2\nQ\nA x+x\n");
    Screenshot("window-apply-typed.png");
    ChooseMenu(view, "ManipulateMenu", "ManipulateApply");
    EXPECT_FALSE(Checked(view, "ManipulateApply"));
    const StepNode* step = FirstStep(Row(notebook, 3));
    while (step != nullptr && step->next != nullptr) {
        step = step->next.get();
    }
    ASSERT_NE(step, nullptr);
    EXPECT_EQ(step->kind, STEP_APPLY);
    // A click elsewhere ends an apply as well.
    ClickWindowScreen(
        OnScreen(view, oPoint{(left.right + right.left) / 2, (box.top + box.bottom) / 2}));
    ChooseMenu(view, "ManipulateMenu", "ManipulateApply");
    EXPECT_TRUE(_applying);
    const oZone sum = AbsBox(StatementExpr(Row(notebook, 5)));
    ClickWindowScreen(OnScreen(view, oPoint{sum.left + 1, (sum.top + sum.bottom) / 2}));
    EXPECT_FALSE(_applying);
    EXPECT_FALSE(Checked(view, "ManipulateApply"));
}

// Isolate from the menu on a clicked variable, then L'Hopital's rule on a limit: each
// conclusion is drawn with the name of its step beside it.
TEST_F(NotebookWindowX11, RelationAndLimitCommandsShowTheirSteps) {
    folder.writeFile("solve.pld", "~v356 200\n~w143 5 289 549 0 0 0 0 ~A(2*x+3=7)~p0\n"
                                  "0 ~A(L=Limit(x):(1):((x^2-1)/(x-1)))~p0\n0 ~e\n");
    FileView* view = open(folder.path() + "/solve.pld");
    ASSERT_NE(view, nullptr);
    Notebook& notebook = *view->notebook;
    notebook.settings.showSteps = 1;
    const std::string given = RowsText(notebook);
    // Opening asks nothing: x and L are declared when Isolate first reads knowledge.
    ASSERT_EQ(given, "A 2*x+3=7\nA L=Limit(x):(1):((x^2-1)/(x-1))\n");
    const MathObj x = GetSubObj(GetSubObj(GetSubObj(StatementExpr(Row(notebook, 0)), 0), 0), 1);
    const oZone box = AbsBox(x);
    ClickWindowScreen(
        OnScreen(view, oPoint{(box.left + box.right) / 2, (box.top + box.bottom) / 2}));
    ASSERT_EQ(CurrentSelList()[0].obj, x);
    ChooseMenu(view, "ManipulateMenu", "ManipulateIsolate");
    const MathObj isolated = Row(notebook, 3);
    ASSERT_EQ(ObjType(isolated), OBJ_CONCLUSION) << RowsText(notebook);
    EXPECT_EQ(test::WriteExpr(GetSubObj(StatementExpr(isolated), 0)), "x");
    EXPECT_GT(DarkShare(view, AbsBox(isolated)), 0.02) << "the conclusion is drawn";

    const MathObj limit = GetSubObj(StatementExpr(Row(notebook, 4)), 1);
    ASSERT_EQ(ObjType(limit), OBJ_LIMIT) << given;
    UnselectAll();
    SelectObj(limit, SEL_WHOLE);
    DoEngineCommand(LimitLHopitalCommand);
    Settle();
    const MathObj last = GetSubObj(notebook.root, SubObjCount(notebook.root) - 1);
    EXPECT_EQ(test::WriteExpr(StatementExpr(last)), "L=2");
    Screenshot("window-isolate-and-limit-steps.png");
}

TEST_F(NotebookWindowX11, EveryWindowListsEveryFileWindowAndAnOpenFileIsOnlyBroughtForward) {
    folder.writeFile("a.pld", DEMO_WITH_SUM);
    folder.writeFile("b.pld", DEMO_WITH_SUM);
    FileView* a = open(folder.path() + "/a.pld");
    FileView* b = open(folder.path() + "/b.pld");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    const auto listed = [](FileView* view) {
        return static_cast<WindowMenus*>(WindowOf(view)->menuBar)->runTimeItems.size();
    };
    EXPECT_EQ(listed(a), 2U);
    EXPECT_EQ(listed(b), 2U);
    // Opening a's path again makes no second window.
    EXPECT_EQ(open(folder.path() + "/a.pld"), a);
    EXPECT_EQ(listed(a), 2U);
    ASSERT_EQ(WindowOf(b)->close(), 1);
    test::pumpEvents(50);
    EXPECT_EQ(listed(a), 1U);
    EXPECT_EQ(_fileViewList, a);
    EXPECT_EQ(a->nextFileView, nullptr);
}

TEST_F(NotebookWindowX11, TheProgramAsksBeforeQuittingWithChangesAndQuitsWithout) {
    folder.writeFile("demo.pld", DEMO_WITH_SUM);
    const std::string path = folder.path() + "/demo.pld";
    const std::string program = qv::test::ProgramFolder() + "/quorvane";
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The toolkit keeps memory for the life of the process.
        setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
        execl(program.c_str(), program.c_str(), "-nosplash", path.c_str(), nullptr);
        _exit(127);
    }
    // The status once the program ended, or -1 while it runs after the bound of every wait.
    const auto waitExit = [child] {
        int status = 0;
        const bool ended =
            test::WaitUntil([&] { return waitpid(child, &status, WNOHANG) == child; });
        return !ended ? -1 : WIFEXITED(status) ? WEXITSTATUS(status) : 128;
    };
    const std::string window = test::WaitForWindow("--name", "demo.pld");
    ASSERT_FALSE(window.empty()) << "the program did not start";
    Screenshot("program-1-demo.png");
    // Typing makes a change; Quit asks; Cancel keeps it running.
    test::TypeInto(window, "y ctrl+q");
    AnswerSaveQuestion(0.5);
    Screenshot("program-2-quit-question-cancelled.png");
    // Still running once it has handled every key and the answer: a marker dialog shows.
    ASSERT_TRUE(test::TypeHandled(window, "")) << "Cancel did not keep the program running";
    test::TypeInto(window, "ctrl+q");
    AnswerSaveQuestion(0.85);
    const int status = waitExit();
    if (status == -1) {
        kill(child, SIGKILL);
        (void)waitpid(child, nullptr, 0);
    }
    EXPECT_EQ(status, 0);
    // Nothing was saved.
    std::ifstream file(path);
    const std::string text((std::istreambuf_iterator<char>(file)),
                           std::istreambuf_iterator<char>());
    EXPECT_EQ(text, DEMO_WITH_SUM);
}

// Desktop behaviour of a notebook window: the menu bar spans the window when it grows (its
// Help menu at the right edge), and the mouse wheel scrolls the notebook down and back up.
TEST_F(NotebookWindowX11, TheMenuBarSpansAGrownWindowAndTheWheelScrolls) {
    // A notebook of 120 rows, far taller than its window.
    std::string text = "~v356 200\n~w143 5 400 600 0 0 0 0 ";
    for (int32_t i = 0; i < 120; ++i) {
        text += std::string(i == 0 ? "" : "0 ") + "~A(x+" + std::to_string(i) + ")~p0\n";
    }
    text += "0 ~e\n";
    folder.writeFile("tall.pld", text);
    FileView* view = open(folder.path() + "/tall.pld");
    ASSERT_NE(view, nullptr);
    auto* port = dynamic_cast<InternalScrollWindowPort*>(WindowOf(view)->port());
    ASSERT_NE(port, nullptr);
    ASSERT_NE(port->menus, nullptr);
    auto* bar = static_cast<Widget>(port->menus->menuBar);
    Dimension width = 0;
    XtVaGetValues(port->shell, XmNwidth, &width, nullptr);
    XtVaSetValues(port->shell, XmNwidth, static_cast<Dimension>(width + 300), nullptr);
    Settle();
    Dimension formWidth = 0;
    Dimension barWidth = 0;
    Position barX = 0;
    XtVaGetValues(port->form, XmNwidth, &formWidth, nullptr);
    XtVaGetValues(bar, XmNwidth, &barWidth, XmNx, &barX, nullptr);
    EXPECT_GE(formWidth, width + 300);
    EXPECT_EQ(barX + barWidth, formWidth);
    Screenshot("window-grown-menu-bar.png");

    ASSERT_EQ(port->scrollY, 0);
    const oPoint middle = test::WidgetCentre(Area(view));
    const std::string at =
        "xdotool mousemove " + std::to_string(middle.x) + " " + std::to_string(middle.y);
    // One notch scrolls about three lines: three rows of the notebook.
    MathObj root = view->notebook->root;
    const int32_t pitch = test::AbsBox(GetSubObj(root, FirstProp(root) + 1)).top -
                          test::AbsBox(GetSubObj(root, FirstProp(root))).top;
    ASSERT_GT(pitch, 0);
    Shell(at + " click 5");
    Settle();
    const int32_t notch = port->scrollY;
    EXPECT_EQ(notch, WheelNotchPixels());
    EXPECT_GE(2 * notch, 5 * pitch) << "at least two and a half rows";
    EXPECT_LE(2 * notch, 7 * pitch) << "at most three and a half rows";
    Shell(at + " click --repeat 2 --delay 80 5");
    Settle();
    const int32_t down = port->scrollY;
    EXPECT_GT(down, notch);
    Screenshot("window-wheel-down.png");
    Shell(at + " click 4");
    Settle();
    EXPECT_LT(port->scrollY, down);
    Shell(at + " click --repeat 6 --delay 80 4");
    Settle();
    EXPECT_EQ(port->scrollY, 0);
}

// The derivatives starter shows d/dx applied to each expression: every operator is laid out
// with its variable alone, and nothing of the rows is an empty placeholder drawn as "(?)".
TEST_F(NotebookWindowX11, TheDerivativesStarterShowsTheOperatorBeforeItsExpression) {
    FileView* view =
        open(qv::test::SourceFolder() + "/data/Starters/2)_Calculus/1)_Derivatives.pld");
    ASSERT_NE(view, nullptr);
    // Tall enough to show every row.
    test::SetWindowHeight(view, 760);
    Screenshot("starter-derivatives.png");
    MathObj root = view->notebook->root;
    int32_t operators = 0;
    for (int32_t i = FirstProp(root); i < SubObjCount(root); ++i) {
        MathObj row = GetSubObj(root, i);
        if (ObjType(row) != OBJ_STATEMENT && ObjType(row) != OBJ_CONCLUSION) {
            continue;
        }
        SCOPED_TRACE(test::WriteExpr(StatementExpr(row)));
        EXPECT_NE(Blk(row).flags & OBJ_LAID_OUT, 0);
        ForEachObj(StatementExpr(row), [&operators](MathObj obj) {
            EXPECT_FALSE(IsPlaceholderObj(obj));
            if (ObjType(obj) == OBJ_DERIV_OP) {
                ++operators;
                EXPECT_EQ(SubObjCount(obj), 1);
                ASSERT_EQ(ObjType(ParentOf(obj)), OBJ_PRODUCT);
                EXPECT_EQ(IndexInParent(obj), 0) << "applied to what follows it";
            }
        });
    }
    EXPECT_EQ(operators, 6);
}

// The graphs starter as a new user opens it: the graph under y = x^2 reads x^2 and the one
// under y = sin(x) reads sin x, each the definition that stands above it.
TEST_F(NotebookWindowX11, EachStarterGraphReadsTheFunctionAboveIt) {
    FileView* view =
        open(qv::test::SourceFolder() + "/data/Starters/3)_Graphs/1)_Plotting_a_function.pld");
    ASSERT_NE(view, nullptr);
    // Tall enough to show the first graph whole under its equation.
    test::SetWindowHeight(view, 760);
    Screenshot("starter-plotting-a-function.png");
    MathObj root = view->notebook->root;
    std::vector<std::string> read;
    MathObj above = nullptr;
    for (int32_t i = FirstProp(root); i < SubObjCount(root); ++i) {
        MathObj row = GetSubObj(root, i);
        if (ObjType(row) == OBJ_STATEMENT) {
            above = row;
        }
        if (ObjType(row) != OBJ_GRAPH_2D || above == nullptr) {
            continue;
        }
        MathObj y = GetSubObj(StatementExpr(above), 0);
        ClearCurrentTheory();
        SetTheoryImmature(row);
        MathObj definition = GetVarDefinition(y, /*mayLookUp=*/true, /*tablesAsNull=*/false);
        ClearCurrentTheory();
        EXPECT_EQ(definition, GetSubObj(StatementExpr(above), 1))
            << test::WriteExpr(StatementExpr(above));
        read.push_back(definition != nullptr ? test::WriteExpr(definition) : "none");
    }
    EXPECT_EQ(read, (std::vector<std::string>{"x^2", "sin(x)"}));
}

// A notebook taller than its window, scrolled to its end: the last row stands at the window's
// bottom edge with the notebook's margin below it. A click in that margin, under the last row,
// selects nothing, so that typing starts a new row after the last one; the last row is left
// as it was.
TEST_F(NotebookWindowX11, AClickBelowTheLastRowAtTheBottomEdgeStartsANewRow) {
    std::string text = "~v356 200\n~w143 5 400 600 0 0 0 0 ";
    for (int32_t i = 0; i < 60; ++i) {
        text += std::string(i == 0 ? "" : "0 ") + "~A(x+" + std::to_string(i) + ")~p0\n";
    }
    text += "0 ~e\n";
    folder.writeFile("bottom.pld", text);
    FileView* view = open(folder.path() + "/bottom.pld");
    ASSERT_NE(view, nullptr);
    auto* port = dynamic_cast<InternalScrollWindowPort*>(WindowOf(view)->port());
    ASSERT_NE(port, nullptr);
    (void)port->scrollToY(view->panoramaHeight, /*drawNow=*/true, /*setBar=*/true);
    Settle();
    ASSERT_GT(port->scrollY, 0);
    MathObj root = view->notebook->root;
    MathObj last = GetSubObj(root, SubObjCount(root) - 1);
    const oZone box = test::AbsBox(last);
    const int32_t visibleBottom = port->scrollY + view->height;
    ASSERT_GT(visibleBottom, box.bottom + 2) << "the margin under the last row is shown";
    const oPoint below{(box.left + box.right) / 2, (box.bottom + visibleBottom) / 2};
    Shell("xdotool mousemove " + test::At(test::OnScreen(view, below)) + " click 1");
    Settle();
    Screenshot("window-click-below-last-row.png");
    EXPECT_EQ(SelectionCount(), 0);
    test::FocusNotebook(view);
    Shell("xdotool type 7");
    Settle();
    MathObj typed = GetSubObj(root, SubObjCount(root) - 1);
    ASSERT_NE(typed, last);
    EXPECT_EQ(test::WriteExpr(StatementExpr(typed)), "7");
    EXPECT_EQ(test::WriteExpr(StatementExpr(last)), "x+59");
}

// File > Close of the notebook last drawn in, then the selection of a notebook with no
// window shown (as a command shows it, a graph made for printing among them): nothing draws
// in the closed window's port, which went with it.
TEST_F(NotebookWindowX11, AClosedNotebookLeavesNoPortToDrawIn) {
    DoCommand(CMD_FILE_NEW);
    Settle();
    FileView* view = _frontFileView;
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(_curPort, view) << "the new notebook was not drawn";
    test::ChooseMenu(view, {"FileMenu", "FileCloseNotebook"});
    Settle();
    ASSERT_EQ(_fileViewList, nullptr);

    auto unseen = std::make_unique<Notebook>();
    unseen->makeCurrent();
    const MathObj statement = NewStatementObj(test::ReadExpr("2+3"));
    AppendRow(statement, unseen->root);
    SelectObj(StatementExpr(statement), SEL_WHOLE);
    ShowSelection(true);
    EXPECT_EQ(_curPort, nullptr);
    UnselectAll();
}

} // namespace
} // namespace qv
