// The Insert menu's items that build editor structures (square brackets, braces, floor and
// ceiling brackets, double bars, the Text items, the Greek letter with no notebook character): in a
// comment being edited each builds its structure; on a math row none applies, so the row,
// the rows around it and the selection stay as they were and the bell says so. Chosen from
// the real menus of a notebook window. Screenshots go to test-output/.

#include <string>
#include <vector>

#include <gtest/gtest.h>
// The X headers come after the test framework: their macros (None, Bool) are names to it.
#include <X11/Intrinsic.h>
#include <Xm/Xm.h>

#include "dispatch/dispatch.h"
#include "dispatch/file_commands.h"
#include "display/comment_edit.h"
#include "display/file_view.h"
#include "editor/expr.h"
#include "editor/fence_kind.h"
#include "editor/templates.h"
#include "editor/text_items.h"
#include "math/current_notebook.h"
#include "math/document_selection.h"
#include "math/statement.h"
#include "math/store.h"
#include "math/type_chars.h"
#include "notebook/comment_rows.h"
#include "notebook/notebook.h"
#include "notebook/selection.h"
#include "support/bell_count.h"
#include "support/pointer_actions.h"
#include "support/rows_text.h"
#include "support/window_fixture.h"
#include "x11/dialog.h"

namespace qv {
namespace {

using test::ChooseMenu;
using test::FocusNotebook;
using test::RowsText;
using test::Screenshot;
using test::Settle;
using test::Shell;

struct MenuItemCase {
    const char* menu;
    const char* item;
    // What the item builds in a comment: a template of this class with this option, or,
    // for a null class, the character typed.
    const char* templateClass;
    int32_t option;
    // The item's label, which names what the item builds (null: not checked here).
    const char* label;
};

const MenuItemCase COMMENT_ONLY_ITEMS[] = {
    {"IInsFenceMenu", "IInsFence__i2", "fence", FenceOptionWord(FenceKind::SQUARE_BRACKETS),
     "Square Brackets"},
    {"IInsFenceMenu", "IInsFence__i3", "fence", FenceOptionWord(FenceKind::BRACES), "Braces"},
    {"IInsFenceMenu", "IInsFence__i6", "fence", FenceOptionWord(FenceKind::FLOOR), "Floor"},
    {"IInsFenceMenu", "IInsFence__i7", "fence", FenceOptionWord(FenceKind::CEILING), "Ceiling"},
    {"IInsFenceMenu", "IInsFence__i8", "fence", FenceOptionWord(FenceKind::DOUBLE_VERTICAL_BAR),
     "Double Bars"},
    {"ICommentsMenu", "IComments__i1", "script", 7, nullptr},      // the full script frame
    {"ICommentsMenu", "IComments__i4", "integral", 0x01, nullptr}, // range
    {"ICommentsMenu", "IComments__i5", "integral", 0x02, nullptr}, // range with step
    {"ICommentsMenu", "IComments__i6", "integral", 0x10, nullptr}, // ellipsis
    {"IGLowCharsMenu", "IGLowChars__i18", nullptr, 'v', nullptr},  // varpi, a Symbol letter
};

// The label of a menu item of the view's menu bar, without its mnemonic.
std::string ItemLabel(FileView* view, const char* item) {
    Widget bar = test::MenuBarOf(view);
    Widget widget =
        bar != nullptr ? XtNameToWidget(bar, (std::string("*") + item).c_str()) : nullptr;
    if (widget == nullptr) {
        return {};
    }
    XmString label = nullptr;
    XtVaGetValues(widget, XmNlabelString, &label, nullptr);
    std::string text = xCompoundStringText(label);
    XmStringFree(label);
    return text;
}

// The class of a template, by the object it is.
std::string TemplateClass(eExpr* item) {
    if (dynamic_cast<eFence*>(item) != nullptr) {
        return "fence";
    }
    if (dynamic_cast<eSSScript*>(item) != nullptr) {
        return "script";
    }
    if (dynamic_cast<eIntegral*>(item) != nullptr) {
        return "integral";
    }
    return "other";
}

// The first template anywhere below `item`; null when there is none.
eExpr* FirstTemplate(eExpr* item) {
    if (item == nullptr) {
        return nullptr;
    }
    if (item->isTemplate()) {
        return item;
    }
    for (int32_t i = 0; i < item->slotCount(); ++i) {
        if (eExpr* found = FirstTemplate(item->getSlot(i))) {
            return found;
        }
    }
    return nullptr;
}

MathObj NewestRow(Notebook& notebook) {
    const int32_t n = SubObjCount(notebook.root);
    return n > FirstSubObjIndex(notebook.root) ? GetSubObj(notebook.root, n - 1) : nullptr;
}

class CommentOnlyItemsX11 : public test::WindowFixture {
protected:
    FileView* newNotebook() {
        DoCommand(CMD_FILE_NEW);
        Settle();
        FocusNotebook(_frontFileView);
        return _frontFileView;
    }
};

// In a comment being edited, each item builds its structure at the caret.
TEST_F(CommentOnlyItemsX11, EachItemBuildsItsStructureInAComment) {
    for (const MenuItemCase& c : COMMENT_ONLY_ITEMS) {
        SCOPED_TRACE(c.item);
        FileView* view = newNotebook();
        ASSERT_NE(view, nullptr);
        Shell("xdotool key KP_Enter");
        Settle();
        MathObj comment = NewestRow(*view->notebook);
        ASSERT_NE(comment, nullptr);
        ASSERT_EQ(ObjType(comment), OBJ_COMMENT);
        ASSERT_EQ(_editComment, comment);
        const std::string before = CommentFirstLine(comment);
        if (c.label != nullptr) {
            EXPECT_EQ(ItemLabel(view, c.item), c.label);
        }
        ChooseMenu(view, {"InsertMenu", c.menu, c.item});
        Settle();
        Screenshot(std::string("comment-only-items-comment-") + c.item + ".png");
        eExpr* built = FirstTemplate(CommentContent(comment));
        if (c.templateClass == nullptr) {
            EXPECT_EQ(built, nullptr);
            EXPECT_EQ(before.find(static_cast<char>(c.option)), std::string::npos) << before;
            EXPECT_NE(CommentFirstLine(comment).find(static_cast<char>(c.option)),
                      std::string::npos);
        } else {
            ASSERT_NE(built, nullptr);
            EXPECT_EQ(TemplateClass(built), c.templateClass);
            EXPECT_EQ(static_cast<eTemplate*>(built)->option, c.option);
        }
        view->notebook->changed = false;
        (void)CloseAllWindows();
        Settle();
    }
}

// On a math row nothing of them applies: with the row's sum selected, and with nothing
// selected, the notebook keeps its one row and its selection, and the bell rings once.
TEST_F(CommentOnlyItemsX11, OnAMathRowEachItemChangesNothingAndRingsTheBell) {
    FileView* view = newNotebook();
    ASSERT_NE(view, nullptr);
    Shell("xdotool type --delay 40 'x+1'");
    Shell("xdotool key Return");
    Settle();
    Notebook& notebook = *view->notebook;
    const std::string rows = RowsText(notebook);
    // Return has left an empty row after the sum, where typing goes on.
    MathObj row = GetSubObj(notebook.root, FirstSubObjIndex(notebook.root));
    ASSERT_NE(row, nullptr);
    MathObj sum = StatementExpr(row);
    ASSERT_NE(sum, nullptr);
    for (const bool selected : {true, false}) {
        for (const MenuItemCase& c : COMMENT_ONLY_ITEMS) {
            SCOPED_TRACE(std::string(c.item) +
                         (selected ? ", sum selected" : ", nothing selected"));
            UnselectAll();
            if (selected) {
                SelectObj(sum, SEL_WHOLE);
            }
            test::BellCount bell;
            ChooseMenu(view, {"InsertMenu", c.menu, c.item});
            Settle();
            EXPECT_EQ(RowsText(notebook), rows);
            EXPECT_EQ(bell.rings, 1);
            EXPECT_EQ(SelectionCount(), selected ? 1 : 0);
            if (selected && SelectionCount() == 1) {
                EXPECT_EQ(CurrentSelList()[0].obj, sum);
            }
        }
    }
    Screenshot("comment-only-items-math-row.png");
}

} // namespace
} // namespace qv
