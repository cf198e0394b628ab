// What a new user meets first, through real windows under the test display: menus clicked and
// keys typed with xdotool, the program's own questions answered by clicks while they run.
// Screenshots go to test-output/.

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include <gtest/gtest.h>
// The X headers come after the test framework: their macros (None, Bool) are names to it.
#include <X11/Intrinsic.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <Xm/FileSB.h>
#include <Xm/MessageB.h>
#include <Xm/Text.h>
#include <Xm/Xm.h>

#include "app/run_loop.h"
#include "base/command_codes.h"
#include "base/error_codes.h"
#include "base/error_stack.h"
#include "base/string_resources.h"
#include "dialogs/name_dialogs.h"
#include "dispatch/dispatch.h"
#include "dispatch/file_commands.h"
#include "dispatch/modules.h"
#include "dispatch/open_document.h"
#include "display/disp_metrics.h"
#include "display/draw.h"
#include "display/file_view.h"
#include "display/highlight.h"
#include "display/invalidate.h"
#include "display/layout.h"
#include "editor/expr.h"
#include "editor/expr_code.h"
#include "framework/file_stream.h"
#include "gen/rids.h"
#include "graph/graph_geometry.h"
#include "graph/graph_rows.h"
#include "graph/plot_coords.h"
#include "math/declarations.h"
#include "math/document_selection.h"
#include "math/equiv.h"
#include "math/integration.h"
#include "math/knowledge.h"
#include "math/numbers.h"
#include "math/statement.h"
#include "math/store.h"
#include "math/symbols.h"
#include "math/theory.h"
#include "math/type_chars.h"
#include "math/types.h"
#include "notebook/comment_rows.h"
#include "notebook/file_reader.h"
#include "notebook/graph_objects.h"
#include "notebook/notebook.h"
#include "notebook/selection.h"
#include "support/alert_log.h"
#include "support/app_display.h"
#include "support/dialog_steps.h"
#include "support/expr_text.h"
#include "support/graph_windows.h"
#include "support/pointer_actions.h"
#include "support/question_seen.h"
#include "support/read_pixels.h"
#include "support/rows_text.h"
#include "support/temp_folder.h"
#include "support/view_points.h"
#include "support/window_fixture.h"
#include "x11/app_context.h"
#include "x11/dialog.h"
#include "x11/file_names.h"
#include "x11/graphics.h"
#include "x11/menus.h"
#include "x11/popup_field.h"
#include "x11/resources.h"
#include "x11/window.h"
#include "x11/window_port.h"

namespace qv {
namespace {

using test::ChooseMenu;
using test::ClickAt;
using test::ClickScreen;
using test::FocusNotebook;
using test::ItemWidget;
using test::MenuBarOf;
using test::OnScreen;
using test::OutputPath;
using test::RowsText;
using test::Screenshot;
using test::Settle;
using test::Shell;
using test::Showing;
using test::WidgetCentre;
using test::WindowOf;

std::string LabelOf(Widget w) {
    XmString label = nullptr;
    XtVaGetValues(w, XmNlabelString, &label, nullptr);
    std::string text = xCompoundStringText(label);
    XmStringFree(label);
    return text;
}

// What the user does once a dialog is on the screen. The program runs the dialog's own loop,
// so the steps run from timers inside it: `find` is asked every 100 ms until it names a shown
// dialog, which then gets a little time to draw before `act` runs with it. A dialog that
// never comes leaves the step unrun; the test sees that in `ran`.
struct DialogStep {
    std::function<Widget()> find;
    std::function<void(Widget)> act;
    // False for a dialog that must not come: the step then only watches for it.
    bool expected = true;
    int triesLeft = 150;
    int drawTurns = 3;
    bool ran = false;
    XtIntervalId timer = 0;
};

std::deque<DialogStep>& Steps() {
    static std::deque<DialogStep> steps;
    return steps;
}

void StepTimerCB(XtPointer client, XtIntervalId* /*id*/) {
    auto* step = static_cast<DialogStep*>(client);
    constexpr unsigned long POLL_MS = 100;
    step->timer = 0;
    Widget dialog = step->find();
    if (!Showing(dialog)) {
        if (--step->triesLeft > 0) {
            step->timer = XtAppAddTimeOut(xAppContext(), POLL_MS, &StepTimerCB, step);
        }
        return;
    }
    if (--step->drawTurns > 0) {
        XSync(xgGraph.xoDisplay, False);
        step->timer = XtAppAddTimeOut(xAppContext(), POLL_MS, &StepTimerCB, step);
        return;
    }
    step->ran = true;
    step->act(dialog);
    XFlush(xgGraph.xoDisplay);
}

DialogStep& WhenShown(std::function<Widget()> find, std::function<void(Widget)> act,
                      bool expected = true) {
    Steps().push_back(DialogStep{std::move(find), std::move(act), expected});
    DialogStep& step = Steps().back();
    step.timer = XtAppAddTimeOut(xAppContext(), 100, &StepTimerCB, &step);
    return step;
}

// Ends the steps' timers and checks that each expected dialog came.
void EndSteps() {
    for (DialogStep& step : Steps()) {
        if (step.timer != 0) {
            XtRemoveTimeOut(step.timer);
        }
        if (step.expected) {
            EXPECT_TRUE(step.ran) << "a dialog the test waited for did not come";
        }
    }
    Steps().clear();
}

// The running message box or file dialog called `name` (its dialog shell is name_popup).
std::function<Widget()> Named(const char* name) {
    return [name] {
        return XtNameToWidget(xDialogParentShell(), (std::string("*") + name).c_str());
    };
}

std::function<Widget()> DialogOf(int32_t rid) {
    return [rid] {
        return ItemWidget(rid);
    };
}

// Answers each showing of the dialog with the button, however often it comes.
void AlwaysAnswer(int32_t dialog, int32_t button) {
    WhenShown(
        DialogOf(dialog),
        [dialog, button](Widget /*shown*/) {
            ClickAt(WidgetCentre(ItemWidget(button)));
            AlwaysAnswer(dialog, button);
        },
        /*expected=*/false);
}

// Accepts each name the program proposes for a built-in symbol and each declaration of a
// name it makes up, as they come.
void AcceptProposedNames() {
    AlwaysAnswer(rid_ConfirmPredefNameDialog, rid_ConfirmPredefNamedlgItem_1);
    AlwaysAnswer(rid_DeclareNormalDialog, rid_DeclareNormaluDef);
}

// Where the plot point (x, y) of a graph the view shows lies in the view's window.
oPoint WindowPixelOf(FileView* view, MathObj graph, double x, double y) {
    const oPoint p = test::ViewPixelOf(*view, graph, x, y);
    return oPoint{p.x - view->bounds.left + view->location.left,
                  p.y - view->bounds.top + view->location.top};
}

// Whether the window shows a black pixel within 2 pixels of `at`, read back from the server.
bool BlackNear(FileView* view, oPoint at) {
    constexpr int NEAR = 2;
    constexpr unsigned long DARK = 80;
    const test::ReadPixels pixels = test::ReadWindowPixels(
        XtWindow(WindowOf(view)->port()->drawArea()),
        oZone{at.x - NEAR, at.y - NEAR, at.x + NEAR + 1, at.y + NEAR + 1, 0, 0});
    if (pixels.empty()) {
        ADD_FAILURE() << "no pixels at " << at.x << "," << at.y;
        return false;
    }
    return std::any_of(pixels.rgb.begin(), pixels.rgb.end(), [](uint32_t pixel) {
        return ((pixel >> 16) & 0xFF) < DARK && ((pixel >> 8) & 0xFF) < DARK &&
               (pixel & 0xFF) < DARK;
    });
}

class FirstStepsX11 : public test::WindowFixture {
protected:
    // The questions of these steps are answered on the screen, as a user would.
    test::RealQuestions realQuestions;

