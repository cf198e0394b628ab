// Size and drawing of comment rows: the editor tree laid out in the notebook's text style
// and drawn one and a half cells from the row's left, its baseline on the row's.

#include "display/comment_rows.h"

#include <algorithm>
#include <vector>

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
#include "framework/scoped_value.h"
#include "math/store.h"
#include "math/theory.h"
#include "math/type_chars.h"
#include "notebook/comment_rows.h"
#include "notebook/settings.h"
#include "notebook/text_syntax.h"
#include "x11/help.h"
#include "x11/process_services.h"

namespace qv {

namespace {

// Comments show no structure marks while they are not edited, and their paragraphs' rulers
// while the notebook shows rulers.
uint8_t CommentRulerOption() {
    return _curSettingsRec != nullptr && _curSettingsRec->showRulers != 0 ? 1 : 0;
}

} // namespace

std::array<uint8_t, 4> CommentDrawingOptions() {
    return {0, 0, CommentRulerOption(), 0};
}

namespace {

// Bytes from this one up lead a two-byte character in multibyte text.
constexpr uint8_t MULTIBYTE_LEAD = 0x80;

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
    // Its words look up their declarations from the theory the comment stands in.
    const ScopedValue parentTheory(_editCommentParent, ParentOf(row));
    _editPane = _drawPane;
    eSetDrawOptions(0, 0, CommentRulerOption(), 0);
    if (row == _editComment) {
        // The edited comment is hit-tested and highlighted as it is laid out.
        _commentContext.drawingOptions = CommentDrawingOptions();
    }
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
        const ScopedValue parentTheory(_editCommentParent, ParentOf(row));
        // Printing draws every paragraph directly, never from its screen picture.
        const ScopedValue direct(_drawingIntoPicture, _drawingIntoPicture || _printMode);
        _editOrigin = oPoint{box.left, box.top};
        _layoutStyle = _storedStyles[STYLE_PLAIN];
        drawAt(*root, *_curPort, 0, 0, CommentRulerOption(), 0, box.left, box.top);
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
    // The items are made first and put into the paragraph at once: growing it by one slot per
    // word would copy every slot again each time (quadratic in the text). Escape stops a long
    // text; the paragraph is then left as it was.
    std::vector<OwnedItem> items;
    items.reserve(text.size() / 2 + 1);
    auto append = [&items](OwnedItem item) {
        items.push_back(std::move(item));
        xCheckAbort();
    };
    // In multibyte text a byte from 0x80 up leads a two-byte character, kept in multibyte
    // words; the other characters form ordinary words, which never join a multibyte one.
    const bool multibyte = GuessTextSyntax(text, xHelpScriptClass()).kind == TEXT_SYNTAX_MULTIBYTE;
    auto isPair = [multibyte, text](size_t at) {
        return multibyte && static_cast<uint8_t>(text[at]) >= MULTIBYTE_LEAD;
    };
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == ' ') {
            append(oMake<ePseudo>(PSEUDO_SPACE, &style, colour));
            ++i;
            continue;
        }
        const bool pairs = isPair(i);
        if (pairs && i + 1 == text.size()) {
            // A lead byte with nothing after it is half a character.
            break;
        }
        const size_t step = pairs ? 2 : 1;
        size_t end = i;
        size_t characters = 0;
        while (end + step <= text.size() && text[end] != ' ' && isPair(end) == pairs &&
               characters < TEXT_WORD_MAX) {
            end += step;
            ++characters;
        }
        const std::string_view word = text.substr(i, end - i);
        if (pairs) {
            append(oMake<eAsian>(word, 0, style, colour));
        } else {
            append(oMake<eWord>(word, 0, style, colour));
        }
        i = end;
    }
    if (items.empty()) {
        return paragraph;
    }
    const int32_t at = paragraph->slotCount();
    auto* grown = static_cast<eDxString*>(
        paragraph->replaceRange(at, at, static_cast<int32_t>(items.size())));
    for (size_t k = 0; k < items.size(); ++k) {
        grown->setSlot(at + static_cast<int32_t>(k), std::move(items[k]));
    }
    return grown;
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
        } else if (ObjType(row) == OBJ_SUB_THEORY || ObjType(row) == OBJ_GRAPH_2D ||
                   ObjType(row) == OBJ_GRAPH_3D) {
            // A graph's rows (its details) hold comments too.
            RefreshCommentsIn(row);
        }
    }
}

} // namespace qv
