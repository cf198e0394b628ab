// Size and drawing of comment rows: the editor tree laid out in the notebook's text style
// and drawn one and a half cells from the row's left, its baseline on the row's.

#include "display/comment_rows.h"

#include <algorithm>

#include "display/comment_edit.h"
#include "display/disp_metrics.h"
#include "display/draw.h"
#include "display/invalidate.h"
#include "display/layout.h"
#include "display/notebook_fonts.h"
#include "display/size_routines.h"
#include "editor/expr.h"
#include "editor/highlight.h"
#include "editor/layout.h"
#include "editor/paragraph.h"
#include "editor/text_items.h"
#include "editor/text_style.h"
#include "framework/colour.h"
#include "framework/graph_port.h"
#include "framework/pixel_format.h"
#include "math/comment_rows.h"
#include "math/store.h"
#include "math/theory.h"
#include "math/type_chars.h"
#include "notebook/settings.h"

namespace qv {

namespace {

auto& M = _dispMetrics;

// The comment display options: comments in a notebook show neither structure marks nor
// rulers while they are not edited.
constexpr uint8_t COMMENT_OPTIONS = 0;

// The content's left edge inside the row: one and a half cells.
int32_t ContentLeft() {
    return M[M_CELL] + M[M_HALF_CELL];
}

} // namespace

void SizeCommentRow(MathObj row) {
    eExpr* root = CommentFields(row).root.get();
    const int32_t pen = M[M_UNIT];
    const int32_t cell = M[M_CELL];
    if (root == nullptr) {
        SetMeasure(Measure{cell + 2 * pen, 2 * cell, pen + cell / 2});
        return;
    }
    DrawStateSaver saved;
    _editPane = _drawPane;
    eSetDrawOptions(COMMENT_OPTIONS, 0, 0, 0);
    _layoutStyle = _storedStyles[STYLE_PLAIN];
    _prevWordText.clear();
    root->ensureLayout();
    const int32_t left = ContentLeft();
    int32_t height = root->boxHeight() + 2 * pen;
    int32_t baseline = root->textBaseline + pen;
    if (height < cell) {
        height = cell + 2 * pen;
        baseline = pen + cell / 2;
    }
    // The content's baseline lies on the row's.
    root->offsetBox(left, baseline - root->textBaseline);
    SetMeasure(Measure{height, left + root->boxWidth() + 2 * cell, baseline});
}

void DrawCommentContent(MathObj row, const oZone& box) {
    const CommentRecord& record = CommentFields(row);
    eExpr* root = record.root.get();
    if (root == nullptr || _curPort == nullptr) {
        return;
    }
    const oColor savedBack = _curPort->backColor;
    if (record.background != NO_COMMENT_BACKGROUND) {
        oColor back;
        oPixelToRGBA(back, static_cast<uint32_t>(record.background), OCC_DISPLAY);
        back.alpha = 255;
        const oColor fore = _curPort->foreColor;
        _curPort->setColors(&fore, &back);
        _curPort->paintZone(oZone{box.left + ContentLeft(), box.top, box.right, box.bottom, 0, 0},
                            &back);
    }
    {
        DrawStateSaver saved;
        _editOrigin = oPoint{box.left, box.top};
        _layoutStyle = _storedStyles[STYLE_PLAIN];
        drawAt(*root, *_curPort, COMMENT_OPTIONS, 0, 0, 0, box.left, box.top);
    }
    if (row == _editComment && _curPort == _editorPane) {
        // The fresh drawing has no highlight; the edited comment shows its own again, where
        // the row now stands.
        _editOrigin = oPoint{box.left, box.top};
        eToggleHilite();
    }
    const oColor fore = _curPort->foreColor;
    _curPort->setColors(&fore, &savedBack);
}

eDxString* TextToItems(eDxString* paragraph, std::string_view text, const TextStyle& style,
                       uint8_t colour) {
    eDxString* p = paragraph;
    auto append = [&p](OwnedItem item) {
        eString* grown = p->replaceRange(p->slotCount(), p->slotCount(), 1);
        grown->setSlot(grown->slotCount() - 1, std::move(item));
        p = static_cast<eDxString*>(grown);
    };
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == ' ') {
            append(oMake<ePseudo>(PSEUDO_SPACE, &style, colour));
            ++i;
            continue;
        }
        size_t end = i;
        while (end < text.size() && text[end] != ' ' && end - i < TEXT_WORD_MAX) {
            ++end;
        }
        append(oMake<eWord>(text.substr(i, end - i), 0, style, colour));
        i = end;
    }
    return p;
}

MathObj NewTextComment(std::string_view text, int32_t width, char kind) {
    auto paragraph = oMake<eDxString>(0, nullptr);
    if (width == 0) {
        width = _curSettingsRec != nullptr ? _curSettingsRec->commentWidth : DEFAULT_COMMENT_WIDTH;
    }
    paragraph->width = width;
    (void)TextToItems(paragraph.get(), text, tsUnchangedStyle(), 0);
    return NewCommentRow(std::move(paragraph), kind);
}

void CollectCommentFonts(MathObj row) {
    const eExpr* root = CommentFields(row).root.get();
    if (root != nullptr && root->laidOut()) {
        eCollectPostScriptFonts(*root);
    }
}

void RefreshComment(MathObj row) {
    eExpr* root = CommentFields(row).root.get();
    if (root == nullptr) {
        return;
    }
    eInvalidateTree(*root);
    ClearLaidOutUp(row);
}

void RefreshCommentsIn(MathObj theory) {
    for (int32_t i = FirstProp(theory); i < SubObjCount(theory); ++i) {
        MathObj row = GetSubObj(theory, i);
        if (ObjType(row) == OBJ_COMMENT) {
            RefreshComment(row);
        } else if (ObjType(row) == OBJ_SUB_THEORY) {
            RefreshCommentsIn(row);
        }
    }
}

} // namespace qv