    void TearDown() override {
        WindowFixture::TearDown();
        EndSteps();
    }

    FileView* open(const std::string& name, const std::string& text) {
        folder.writeFile(name, text);
        const std::string path = folder.path() + "/" + name;
        OpenDocumentArg(path.c_str(), xGetFileType(path));
        Settle();
        return _frontFileView;
    }

    FileView* newNotebook() {
        DoCommand(CMD_FILE_NEW);
        Settle();
        return _frontFileView;
    }

    test::TempFolder folder{"qv-first-steps"};
};

// A notebook that declares d as an ordinary variable, so the differential needs a name of its
// own.
constexpr const char* D_TAKEN = "~v356 200\n"
                                "~w143 5 300 620 0 0 0 0 ~V?v0 (d)~p0\n"
                                "0 ~A(d=3)~p0\n"
                                "0 ~A(?)~p0\n"
                                "0 ~e\n";

// Inserting an integral needs the differential symbol, whose name d is taken: the question
// proposes a free name, so nothing is cancelled and no alert says Escape was pressed.
TEST_F(FirstStepsX11, AnIntegralWithDTakenNamesItsDifferentialWithoutAnAlert) {
    FileView* view = open("d-taken.pld", D_TAKEN);
    ASSERT_NE(view, nullptr);
    Notebook& notebook = *view->notebook;
    test::AlertLog alerts;
    std::string proposed;
    WhenShown(DialogOf(rid_ConfirmPredefNameDialog), [&proposed](Widget /*dialog*/) {
        const auto* record =
            static_cast<const PredefNameRecord*>(xDialogDataOf(rid_ConfirmPredefNameDialog));
        ASSERT_NE(record, nullptr);
        proposed = record->editText.data();
        Screenshot("first-steps-1-naming-the-differential.png");
        ClickAt(WidgetCentre(ItemWidget(rid_ConfirmPredefNamedlgItem_1)));
    });
    ChooseMenu(view, {"InsertMenu", "IIntegMenu", "IInteg__i1"});
    EndSteps();
    EXPECT_EQ(proposed, "d1");
    Screenshot("first-steps-1-integral-with-d-taken.png");
    EXPECT_TRUE(alerts.entries().empty()) << alerts.entries()[0].text;
    const std::string rows = RowsText(notebook);
    EXPECT_NE(rows.find("Integral("), std::string::npos) << rows;
    EXPECT_NE(rows.find("d1"), std::string::npos) << rows;
}

// Insert > Derivative: item 1 is the total derivative, item 2 the differential, typed as "d"
// and a space so the next key starts the variable.
TEST_F(FirstStepsX11, TheDerivativeMenuNamesItsItemsAndTheDifferentialTypesDAndASpace) {
    FileView* view = newNotebook();
    ASSERT_NE(view, nullptr);
    Widget bar = MenuBarOf(view);
    EXPECT_EQ(LabelOf(XtNameToWidget(bar, "*IDeriv__i1")), "Total Derivative");
    EXPECT_EQ(LabelOf(XtNameToWidget(bar, "*IDeriv__i2")), "Differential");
    ChooseMenu(view, {"InsertMenu", "IDerivMenu"});
    Screenshot("first-steps-2-derivative-menu.png");
    ClickScreen(WidgetCentre(XtNameToWidget(bar, "*IDeriv__i2")));
    FocusNotebook(view);
    Shell("xdotool type --delay 40 'x'");
    Settle();
    Screenshot("first-steps-2-differential-typed.png");
    const std::string rows = RowsText(*view->notebook);
    EXPECT_NE(rows.find("A d*x\n"), std::string::npos) << rows;
}

// A declaration typed into a new notebook shows its class and behaviour in its fields, though
// nothing has opened their menus yet.
TEST_F(FirstStepsX11, ATypedDeclarationShowsItsFieldsEntries) {
    FileView* view = newNotebook();
    ASSERT_NE(view, nullptr);
    DoCommand(CMD_NEW_DECLARATION);
    FocusNotebook(view);
    Shell("xdotool type --delay 40 'x'");
    Settle();
    Screenshot("first-steps-declaration-typed.png");
    MathObj decl = nullptr;
    const MathObj root = view->notebook->root;
    for (int32_t i = FirstSubObjIndex(root); i < SubObjCount(root); ++i) {
        if (ObjType(GetSubObj(root, i)) == OBJ_DECLARATION) {
            decl = GetSubObj(root, i);
        }
    }
    ASSERT_NE(decl, nullptr) << RowsText(*view->notebook);
    const DeclPayload& payload = *ObjPayload<DeclPayload>(decl);
    const char* kind = xPopupItemText(payload.kindField.item);
    const char* behaviour = xPopupItemText(payload.symbolField.item);
    ASSERT_NE(kind, nullptr);
    ASSERT_NE(behaviour, nullptr);
    EXPECT_STREQ(kind, "variable");
    EXPECT_STREQ(behaviour, "normal");
}

// A new declaration's name slot takes a name only: digits and operators typed into it ring the
// bell and leave the placeholder, and the letter typed after them names the declaration.
TEST_F(FirstStepsX11, DigitsAndOperatorsTypedIntoANewDeclarationLeaveItsPlaceholder) {
    FileView* view = newNotebook();
    ASSERT_NE(view, nullptr);
    DoCommand(CMD_NEW_DECLARATION);
    FocusNotebook(view);
    const MathObj root = view->notebook->root;
    MathObj decl = nullptr;
    for (int32_t i = FirstSubObjIndex(root); i < SubObjCount(root); ++i) {
        if (ObjType(GetSubObj(root, i)) == OBJ_DECLARATION) {
            decl = GetSubObj(root, i);
        }
    }
    ASSERT_NE(decl, nullptr) << RowsText(*view->notebook);
    Shell("xdotool type --delay 40 '3+.'");
    Settle();
    Screenshot("first-steps-declaration-digit-refused.png");
    EXPECT_EQ(ObjType(GetSubObj(decl, 0)), OBJ_PLACEHOLDER) << RowsText(*view->notebook);
    EXPECT_NO_THROW(RebuildKnowledge(root));
    Shell("xdotool type --delay 40 'x'");
    Settle();
    ASSERT_EQ(ObjType(GetSubObj(decl, 0)), OBJ_NAME) << RowsText(*view->notebook);
    EXPECT_EQ(ObjText(GetSubObj(decl, 0)), "x");
}

constexpr const char* SAVED = "~v356 200\n"
                              "~w143 5 300 620 0 0 0 0 ~V?v0 (x)~p0\n"
                              "0 ~A(x+x)~p0\n"
                              "0 ~e\n";

// Revert to Saved asks before unsaved changes go: No keeps them, Yes reads the file again.
TEST_F(FirstStepsX11, RevertAsksBeforeDiscardingChanges) {
    FileView* view = open("saved.pld", SAVED);
    ASSERT_NE(view, nullptr);
    const std::string saved = RowsText(*view->notebook);
    FocusNotebook(view);
    Shell("xdotool type --delay 40 'y'");
    Settle();
    ASSERT_TRUE(view->notebook->changed);
    const std::string changed = RowsText(*view->notebook);
    ASSERT_NE(changed, saved);

    std::string question;
    WhenShown(Named("revert"), [&question](Widget dialog) {
        XmString text = nullptr;
        XtVaGetValues(dialog, XmNmessageString, &text, nullptr);
        question = xCompoundStringText(text);
        XmStringFree(text);
        EXPECT_EQ(LabelOf(XmMessageBoxGetChild(dialog, XmDIALOG_OK_BUTTON)), "Yes");
        EXPECT_EQ(LabelOf(XmMessageBoxGetChild(dialog, XmDIALOG_CANCEL_BUTTON)), "No");
        Screenshot("first-steps-3-revert-question.png");
        ClickAt(WidgetCentre(XmMessageBoxGetChild(dialog, XmDIALOG_CANCEL_BUTTON)));
    });
    ChooseMenu(view, {"FileMenu", "FileRevert"});
    EXPECT_EQ(question, "Discard your changes and go back to the saved version?");
    EXPECT_EQ(_frontFileView, view);
    EXPECT_TRUE(view->notebook->changed);
    EXPECT_EQ(RowsText(*view->notebook), changed);

    WhenShown(Named("revert"), [](Widget dialog) {
        ClickAt(WidgetCentre(XmMessageBoxGetChild(dialog, XmDIALOG_OK_BUTTON)));
    });
    ChooseMenu(view, {"FileMenu", "FileRevert"});
    FileView* again = _frontFileView;
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(RowsText(*again->notebook), saved);
    EXPECT_FALSE(again->notebook->changed);
    Screenshot("first-steps-3-reverted.png");
}

// The name field of the running file dialog.
std::string ProposedName(Widget dialog) {
    char* text = XmTextGetString(XmFileSelectionBoxGetChild(dialog, XmDIALOG_TEXT));
    std::string name = text != nullptr ? text : "";
    XtFree(text);
    return name;
}

// Save As proposes the window's name: the untitled name in the folder shown, or the file
// the window holds.
TEST_F(FirstStepsX11, SaveAsProposesTheWindowsName) {
    FileView* untitled = newNotebook();
    ASSERT_NE(untitled, nullptr);
    const std::string name = untitled->fileRef;
    ASSERT_EQ(name.find('/'), std::string::npos) << name;
    std::string proposed;
    WhenShown(Named("fileselection"), [&proposed](Widget dialog) {
        proposed = ProposedName(dialog);
        Screenshot("first-steps-4-save-as-untitled.png");
        ClickAt(WidgetCentre(XmFileSelectionBoxGetChild(dialog, XmDIALOG_CANCEL_BUTTON)));
    });
    ChooseMenu(untitled, {"FileMenu", "FileSaveAs"});
    EXPECT_GT(proposed.size(), name.size()) << proposed;
    EXPECT_EQ(proposed.substr(proposed.size() - name.size()), name);
    EXPECT_EQ(proposed.front(), '/') << proposed;
    EXPECT_TRUE(untitled->untitled);

    FileView* titled = open("saved.pld", SAVED);
    ASSERT_NE(titled, nullptr);
    WhenShown(Named("fileselection"), [&proposed](Widget dialog) {
        proposed = ProposedName(dialog);
        Screenshot("first-steps-4-save-as-titled.png");
        ClickAt(WidgetCentre(XmFileSelectionBoxGetChild(dialog, XmDIALOG_CANCEL_BUTTON)));
    });
    ChooseMenu(titled, {"FileMenu", "FileSaveAs"});
    EXPECT_EQ(proposed, folder.path() + "/saved.pld");
}

// The right edge of a dialog's button, its default frame included, in the dialog.
int RightEdge(Widget button) {
    Position x = 0;
    Dimension width = 0;
    XtVaGetValues(button, XmNx, &x, XmNwidth, &width, nullptr);
    return x + width;
}

int WidthOf(Widget w) {
    Dimension width = 0;
    XtVaGetValues(w, XmNwidth, &width, nullptr);
    return width;
}

// A dialog's default button, its frame included, keeps a margin to the dialog's right and
// bottom edges.
void ExpectInsideWithMargin(Widget button, Widget dialog) {
    constexpr int MARGIN = 4;
    Position y = 0;
    Dimension height = 0;
    Dimension dialogHeight = 0;
    XtVaGetValues(button, XmNy, &y, XmNheight, &height, nullptr);
    XtVaGetValues(dialog, XmNheight, &dialogHeight, nullptr);
    EXPECT_LE(RightEdge(button) + MARGIN, WidthOf(dialog)) << LabelOf(button);
    EXPECT_LE(y + height + MARGIN, dialogHeight) << LabelOf(button);
}

// About: OK is the default button and has the keyboard focus, so Return closes the box
// instead of opening the acknowledgements.
TEST_F(FirstStepsX11, AboutHasOKAsItsDefaultButton) {
    FileView* view = open("saved.pld", SAVED);
    ASSERT_NE(view, nullptr);
    Widget focused = nullptr;
    WhenShown(DialogOf(rid_AboutDialog), [&focused](Widget dialog) {
        XSetInputFocus(xgGraph.xoDisplay, XtWindow(XtParent(dialog)), RevertToParent, CurrentTime);
        WhenShown(DialogOf(rid_AboutDialog), [&focused](Widget shown) {
            focused = XmGetFocusWidget(shown);
            Screenshot("first-steps-5-about.png");
            ExpectInsideWithMargin(ItemWidget(rid_Aboutbut3), shown);
            // A Return sooner would be refused: nobody could have read it yet.
            ASSERT_TRUE(test::WaitUntilQuestionSeenLongEnough());
            Shell("xdotool key Return");
        });
    });
    const DialogStep& acknowledgements = WhenShown(
        DialogOf(rid_AckDialog),
        [](Widget /*dialog*/) {
            XtCallCallbacks(ItemWidget(rid_AckdlgItem_1), XmNactivateCallback, nullptr);
        },
        /*expected=*/false);
    ChooseMenu(view, {"HelpMenu", "HelpAbout"});
    EXPECT_EQ(focused, ItemWidget(rid_Aboutbut3));
    EXPECT_FALSE(acknowledgements.ran) << "Return opened the acknowledgements";
    EXPECT_FALSE(Showing(ItemWidget(rid_AboutDialog)));
}

// The commonest screen pixel of a widget: the colour it is filled with behind its label.
uint32_t FillOf(Widget w) {
    Dimension width = 0;
    Dimension height = 0;
    XtVaGetValues(w, XmNwidth, &width, XmNheight, &height, nullptr);
    Position x = 0;
    Position y = 0;
    XtTranslateCoords(w, 0, 0, &x, &y);
    const test::ReadPixels pixels =
        test::ReadScreenPixels(oZone{x, y, x + static_cast<int32_t>(width), y + height});
    std::map<uint32_t, int> counts;
    for (const uint32_t rgb : pixels.rgb) {
        ++counts[rgb];
    }
    const auto most = std::ranges::max_element(
        counts, [](const auto& a, const auto& b) { return a.second < b.second; });
    return most != counts.end() ? most->first : 0xFFFFFFFFU;
}

// The open Help menu: its context-help toggle is filled like the items around it, not white.
TEST_F(FirstStepsX11, TheContextHelpItemHasTheMenusBackground) {
    FileView* view = newNotebook();
    ASSERT_NE(view, nullptr);
    Widget bar = MenuBarOf(view);
    Widget toggle = XtNameToWidget(bar, "*HelpMenu_pd.ContextHelp");
    Widget about = XtNameToWidget(bar, "*HelpMenu_pd.HelpAbout");
    ASSERT_NE(toggle, nullptr);
    ASSERT_NE(about, nullptr);
    ChooseMenu(view, {"HelpMenu"});
    Settle();
    Screenshot("first-steps-help-menu.png");
    ASSERT_TRUE(Showing(toggle));
    Pixel toggleBack = 0;
    Pixel menuBack = 1;
    XtVaGetValues(toggle, XmNbackground, &toggleBack, nullptr);
    XtVaGetValues(XtParent(toggle), XmNbackground, &menuBack, nullptr);
    EXPECT_EQ(toggleBack, menuBack);
    const uint32_t aboutFill = FillOf(about);
    EXPECT_NE(aboutFill, 0xFFFFFFU) << "the menu itself is not white";
    EXPECT_EQ(FillOf(toggle), aboutFill);
    Shell("xdotool key Escape");
    Settle();
}

// A window stored narrower than its menu bar opens as wide as the bar, so Help is not cut.
TEST_F(FirstStepsX11, ANarrowWindowIsAsWideAsItsMenuBar) {
    // x is declared, so opening asks nothing.
    FileView* view = open("narrow.pld", "~v356 200\n"
                                        "~w143 5 289 200 0 0 0 0 ~V?v0 (x)~p0\n"
                                        "0 ~A(x=2)~p0\n"
                                        "0 ~e\n");
    ASSERT_NE(view, nullptr);
    Widget bar = MenuBarOf(view);
    Widget shell = bar;
    while (!XtIsShell(shell)) {
        shell = XtParent(shell);
    }
    Widget help = XtNameToWidget(bar, "HelpMenu");
    ASSERT_NE(help, nullptr);
    Screenshot("first-steps-6-narrow-window.png");
    EXPECT_LE(RightEdge(help), WidthOf(shell));
    EXPECT_GE(WidthOf(shell), WidthOf(bar));
    int minimum = 0;
    XtVaGetValues(shell, XmNminWidth, &minimum, nullptr);
    EXPECT_EQ(minimum, WidthOf(bar)) << "the user cannot make it narrower either";
}

// A wrapped label reads back without the spaces at its breaks.
std::string WithoutSpaces(std::string text) {
    std::erase(text, ' ');
    return text;
}

// d is declared as the differential, as Insert > Integral leaves it; x as a variable.
constexpr const char* INTEGRALS = "~v356 200\n"
                                  "~w143 5 360 620 0 0 0 0 ~V?v16 (d)~p0\n"
                                  "0 ~V?v0 (x)~p0\n"
                                  "0 ~A(Integral(x^x*d*x))~p0\n"
                                  "0 ~A(Integral(1/(x^2+4*x+5)*d*x))~p0\n"
                                  "0 ~e\n";

// The expression of the n-th statement (from 0), past the declarations read with it.
MathObj Statement(Notebook& notebook, int32_t n) {
    for (int32_t i = FirstSubObjIndex(notebook.root); i < SubObjCount(notebook.root); ++i) {
        const MathObj row = GetSubObj(notebook.root, i);
        if (ObjType(row) == OBJ_STATEMENT && n-- == 0) {
            return StatementExpr(row);
        }
    }
    return nullptr;
}

// Simplify on an integral first asks to build the table: "Build It" lies wholly inside the
// question. An unsolved integral of a rational function says that Expand may solve it, and
// Expand does.
TEST_F(FirstStepsX11, TheTableQuestionShowsBuildItAndARationalIntegrandSuggestsExpand) {
    FileView* view = open("integrals.pld", INTEGRALS);
    ASSERT_NE(view, nullptr);
    Notebook& notebook = *view->notebook;
    const MathObj other = Statement(notebook, 0);
    const MathObj rational = Statement(notebook, 1);
    ASSERT_EQ(ObjType(other), OBJ_INTEGRAL) << RowsText(notebook);
    ASSERT_EQ(ObjType(rational), OBJ_INTEGRAL) << RowsText(notebook);
    UnselectAll();
    SelectObj(rational, SEL_WHOLE);
    // The integral table needs e and other built-in symbols.
    AcceptProposedNames();
    WhenShown(DialogOf(rid_LoadIntTablesDialog), [](Widget dialog) {
        Screenshot("first-steps-7-table-question.png");
        Widget build = ItemWidget(rid_LoadIntTablesYesGoAhead);
        EXPECT_EQ(LabelOf(build), "Build It");
        ExpectInsideWithMargin(build, dialog);
        ClickAt(WidgetCentre(build));
    });
    std::string message;
    WhenShown(DialogOf(rid_xInfoDialog), [&message](Widget /*dialog*/) {
        message = xGetItemText(rid_xInfoMessage);
        Screenshot("first-steps-8-try-expand.png");
        ClickAt(WidgetCentre(ItemWidget(rid_xInfodlgItem_1_5a9f547b)));
    });
    ChooseMenu(view, {"ManipulateMenu", "ManipulateSimplify"});
    EXPECT_EQ(WithoutSpaces(message), WithoutSpaces(xGetResString(rid_IntegralTryExpandString)));
    ASSERT_EQ(CurrentSelList()[0].obj, rational);
    ChooseMenu(view, {"ManipulateMenu", "ManipulateExpand"});
    const std::string rows = RowsText(notebook);
    Screenshot("first-steps-9-expanded.png");
    const MathObj last = GetSubObj(notebook.root, SubObjCount(notebook.root) - 1);
    ASSERT_EQ(ObjType(last), OBJ_CONCLUSION) << rows;
    const MathObj solved = GetSubObj(StatementExpr(last), 1);
    EXPECT_EQ(test::WriteExpr(solved).find("Integral"), std::string::npos) << rows;

    // Any other unsolved integrand keeps the message that it has no closed form.
    message.clear();
    UnselectAll();
    SelectObj(other, SEL_WHOLE);
    WhenShown(DialogOf(rid_xInfoDialog), [&message](Widget /*dialog*/) {
        message = xGetItemText(rid_xInfoMessage);
        ClickAt(WidgetCentre(ItemWidget(rid_xInfodlgItem_1_5a9f547b)));
    });
    ChooseMenu(view, {"ManipulateMenu", "ManipulateSimplify"});
    EXPECT_EQ(WithoutSpaces(message), WithoutSpaces(xGetResString(CantTakeIntegralError)));
}

constexpr const char* RATIONAL = "~v356 200\n"
                                 "~w143 5 360 620 0 0 0 0 ~V?v16 (d)~p0\n"
                                 "0 ~V?v0 (x)~p0\n"
                                 "0 ~A(Integral((x+1)/(x^2-3*x+2)*d*x))~p0\n"
                                 "0 ~e\n";

// Simplify gives the advice to try Expand on an integral of a rational function whether the
// integral itself is selected or its whole row, picked by the row's marker.
TEST_F(FirstStepsX11, ARowOfARationalIntegralGetsTheAdviceItsIntegralGets) {
    FileView* view = open("rational.pld", RATIONAL);
    ASSERT_NE(view, nullptr);
    Notebook& notebook = *view->notebook;
    const MathObj integral = Statement(notebook, 0);
    ASSERT_EQ(ObjType(integral), OBJ_INTEGRAL) << RowsText(notebook);
    const MathObj row = ParentOf(integral);
    AcceptProposedNames();
    AlwaysAnswer(rid_LoadIntTablesDialog, rid_LoadIntTablesYesGoAhead);
    const auto selectIntegral = [integral] {
        UnselectAll();
        SelectObj(integral, SEL_WHOLE);
    };
    const auto clickMarker = [view, row] {
        UnselectAll();
        GetObjBox(row);
        ClickScreen(
            OnScreen(view, oPoint{_dispMetrics[M_ABS_LEFT] + 2,
                                  (_dispMetrics[M_ABS_TOP] + _dispMetrics[M_ABS_BOTTOM]) / 2}));
    };
    const std::pair<const char*, std::function<void()>> selections[] = {
        {"integral", selectIntegral}, {"row", clickMarker}};
    for (const auto& [name, select] : selections) {
        SCOPED_TRACE(name);
        select();
        ASSERT_EQ(SelectionCount(), 1);
        std::string message;
        WhenShown(DialogOf(rid_xInfoDialog), [&message, name](Widget /*dialog*/) {
            message = xGetItemText(rid_xInfoMessage);
            Screenshot(std::string("first-steps-10-advice-") + name + ".png");
            ClickAt(WidgetCentre(ItemWidget(rid_xInfodlgItem_1_5a9f547b)));
        });
        ChooseMenu(view, {"ManipulateMenu", "ManipulateSimplify"});
        EXPECT_EQ(WithoutSpaces(message),
                  WithoutSpaces(xGetResString(rid_IntegralTryExpandString)));
        EXPECT_EQ(SubObjCount(notebook.root), IndexInParent(row) + 1) << RowsText(notebook);
    }
}

} // namespace
} // namespace qv

