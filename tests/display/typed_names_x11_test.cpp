// Built-in names typed into a new notebook window, end to end: typing asks nothing; Calculate
// asks about sin and then pi in their declaration dialogs, the built-in answers declare them,
// and the result is 1. Screenshots go to test-output/.

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>
// The X headers come after the test framework: their macros (None, Bool) are names to it.
#include <X11/Intrinsic.h>
#include <X11/Xlib.h>

#include "base/command_codes.h"
#include "dispatch/dispatch.h"
#include "dispatch/file_commands.h"
#include "display/disp_metrics.h"
#include "display/file_view.h"
#include "display/invalidate.h"
#include "display/layout.h"
#include "gen/rids.h"
#include "math/declarations.h"
#include "math/numbers.h"
#include "math/statement.h"
#include "math/store.h"
#include "math/symbol_codes.h"
#include "math/theory.h"
#include "math/type_chars.h"
#include "notebook/notebook.h"
#include "notebook/selection.h"
#include "support/app_display.h"
#include "support/dialog_steps.h"
#include "support/expr_text.h"
#include "support/read_pixels.h"
#include "support/window_fixture.h"
#include "x11/dialog.h"
#include "x11/graphics.h"
#include "x11/popup_field.h"
#include "x11/window.h"
#include "x11/window_port.h"

namespace qv {
namespace {

using test::ItemWidget;
using test::Screenshot;
using test::Settle;
using test::Shell;

// What a declaration dialog showed when it was answered.
struct Asked {
    std::string longName;
    int32_t proposedClass = 0;
};

// Reads the dialog and presses its built-in button as the user does.
std::function<void(Widget)> AnswerBuiltIn(Asked& asked, const std::string& picture) {
    return [&asked, picture](Widget /*dialog*/) {
        Screenshot(picture);
        asked.longName = xGetItemText(rid_DeclareSpecialLongName);
        asked.proposedClass = xGetOptionValue(rid_DeclareSpecialvarClass);
        test::ClickAt(test::WidgetCentre(ItemWidget(rid_DeclareSpecialpreDef)));
    };
}

// The sentence a declaration row shows: its name, class and behaviour.
std::string DeclarationWords(MathObj decl) {
    const DeclPayload& fields = DeclFields(decl);
    const char* kind = xPopupItemText(fields.kindField.item);
    const char* behaviour = xPopupItemText(fields.symbolField.item);
    return ObjText(GetSubObj(decl, 0)) + " is declared as " + (kind != nullptr ? kind : "?") + " " +
           (behaviour != nullptr ? behaviour : "?");
}

// The row typing into a new notebook made: its one statement, or null when there is none or
// more than one (typing one line makes one row; a second would be a fault of its own).
MathObj TypedRow(MathObj root) {
    MathObj typed = nullptr;
    for (int32_t i = FirstProp(root); i < SubObjCount(root); ++i) {
        if (ObjType(GetSubObj(root, i)) != OBJ_STATEMENT) {
            continue;
        }
        if (typed != nullptr) {
            return nullptr;
        }
        typed = GetSubObj(root, i);
    }
    return typed;
}

class TypedNamesX11 : public test::WindowFixture {
protected:
    // The naming questions are answered on the screen, as a user would.
    test::RealQuestions realQuestions;

    // Opens a new notebook window and types `quotedKeys` (quoted for the shell) into it with
    // the keyboard; its view, or null when no window opened.
    static FileView* TypeIntoNewNotebook(const std::string& quotedKeys) {
        DoCommand(CMD_FILE_NEW);
        Settle();
        FileView* view = _frontFileView;
        auto* window = view != nullptr ? dynamic_cast<oWindow*>(view->parent) : nullptr;
        if (window == nullptr) {
            return nullptr;
        }
        XSetInputFocus(xgGraph.xoDisplay, XtWindow(window->port()->drawArea()), RevertToParent,
                       CurrentTime);
        test::pumpEvents(50);
        Shell("xdotool type --delay 40 " + quotedKeys);
        Settle();
        return view;
    }

