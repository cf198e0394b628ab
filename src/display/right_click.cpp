/*
 * Turns a right click into a context menu for the object under it and runs the item chosen. The
 * walk starts at RClickRoot and goes down through RClickObj, which hands an object whose box holds
 * both press points to the handler for its type. Many handlers offer the click to the children
 * first, so an inner object is served before the one around it. What was hit travels in `target`,
 * and PopupContextMenu makes it the selection before the menu opens, because the commands work on
 * the selection. The chosen item's id then goes to RunContextItem, which looks it up in the tables
 * here. Boxes are measured from the shared metrics in M, so a walk has to begin at RClickRoot,
 * which resets them.
 */
#include "display/right_click.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

#include "base/assert_log.h"
#include "base/command_codes.h"
#include "base/error_codes.h"
#include "display/abs_box.h"
#include "display/comment_styles.h"
#include "display/disp_metrics.h"
#include "display/draw.h"
#include "display/highlight.h"
#include "display/layout.h"
#include "display/needs_parens.h"
#include "display/row_controls.h"
#include "display/row_kinds.h"
#include "gen/rids.h"
#include "math/apply.h"
#include "math/collect.h"
#include "math/command_dispatcher.h"
#include "math/expand.h"
#include "math/factor.h"
#include "math/isolate.h"
#include "math/rederive.h"
#include "math/rule_rows.h"
#include "math/statement.h"
#include "math/store.h"
#include "math/theory.h"
#include "math/type_table.h"
#include "math/types.h"
#include "math/uncalculate.h"
#include "notebook/graph_objects.h"
#include "notebook/notebook.h"
#include "notebook/selection.h"
#include "numeric/calc.h"
#include "x11/dialog.h"
#include "x11/input.h"
#include "x11/popup_field.h"
#include "x11/port_base.h"
#include "x11/x_helpers.h"