namespace qv {
namespace {

constexpr const char* PRODUCT = "~v356 200\n"
                                "~w143 5 300 620 0 0 0 0 ~A(2*3)~p0\n"
                                "0 ~e\n";

// Where an object of the front view lies on the screen.
oPoint ScreenCentre(FileView* view, MathObj obj) {
    GetObjBox(obj);
    const auto& m = _dispMetrics;
    Position x = 0;
    Position y = 0;
    XtTranslateCoords(WindowOf(view)->port()->drawArea(),
                      static_cast<Position>((m[M_ABS_LEFT] + m[M_ABS_RIGHT]) / 2),
                      static_cast<Position>((m[M_ABS_TOP] + m[M_ABS_BOTTOM]) / 2), &x, &y);
    return oPoint{x, y};
}

// The right button pressed and held, as a user drags through a context menu: the steps
// move onto items and release it there. Events run until every step waited for has run.
void RightPressAt(oPoint p) {
    Shell("xdotool mousemove " + std::to_string(p.x) + " " + std::to_string(p.y) + " mousedown 3");
    Settle();
    constexpr int MAX_TURNS = 100;
    for (int turn = 0; turn < MAX_TURNS; ++turn) {
        const bool waiting = std::any_of(Steps().begin(), Steps().end(),
                                         [](const DialogStep& s) { return s.expected && !s.ran; });
        if (!waiting) {
            break;
        }
        test::pumpEvents(50);
    }
    Shell("xdotool mouseup 3");
    Settle();
}

// Moves onto a menu item while the right button is held.
void DragOnto(Widget item) {
    const oPoint p = WidgetCentre(item);
    Shell("xdotool mousemove " + std::to_string(p.x) + " " + std::to_string(p.y));
}

// Releases the held right button on a menu item.
void ReleaseOn(Widget item) {
    DragOnto(item);
    Shell("xdotool mouseup 3");
}

// A right click on a product opens the expression menu with the product selected; Compute >
// Calculate then calculates it. A right click on a comment opens the comment menu.
TEST_F(FirstStepsX11, ContextMenusOpenOnTheObjectClickedAndRunTheirItems) {
    FileView* view = open("product.pld", PRODUCT);
    ASSERT_NE(view, nullptr);
    Notebook& notebook = *view->notebook;
    const MathObj product = Statement(notebook, 0);
    ASSERT_NE(product, nullptr) << RowsText(notebook);
    MathObj selected = nullptr;
    WhenShown(DialogOf(rid_CtxCompute3), [&selected](Widget cascade) {
        selected = CurrentSelList()[0].obj;
        Screenshot("first-steps-context-menu.png");
        DragOnto(cascade);
    });
    WhenShown(DialogOf(rid_CtxCompute3Calculate3), [](Widget item) {
        Screenshot("first-steps-context-compute.png");
        ReleaseOn(item);
    });
    RightPressAt(ScreenCentre(view, product));
    EndSteps();
    EXPECT_EQ(selected, product);
    const std::string rows = RowsText(notebook);
    EXPECT_NE(rows.find("C 2*3=6\n"), std::string::npos) << rows;

    const std::string code = "]|Expr|[#b @`b___})!# b$L\" Times^: ;,& A remark}  WW}]|[";
    const MathObj comment =
        NewCommentRow(etReadExprCodeBuffer(code.data(), code.size()), ORDINARY_COMMENT);
    AppendRow(comment, notebook.root);
    InvalNotebook(&notebook);
    Settle();
    bool commentMenu = false;
    WhenShown(DialogOf(rid_CtxCommentCancel), [&commentMenu](Widget cancel) {
        commentMenu = true;
        Screenshot("first-steps-comment-menu.png");
        ReleaseOn(cancel);
    });
    RightPressAt(ScreenCentre(view, comment));
    EndSteps();
    EXPECT_TRUE(commentMenu);
    EXPECT_EQ(CurrentSelList()[0].obj, comment);
}

} // namespace
} // namespace qv

