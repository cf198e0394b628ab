#include "display/comment_styles.h"

#include <array>

#include "base/error_codes.h"
#include "base/string_resources.h"
#include "display/comment_commands.h"
#include "display/comment_edit.h"
#include "display/comment_rows.h"
#include "display/invalidate.h"
#include "display/row_controls.h"
#include "editor/edit_commands.h"
#include "editor/expr.h"
#include "editor/selection.h"
#include "framework/colour.h"
#include "framework/pixel_format.h"
#include "gen/rids.h"
#include "math/command_dispatcher.h"
#include "math/current_notebook.h"
#include "math/store.h"
#include "math/type_chars.h"
#include "notebook/comment_rows.h"
#include "notebook/notebook.h"
#include "notebook/selection.h"
#include "x11/alert.h"

namespace qv {

namespace {

constexpr int32_t COLOUR_CODE = 0x6700;
constexpr int32_t STYLE_CODE = 0x6000;
constexpr int32_t RED_MASK = 0xE0;
constexpr int32_t OPAQUE = 255;

// Items 5, 15 and 18 are separators; 19 opens the colour picker.
constexpr std::array<std::pair<int32_t, MenuColour>, 14> MENU_COLOURS{{
    {1, {255, 255, 255}},
    {2, {182, 182, 182}},
    {3, {73, 73, 73}},
    {4, {0, 0, 0}},
    {6, {255, 0, 0}},
    {7, {255, 109, 0}},
    {8, {255, 255, 0}},
    {9, {0, 255, 0}},
    {10, {0, 128, 0}},
    {11, {0, 255, 255}},
    {12, {0, 0, 255}},
    {13, {145, 0, 255}},
    {14, {255, 0, 255}},
    {16, {255, 182, 36}},
}};

// Item 17 follows item 16 in the menu.
constexpr MenuColour BROWN{109, 36, 0};

// Runs a comment command on the edited comment, or on the selected comments when none is
// edited.
void RunCommentCode(int32_t code) {
    if (_editComment != nullptr) {
        CommentCommand(code);
    } else {
        DoCommand(code);
    }
}

} // namespace

int32_t CommentColorCode(int32_t red, int32_t green, int32_t blue) {
    return (red & RED_MASK) | ((green >> 5) << 2) | (blue >> 6);
}

void SetCommentColor(int32_t red, int32_t green, int32_t blue) {
    RunCommentCode(COLOUR_CODE + CommentColorCode(red, green, blue));
}

void SetCommentStyle(int32_t n) {
    RunCommentCode(STYLE_CODE + n);
}

void SetCommentBackground(int32_t red, int32_t green, int32_t blue) {
    MathObj row = CurrentSelList() != nullptr ? CurrentSelList()[0].obj : nullptr;
    if (row == nullptr) {
        row = _editComment;
    }
    if (row == nullptr || ObjType(row) != OBJ_COMMENT) {
        return;
    }
    const oColor colour{static_cast<uint8_t>(red), static_cast<uint8_t>(green),
                        static_cast<uint8_t>(blue), OPAQUE};
    CommentFields(row).background = static_cast<int32_t>(oRGBAToPixel(colour, OCC_DISPLAY));
    SetNotebookChanged();
    RefreshComment(row);
    RedrawObj(row);
}

oColor CommentCodeColour(uint8_t code) {
    const int32_t c = code;
    const int32_t red = (c & 0xE0) * 73 >> 6;
    const int32_t green = (c & 0x1C) * 73 >> 3;
    const int32_t blue = (((c << 1) & 7) | ((c >> 1) & 1)) * 73 >> 1;
    return oColor{static_cast<uint8_t>(red), static_cast<uint8_t>(green),
                  static_cast<uint8_t>(blue), OPAQUE};
}

namespace {

// The first comment row among the selected rows, or null.
MathObj FirstSelectedComment() {
    for (const SelRec& entry : CurrentSelection()) {
        MathObj row = entry.obj;
        if (ObjType(row) == OBJ_COMMENT) {
            return row;
        }
    }
    return nullptr;
}

// The picker over the edited comment's insertion colour, or, for comments selected whole
// (as a right click leaves them), over the colour of the first comment's first item; true
// with the confirmed colour. With no comment to colour the refusal is said, not swallowed.
bool PickFromInsertionColour(oColor& chosen) {
    if (_editComment != nullptr && _editContext != nullptr && !_editContext->records().empty()) {
        chosen = CommentCodeColour(eInsertColour(_editContext->records().front()));
    } else if (MathObj row = _editComment == nullptr ? FirstSelectedComment() : nullptr;
               row != nullptr) {
        const eExpr* content = CommentContent(row);
        const eExpr* first =
            content != nullptr && content->slotCount() > 0 ? content->getSlot(0) : nullptr;
        chosen = CommentCodeColour(first != nullptr ? first->colour : 0);
    } else {
        (void)xErrorAlert(OnlyOnCommentsError);
        return false;
    }
    return seam<RowControlUi>().pickColour(xGetResString(rid_ChooseOtherColorString), chosen);
}

} // namespace

void ChooseCommentColor() {
    oColor chosen{};
    if (PickFromInsertionColour(chosen)) {
        SetCommentColor(chosen.red, chosen.green, chosen.blue);
    }
}

void ChooseCommentBackground() {
    oColor chosen{};
    if (PickFromInsertionColour(chosen)) {
        SetCommentBackground(chosen.red, chosen.green, chosen.blue);
    }
}

const MenuColour* CommentMenuColour(int32_t item) {
    for (const auto& [number, colour] : MENU_COLOURS) {
        if (number == item) {
            return &colour;
        }
    }
    return item == 17 ? &BROWN : nullptr;
}

} // namespace qv