namespace qv {
namespace {

using RClickHandler = void (*)(MathObj, oPoint, oPoint, SelRec*);

// Context items that reach no action are shown dimmed.
constexpr std::array DIMMED_TEXT_ITEMS{rid_CtxTextEdit3Clarify3, rid_CtxInsertMatrix3};

// The comment menu's styles and colours, applied to the comment clicked.
constexpr std::array<std::pair<int32_t, int32_t>, 4> COMMENT_STYLE_ITEMS{{
    {rid_CtxCommentStylePlain, 3},
    {rid_CtxCommentStyleBold, 4},
    {rid_CtxCommentStyleItalic, 5},
    {rid_CtxCommentStyleUnderline, 12},
}};
// A menu item and the colour it stands for, as red, green and blue from 0 to 255. RunContextItem
// hands the three numbers on as they are.
struct CommentColourItem {
    int32_t rid;
    int32_t red;
    int32_t green;
    int32_t blue;
};
constexpr std::array<CommentColourItem, 14> COMMENT_COLOUR_ITEMS{{
    {rid_CtxCommentColorWhite, 255, 255, 255},
    {rid_CtxCommentColorLightGray, 182, 182, 182},
    {rid_CtxCommentColorDarkGray, 73, 73, 73},
    {rid_CtxCommentColorBlack, 0, 0, 0},
    {rid_CtxCommentColorRed, 255, 0, 0},
    {rid_CtxCommentColorOrange, 255, 109, 0},
    {rid_CtxCommentColorYellow, 255, 255, 0},
    {rid_CtxCommentColorGreen, 0, 255, 0},
    {rid_CtxCommentColorCyan, 0, 255, 255},
    {rid_CtxCommentColorBlue, 0, 0, 255},
    {rid_CtxCommentColorPurple, 145, 0, 255},
    {rid_CtxCommentColorMagenta, 255, 0, 255},
    {rid_CtxCommentColorCamel, 255, 182, 36},
    {rid_CtxCommentColorBrown, 109, 36, 0},
}};

// Shows the menus with the real popup widgets. Callers reach it through the ContextMenuUi seam and
// know nothing of widgets; they see just an item id, or 0 when nothing is to be run.
class WidgetContextMenus final : public ContextMenuUi {
public:
    int32_t showMenu(int32_t menuRid, oPoint /*point*/) override {
        // Without a port or a menu the answer is 0, which callers treat like a menu closed with no
        // choice.
        if (_curPort == nullptr || xFetchPopupMenu(menuRid) == nullptr) {
            return 0;
        }
        for (const int32_t item : DIMMED_TEXT_ITEMS) {
            xEnableItem(item, false);
        }
        // The menu is placed at the pointer's present position in root window coordinates, not at
        // the click's point, which is why that parameter is unnamed. With no widget port `area`
        // stays null, and if no pointer state comes back a default PointerState gives the
        // position.
        auto* half = dynamic_cast<InternalWidgetPort*>(_curPort->nativePort);
        _WidgetRec* area = half != nullptr ? half->drawArea() : nullptr;
        const PointerState pointer = xPointerIn(area).value_or(PointerState{});
        return xTrackPopupMenu(menuRid, pointer.rootX, pointer.rootY);
    }
};

// Offers the click to the children from `from` up to but not including `to`, in order, and stops
// at the first that takes it. `to` is cut to the real count, so a caller may ask for more than
// there are: with 0 to 2 on an object of one child, just child 0 is tried. An empty range gives
// false.
bool ChildrenFrom(MathObj obj, int32_t from, int32_t to, oPoint a, oPoint b, SelRec* target) {
    const int32_t end = std::min(to, SubObjCount(obj));
    for (int32_t i = from; i < end; ++i) {
        const MathObj child = GetSubObj(obj, i);
        if (child != nullptr && RClickObj(child, a, b, target)) {
            return true;
        }
    }
    return false;
}

// Starts at FirstSubObjIndex rather than 0, so any slots before it are not offered the click.
bool AllChildren(MathObj obj, oPoint a, oPoint b, SelRec* target) {
    return ChildrenFrom(obj, FirstSubObjIndex(obj), SubObjCount(obj), a, b, target);
}

void Menu(MathObj obj, oPoint a, SelRec* target) {
    target->set(obj, SEL_WHOLE);
    PopupContextMenu(target, a);
}

// A leaf takes the click but opens nothing. As RClickObj still returns true, the object around it
// does not open its menu either, and `target` stays empty.
void RClickNothing(MathObj /*obj*/, oPoint /*a*/, oPoint /*b*/, SelRec* /*target*/) {
}

void RClickChildrenThenMenu(MathObj obj, oPoint a, oPoint b, SelRec* target) {
    if (!AllChildren(obj, a, b, target)) {
        Menu(obj, a, target);
    }
}

// The children go first; the sum is considered only when none of them took the click. In a + (-b),
// a double click on the minus sign targets the whole sum and a single click just -b. A negation
// inside a product stays the target either way.
void RClickNegation(MathObj obj, oPoint a, oPoint b, SelRec* target) {
    if (AllChildren(obj, a, b, target)) {
        return;
    }
    target->set(obj, SEL_WHOLE);
    // A double click on a negated term reaches for the whole sum it stands in.
    const MathObj parent = ParentOf(obj);
    if (_doubleClick != 0 && parent != nullptr && ObjType(parent) == OBJ_SUM) {
        target->set(parent, SEL_WHOLE);
    }
    PopupContextMenu(target, a);
}

// The terms are not searched, so a click on x in x + y opens the menu for the whole sum, though x
// alone would have swallowed it through RClickNothing.
void RClickTerms(MathObj obj, oPoint a, oPoint /*b*/, SelRec* target) {
    Menu(obj, a, target);
}

// The result is dropped on purpose: a click between the cells is taken without a menu, and
// `target` stays empty as RClickObj left it.
void RClickMatrix(MathObj obj, oPoint a, oPoint b, SelRec* target) {
    (void)AllChildren(obj, a, b, target);
}

// Tries a stale conclusion first, then the expression, then the expression again with the points
// moved onto it, and last the menu with an empty target, which leaves the current selection in
// force.
void RClickStatement(MathObj row, oPoint a, oPoint b, SelRec* target) {
    // The comparison below is strict: with 40, 20 and 8 the icons end at 68, so a click at 68
    // still counts as on them and one at 69 as right of them.
    const int32_t iconsEnd = M[M_ABS_LEFT] + M[M_CELL] + M[M_DOUBLE_UNIT];
    const bool rightOfIcons = a.x > iconsEnd;
    if (rightOfIcons && ObjType(row) == OBJ_CONCLUSION) {
        StatementPayload& fields = StatementFields(row);
        // Either sign of a stale result is enough. The flag is set again for the case where only
        // the error told of it, and the click is spent on queuing the computation, so no menu
        // opens over a result about to change.
        if ((fields.flags & STATEMENT_OUT_OF_DATE) != 0 || fields.error == SavedRemanipErrorError) {
            fields.flags |= STATEMENT_OUT_OF_DATE;
            QueueReCompute(row);
            return;
        }
    }
    const MathObj expr = StatementExpr(row);
    if (expr != nullptr) {
        if (RClickObj(expr, a, b, target)) {
            return;
        }
        // A click beside the expression but right of the icons still counts for it. A hidden
        // expression is left out here, since RClickObj would refuse it anyway.
        if (rightOfIcons && (Blk(expr).flags & OBJ_HIDDEN) == 0) {
            const PressPoints onto = PressOntoExpr(expr, a, b);
            if (RClickObj(expr, onto.a, onto.b, target)) {
                return;
            }
        }
    }
    PopupContextMenu(target, a);
}

void RClickPageBreak(MathObj row, oPoint a, oPoint /*b*/, SelRec* target) {
    Menu(row, a, target);
}

// A click between rows leaves `target` empty, so the menu opens for whatever is selected already.
void RClickRows(MathObj holder, oPoint a, oPoint b, SelRec* target) {
    if (!AllChildren(holder, a, b, target)) {
        PopupContextMenu(target, a);
    }
}

// Declarations, rules and independence rows: their children, then their fields.
void RClickFieldRow(MathObj row, oPoint a, oPoint b, SelRec* target) {
    // A rule offers its first two children, the other rows just the first; what follows them is
    // left to RowFieldsPress.
    const int32_t children = ObjType(row) == OBJ_RULE ? 2 : 1;
    if (ChildrenFrom(row, 0, children, a, b, target)) {
        return;
    }
    if (RowFieldsPress(row, a)) {
        target->set(nullptr, 0);
        return;
    }
    PopupContextMenu(target, a);
}

// A value table: its heading, then its header controls and cells as a left click takes them
// (a cell is picked for editing); anywhere else the menu acts on the whole table.
void RClickValueTable(MathObj table, oPoint a, oPoint b, SelRec* target) {
    if (ChildrenFrom(table, 0, 1, a, b, target)) {
        return;
    }
    if (seam<TableRowKind>().press(table, a, b, target)) {
        return;
    }
    Menu(table, a, target);
}

// A graph: its own fields and the expressions under its frame first; its top-left cell, the
// properties icon, shows the menu for the whole graph; the frame keeps the click for itself;
// anywhere else the menu acts on the graph.
void RClickGraph(MathObj graph, oPoint a, oPoint b, SelRec* target) {
    if (seam<GraphRowKind>().fieldsPress(graph, a)) {
        target->set(nullptr, 0);
        return;
    }
    // The settings and the rows under the graph are tried only while its details are shown. The
    // range expressions lie together from `settings` on: if that is 4, a 3D graph tries children 4
    // to 6 and a 2D one 4 and 5.
    const GraphFields* fields = GraphFieldsOf(graph);
    if (fields != nullptr && (fields->flags & GRAPH_DETAILS_SHOWN) != 0) {
        const int32_t settings = GraphSettingsIndex(graph);
        const int32_t ranges = ObjType(graph) == OBJ_GRAPH_3D ? 3 : 2;
        if (ChildrenFrom(graph, settings, settings + ranges, a, b, target) ||
            ChildrenFrom(graph, FirstProp(graph), SubObjCount(graph), a, b, target)) {
            return;
        }
    }
    // The corner cell is tested before the frame, so where the two overlap the icon's menu wins.
    if (!seam<GraphRowKind>().inCornerCell(graph, a) && seam<GraphRowKind>().inFrame(graph, a)) {
        target->set(nullptr, 0);
        return;
    }
    Menu(graph, a, target);
}

// Plot rows are selected until their own controls take right clicks.
void RClickSelectRow(MathObj row, oPoint /*a*/, oPoint /*b*/, SelRec* target) {
    target->set(row, SEL_WHOLE);
}

// Makes the comment the selection itself, as PopupContextMenu does, because it opens a different
// menu. If nothing is chosen, `target` goes on naming the row; otherwise it is emptied before the
// command runs.
void RClickComment(MathObj row, oPoint a, oPoint /*b*/, SelRec* target) {
    target->set(row, SEL_WHOLE);
    ShowSelection(false);
    UnselectAll();
    SelectObj(row, SEL_WHOLE);
    ShowSelection(true);
    const int32_t item = seam<ContextMenuUi>().showMenu(rid_CtxCommentMenu, a);
    if (item != 0) {
        target->set(nullptr, 0);
        RunContextItem(item);
    }
}

// Stands in the table for types given no handler, so that a click on one fails the check instead
// of passing unnoticed.
void UnRClick(MathObj /*obj*/, oPoint /*a*/, oPoint /*b*/, SelRec* /*target*/) {
    QV_CHECK(false, "UnRClick");
}

// Fills every entry with UnRClick and then overrides the types listed. An object type that can be
// clicked needs an entry here, or its first right click ends in that check.
constexpr TypeTable<RClickHandler> MakeRClickTable() {
    TypeTable<RClickHandler> table(&UnRClick);
    table.set({OBJ_VAR, OBJ_INT, OBJ_REAL, OBJ_NAME, OBJ_NUM_TEXT}, &RClickNothing)
        .set(STRUCTURED_EXPR_TYPES, &RClickChildrenThenMenu)
        .set({OBJ_NEG}, &RClickNegation)
        .set({OBJ_SUM, OBJ_PRODUCT}, &RClickTerms)
        .set({OBJ_MATRIX}, &RClickMatrix)
        .set({OBJ_STATEMENT, OBJ_CONCLUSION}, &RClickStatement)
        .set({OBJ_PAGE_BREAK}, &RClickPageBreak)
        .set({OBJ_NOTEBOOK_ROOT, OBJ_SUB_THEORY}, &RClickRows)
        .set({OBJ_INDEPENDENCE, OBJ_RULE, OBJ_DECLARATION}, &RClickFieldRow)
        .set({OBJ_VALUE_TABLE}, &RClickValueTable)
        .set({OBJ_TITLE_TAG, OBJ_AXES, OBJ_POINT_SET, OBJ_GRID_LINES, OBJ_CONTOUR, OBJ_CURVE,
              OBJ_VECTOR_FIELD, OBJ_SURFACE},
             &RClickSelectRow)
        .set({OBJ_GRAPH_2D, OBJ_GRAPH_3D}, &RClickGraph)
        .set({OBJ_COMMENT}, &RClickComment);
    return table;
}

constexpr TypeTable<RClickHandler> RCLICK_TABLE = MakeRClickTable();

// Items that send a command code, as their menu-bar twins do.
constexpr std::array<std::pair<int32_t, CommandCode>, 34> CODE_ITEMS{{
    {rid_CtxEdit2Cut2, CMD_CUT},
    {rid_CtxEditCut, CMD_CUT},
    {rid_CtxEdit2Copy2, CMD_COPY},
    {rid_CtxEditCopy, CMD_COPY},
    {rid_CtxEdit2CopyAsPict2, CMD_COPY_AS_PICTURE},
    {rid_CtxEditCopyAsPict, CMD_COPY_AS_PICTURE},
    {rid_CtxEdit2CopyAsExpr2, CMD_COPY_AS_EXPRESSION},
    {rid_CtxEditCopyAsExpr, CMD_COPY_AS_EXPRESSION},
    {rid_CtxEdit2Paste2, CMD_PASTE},
    {rid_CtxEditPaste, CMD_PASTE},
    {rid_CtxEdit2Clear2, CMD_CLEAR},
    {rid_CtxEditClear, CMD_CLEAR},
    {rid_CtxCompute3Simplify3, CMD_SIMPLIFY},
    {rid_CtxPropSimplify, CMD_SIMPLIFY},
    {rid_CtxNarySimplify, CMD_SIMPLIFY},
    {rid_CtxInsertBasic3Sub3, 16899},
    {rid_CtxInsertBasic3Sup3, 16898},
    {rid_CtxInsertBasic3SRoot3, 17156},
    {rid_CtxMathInsertSquareRoot, 17156},
    {rid_CtxInsertBasic3GRoot3, 17155},
    {rid_CtxMathInsertRoot, 17155},
    {rid_CtxInsertBasic3Abs3, 16388},
    {rid_CtxInsertBasic3Conditional3, 18433},
    {rid_CtxInsertBasic3EvaluateAt3, 17928},
    {rid_CtxInsertCalculus3Derivat77, 18441},
    {rid_CtxInsertCalculus3Differe4B, 18451},
    {rid_CtxInsertCalculus3Integral3, 17920},
    {rid_CtxInsertCalculus3IndefInB2, 18432},
    {rid_CtxInsertCalculus3Limit1, 18446},
    {rid_CtxInsertCalculus3LimitP1, 18449},
    {rid_CtxInsertCalculus3LimitN1, 18450},
    {rid_CtxInsertCalculus3DotProd7F, 18438},
    {rid_CtxInsertCalculus3CrossPr52, 18437},
    {rid_CtxInsertCalculus3Summati10, 18442},
}};
// Kept apart from CODE_ITEMS, so RunContextItem compares it on its own after that table.
constexpr std::pair<int32_t, CommandCode> PI_PRODUCT_ITEM{rid_CtxInsertCalculus3PiProdu0A, 18443};

using EngineCommand = void (*)();
// Several ids share one function because the same command stands in more than one menu. The
// functions are not called directly: RunContextItem passes them to DoEngineCommand.
constexpr std::array<std::pair<int32_t, EngineCommand>, 17> ENGINE_ITEMS{{
    {rid_CtxCompute3Calculate3, &ManipulateCalculate},
    {rid_CtxPropCalculate, &ManipulateCalculate},
    {rid_CtxNaryCalculate, &ManipulateCalculate},
    {rid_CtxCompute3UnCalculate3, &ManipUnCalculate},
    {rid_CtxCompute3Expand3, &ManipMiniExpand},
    {rid_CtxPropExpand, &ManipMiniExpand},
    {rid_CtxNaryExpand, &ManipMiniExpand},
    {rid_CtxCompute3Factor3, &ManipFactor},
    {rid_CtxNaryFactor, &ManipFactor},
    {rid_CtxCompute3Collect3, &ManipCollect},
    {rid_CtxNaryCollect, &ManipCollect},
    {rid_CtxCompute3Isolate3, &ManipIsolate},
    {rid_CtxNaryIsolate, &ManipIsolate},
    {rid_CtxCompute3Transform3, &ManipTransform},
    {rid_CtxNaryTransform, &ManipTransform},
    {rid_CtxCompute3MoveOver3, &ManipMoveOver},
    {rid_CtxNaryApply, &ManipApply},
}};

} // namespace

ContextMenuUi& SeamDefault<ContextMenuUi>::instance() {
    static WidgetContextMenus menus;
    return menus;
}

// Clears the metrics from M_ABS_LEFT to M_ABS_SECOND, both included, so that boxes add up from
// zero and not from where an earlier walk stopped.
bool RClickRoot(MathObj root, oPoint down, oPoint up, SelRec* target) {
    std::fill(M.begin() + M_ABS_LEFT, M.begin() + M_ABS_SECOND + 1, 0);
    return RClickObj(root, down, up, target);
}

// True means the click is used up, not that a menu was shown or `target` filled. Handlers rely on
// this to stop looking among siblings and to keep their own menu closed.
bool RClickObj(MathObj obj, oPoint down, oPoint up, SelRec* target) {
    if (obj == nullptr || (Blk(obj).flags & OBJ_HIDDEN) != 0) {
        return false;
    }
    // Must come before EnterObjBox, which moves the current box: the scope puts it back on every
    // return, so the next sibling is measured from the same origin.
    const AbsBoxScope scope;
    EnterObjBox(obj);
    if (BothIn(CurrentAbsBox(), down, up)) {
        // Emptied before the handler runs, so one that sets nothing reports no target, and a
        // child's choice made later replaces its parent's.
        target->set(nullptr, 0);
        RCLICK_TABLE[ObjType(obj)](obj, down, up, target);
        return true;
    }
    const MathObj parent = ParentOf(obj);
    // The parentheses lie outside the object's own box. With a box from 100 to 140 and a width of
    // 6, a click at 97 falls within 94 to 146 and is taken, so the parent does not treat it as its
    // own.
    const int32_t widen = parent != nullptr ? ParenWidth(parent, obj) : 0;
    if (widen != 0) {
        oZone wide = CurrentAbsBox();
        wide.left -= widen;
        wide.right += widen;
        // A click on the parentheses is taken, with nothing to do.
        return BothIn(wide, down, up);
    }
    return false;
}

// An empty target keeps the selection as it is, so the menu then acts on that. When the menu is
// closed without a choice, `target` is left as it came, and so is the new selection.
void PopupContextMenu(SelRec* target, oPoint point) {
    if (target->obj != nullptr) {
        ShowSelection(false);
        UnselectAll();
        SelectObj(target->obj, target->pos);
        ShowSelection(true);
    }
    const int32_t item = seam<ContextMenuUi>().showMenu(rid_CtxTextEdit3Menu, point);
    if (item == 0) {
        return;
    }
    // The command chosen selects what it makes; the click's target is done with.
    target->set(nullptr, 0);
    RunContextItem(item);
}

// Item ids are looked up table by table and the first match ends the search, so an id placed in
// two tables would run only the earlier one.
void RunContextItem(int32_t itemRid) {
    for (const auto& [item, code] : CODE_ITEMS) {
        if (item == itemRid) {
            DoCommand(code);
            return;
        }
    }
    if (itemRid == PI_PRODUCT_ITEM.first) {
        DoCommand(PI_PRODUCT_ITEM.second);
        return;
    }
    for (const auto& [item, command] : ENGINE_ITEMS) {
        if (item == itemRid) {
            DoEngineCommand(command);
            return;
        }
    }
    for (const auto& [item, style] : COMMENT_STYLE_ITEMS) {
        if (item == itemRid) {
            SetCommentStyle(style);
            return;
        }
    }
    for (const CommentColourItem& item : COMMENT_COLOUR_ITEMS) {
        if (item.rid == itemRid) {
            SetCommentColor(item.red, item.green, item.blue);
            return;
        }
    }
    if (itemRid == rid_CtxCommentCtxCommentFont) {
        DoCommand(CMD_COMMENT_FONT);
        return;
    }
    if (itemRid == rid_CtxCommentColorOther) {
        ChooseCommentColor();
        return;
    }
    // The cancel items, and the items shown dimmed, do nothing.
}

} // namespace qv