namespace qv {
namespace {

// Clicks a button of the running dialog.
void PressButton(int32_t rid) {
    Widget button = ItemWidget(rid);
    ASSERT_NE(button, nullptr);
    ClickAt(WidgetCentre(button));
}

// One answer of a chain of dialogs: when dialog `rid` shows, `act` runs and the next answer
// waits for its own dialog.
struct Answer {
    int32_t dialog = 0;
    std::function<void()> act;
};

void AnswerInTurn(std::shared_ptr<std::vector<Answer>> answers, size_t next) {
    if (next >= answers->size()) {
        return;
    }
    WhenShown(DialogOf((*answers)[next].dialog), [answers, next](Widget /*dialog*/) {
        (*answers)[next].act();
        AnswerInTurn(answers, next + 1);
    });
}

void AnswerDialogs(std::vector<Answer> answers) {
    AnswerInTurn(std::make_shared<std::vector<Answer>>(std::move(answers)), 0);
}

Answer ConfirmWith(int32_t button) {
    return {rid_ConfirmPredefNameDialog, [button] {
                PressButton(button);
            }};
}

Answer ChooseTyping(std::string typed) {
    return {rid_ChoosePredefNameDialog, [typed] {
                (void)xSetItemText(rid_ChoosePredefNameShortName, typed.c_str());
                PressButton(rid_ChoosePredefNamedlgItem_1);
            }};
}

// The naming questions of a built-in symbol, answered in the real dialogs: Cancel unwinds the
// command without an alert; a taken name and an empty one are refused with their alerts and
// asked again until a free name comes.
TEST_F(FirstStepsX11, NamingABuiltInSymbolAsksUntilAFreeNameOrCancel) {
    FileView* view = open("x-declared.pld", "~v356 200\n"
                                            "~w143 5 300 620 0 0 0 0 ~V?v0 (x)~p0\n"
                                            "0 ~e\n");
    ASSERT_NE(view, nullptr);
    Notebook& notebook = *view->notebook;
    notebook.makeCurrent();
    const std::string taken = xGetResString(PredefinedCollisionError);
    const std::string invalid = xGetResString(PredefinedInvalidError);
    struct Case {
        const char* name = nullptr;
        std::vector<Answer> answers;
        // The alerts shown, in order; the name declared, null for a cancel.
        std::vector<std::string> alerts;
        const char* declared = nullptr;
        int32_t code = E_CODE;
    };
    const Case cases[] = {
        {"cancel", {ConfirmWith(rid_ConfirmPredefNamedlgItem_2)}, {}, nullptr},
        {"taken, then free",
         {ConfirmWith(rid_ConfirmPredefNamedlgItem_3), ChooseTyping("x"),
          ConfirmWith(rid_ConfirmPredefNamedlgItem_3), ChooseTyping("ee")},
         {taken},
         "ee"},
        {"empty, then the proposal",
         {ConfirmWith(rid_ConfirmPredefNamedlgItem_3), ChooseTyping(""),
          ConfirmWith(rid_ConfirmPredefNamedlgItem_3), ChooseTyping("'p2")},
         {invalid},
         "\xB9"
         "2",
         LN_CODE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::AlertLog alerts;
        AnswerDialogs(c.answers);
        int32_t code = 0;
        try {
            test::ObjPtr symbol(SpecialSymbolObj(c.code));
            EXPECT_EQ(ObjType(symbol.get()), OBJ_VAR);
        } catch (const QvError& e) {
            code = e.code;
        }
        EndSteps();
        EXPECT_EQ(code, c.declared == nullptr ? oUserInterruptError : 0);
        ASSERT_EQ(alerts.entries().size(), c.alerts.size());
        for (size_t i = 0; i < c.alerts.size(); ++i) {
            EXPECT_EQ(alerts.entries()[i].text, c.alerts[i]);
        }
        if (c.declared != nullptr) {
            const MathObj decl = FindDecl(notebook.root, c.declared);
            ASSERT_NE(decl, nullptr);
            EXPECT_EQ(DeclSymbolCode(decl), c.code);
        }
    }
    ClearCurrentNotebook();
}

// The first graph: y=x^2 typed into a new notebook and Return, the statement selected,
// Graph > 2-D > Linear: the graph row follows the statement at the size of a new graph, and
// the saved file reads back into an equal graph.
TEST_F(FirstStepsX11, ALinearGraphOfATypedEquationIsSavedAndReadBackEqual) {
    FileView* view = newNotebook();
    ASSERT_NE(view, nullptr);
    AcceptProposedNames();
    // A typed name that is also a built-in's keeps the built-in meaning.
    AlwaysAnswer(rid_DeclareSpecialDialog, rid_DeclareSpecialpreDef);
    FocusNotebook(view);
    Shell("xdotool type --delay 60 'y=x^2'");
    Shell("xdotool key Return");
    Settle();
    const MathObj root = view->notebook->root;
    MathObj statement = nullptr;
    for (int32_t i = FirstSubObjIndex(root); i < SubObjCount(root); ++i) {
        MathObj row = GetSubObj(root, i);
        if (ObjType(row) == OBJ_STATEMENT && test::WriteExpr(StatementExpr(row)) == "y=x^2") {
            statement = row;
        }
    }
    ASSERT_NE(statement, nullptr) << RowsText(*view->notebook);
    UnselectAll();
    SelectObj(StatementExpr(statement), SEL_WHOLE);
    ShowSelection(true);
    Settle();
    ChooseMenu(view, {"GraphMenu", "Graph2DMenu", "Graph2DLinear"});
    Settle();
    EndSteps();
    const int32_t at = IndexInParent(statement);
    ASSERT_LT(at + 1, SubObjCount(root)) << RowsText(*view->notebook);
    MathObj graph = GetSubObj(root, at + 1);
    ASSERT_EQ(ObjType(graph), OBJ_GRAPH_2D) << RowsText(*view->notebook);
    const oZone frame = GraphFrame(graph);
    EXPECT_EQ(frame.right, NEW_GRAPH_WIDTH_SCALES * FRAME_UNITS_PER_SCALE);
    EXPECT_EQ(frame.bottom, NEW_GRAPH_HEIGHT_SCALES * FRAME_UNITS_PER_SCALE);
    const GraphSize size = GraphMeasure(graph);
    EXPECT_GT(size.width, 0);
    EXPECT_GT(size.height, 0);
    // The idle turns draw the curve: black (the first curve's colour) near the points its
    // scales give for x = -2 ... 2, paper at (2.5, 1) below it.
    for (int32_t turn = 0; turn < 50 && !view->notebook->graphDrawQueue.empty(); ++turn) {
        (void)view->notebook->idle();
        Settle();
    }
    EXPECT_TRUE(view->notebook->graphDrawQueue.empty());
    Settle();
    for (const double x : {-2.0, -1.0, 0.0, 1.0, 2.0}) {
        SCOPED_TRACE(x);
        EXPECT_TRUE(BlackNear(view, WindowPixelOf(view, graph, x, x * x)));
    }
    EXPECT_FALSE(BlackNear(view, WindowPixelOf(view, graph, 2.5, 1)));
    Screenshot("graph-y-x2.png");
    Screenshot("first-steps-5-linear-graph.png");

    const std::string path = folder.path() + "/parabola.pld";
    ASSERT_TRUE(view->saveAs(path));
    Notebook reread;
    {
        const ErrorFrame errors;
        oIFileStream in(path.c_str());
        (void)ReadNotebookStream(in, reread);
    }
    view->notebook->makeCurrent();
    MathObj again = nullptr;
    for (int32_t i = FirstSubObjIndex(reread.root); i < SubObjCount(reread.root); ++i) {
        if (IsGraphObj(GetSubObj(reread.root, i))) {
            again = GetSubObj(reread.root, i);
        }
    }
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(EquivObj(graph, again));
}

} // namespace
} // namespace qv