    void TearDown() override {
        (void)test::EndSteps();
        WindowFixture::TearDown();
    }
};

TEST_F(TypedNamesX11, SineOfPiOverTwoAsksForBothNamesAndCalculatesToOne) {
    FileView* view = TypeIntoNewNotebook("\"sin('p/2)\"");
    ASSERT_NE(view, nullptr);
    MathObj root = view->notebook->root;
    MathObj typed = TypedRow(root);
    ASSERT_NE(typed, nullptr);
    // Typing asks nothing: no declaration was made.
    EXPECT_EQ(FindDecl(root, "sin"), nullptr);
    Screenshot("typed-names-1-typed.png");

    Asked sine;
    Asked pi;
    // Names are asked about in tree order: sin, then pi in the same dialog again.
    test::WhenShown(rid_DeclareSpecialDialog, AnswerBuiltIn(sine, "typed-names-2-sin-asked.png"));
    test::WhenShownWith(
        rid_DeclareSpecialDialog,
        [] { return xGetItemText(rid_DeclareSpecialLongName) != "the built-in sin"; },
        AnswerBuiltIn(pi, "typed-names-3-pi-asked.png"));
    // Lost clicks end the questions instead of leaving the test waiting.
    test::CloseIfStillShown(rid_DeclareSpecialDialog, rid_DeclareSpecialdlgItem_2);
    UnselectAll();
    SelectObj(StatementExpr(typed), SEL_WHOLE);
    DoCommand(CMD_CALCULATE);
    EXPECT_TRUE(test::EndSteps());
    Settle();
    Screenshot("typed-names-4-calculated.png");

    EXPECT_EQ(sine.longName, "the built-in sin");
    EXPECT_EQ(sine.proposedClass, CLASS_FUNCTION);
    EXPECT_EQ(pi.longName, "the built-in pi");
    MathObj sineDecl = FindDecl(root, "sin");
    MathObj piDecl = FindDecl(root, "\xB9");
    ASSERT_NE(sineDecl, nullptr);
    ASSERT_NE(piDecl, nullptr);
    EXPECT_EQ(DeclSymbolCode(sineDecl), SIN_CODE);
    EXPECT_EQ(DeclSymbolCode(piDecl), PI_CODE);
    EXPECT_EQ(DeclarationWords(sineDecl), "sin is declared as function sin");
    EXPECT_EQ(DeclarationWords(piDecl), "\xB9 is declared as constant pi");
    MathObj last = GetSubObj(root, SubObjCount(root) - 1);
    ASSERT_EQ(ObjType(last), OBJ_CONCLUSION);
    EXPECT_EQ(test::WriteExpr(StatementExpr(last)), "sin(\xB9/2)=1");
}

// Declaring sin and cos while Simplify runs changes how the typed row lays out (the names
// become functions applied to x): the row is drawn as a fresh layout of the same notebook
// draws it, not over its old boxes.
TEST_F(TypedNamesX11, ARowDeclaredDuringACommandIsDrawnAsAFreshLayoutDrawsIt) {
    FileView* view = TypeIntoNewNotebook("'sin(x)^2+cos(x)^2'");
    ASSERT_NE(view, nullptr);
    Notebook& notebook = *view->notebook;
    MathObj typed = TypedRow(notebook.root);
    ASSERT_NE(typed, nullptr);
    // The questions come as the user meets them, on the screen: sin, then x, then cos; the
    // notebook window is drawn between them.
    Asked sine;
    Asked cosine;
    test::WhenShown(rid_DeclareSpecialDialog, AnswerBuiltIn(sine, "typed-names-7-sin.png"));
    test::WhenShown(rid_DeclareNormalDialog, [](Widget) {
        test::ClickAt(test::WidgetCentre(ItemWidget(rid_DeclareNormaluDef)));
    });
    test::WhenShownWith(
        rid_DeclareSpecialDialog,
        [] { return xGetItemText(rid_DeclareSpecialLongName) != "the built-in sin"; },
        AnswerBuiltIn(cosine, "typed-names-8-cos.png"));
    test::CloseIfStillShown(rid_DeclareSpecialDialog, rid_DeclareSpecialdlgItem_2);
    UnselectAll();
    SelectObj(StatementExpr(typed), SEL_WHOLE);
    DoCommand(CMD_SIMPLIFY);
    EXPECT_TRUE(test::EndSteps());
    EXPECT_EQ(sine.longName, "the built-in sin");
    EXPECT_EQ(cosine.longName, "the built-in cos");
    UnselectAll();
    Settle();
    Screenshot("typed-names-5-simplified.png");
    GetObjBox(typed);
    const oZone row{_dispMetrics[M_ABS_LEFT],
                    _dispMetrics[M_ABS_TOP],
                    _dispMetrics[M_ABS_RIGHT],
                    _dispMetrics[M_ABS_BOTTOM],
                    0,
                    0};
    ASSERT_GT(row.width(), 0);
    const std::vector<uint32_t> drawn = test::ReadViewPixels(view, row).rgb;
    // Everything laid out again from nothing and drawn again.
    InvalNotebook(&notebook);
    notebook.invalViews();
    Settle();
    Screenshot("typed-names-6-fresh.png");
    GetObjBox(typed);
    const oZone fresh{_dispMetrics[M_ABS_LEFT],
                      _dispMetrics[M_ABS_TOP],
                      _dispMetrics[M_ABS_RIGHT],
                      _dispMetrics[M_ABS_BOTTOM],
                      0,
                      0};
    EXPECT_EQ(fresh.left, row.left);
    EXPECT_EQ(fresh.right, row.right);
    EXPECT_EQ(fresh.bottom, row.bottom);
    EXPECT_TRUE(test::ReadViewPixels(view, row).rgb == drawn);
}

} // namespace
} // namespace qv
