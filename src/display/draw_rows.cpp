// Draw routines of the notebook rows: statements and conclusions with their icons and texts,
// page breaks, theories with their frames, graphs and value tables, comments and the rows
// shown as sentences; and the mark under a row that shows a collapsed group.

#include <algorithm>
#include <string>
#include <vector>

#include "base/error_codes.h"
#include "base/error_stack.h"
#include "base/string_resources.h"
#include "display/comment_rows.h"
#include "display/disp_metrics.h"
#include "display/draw.h"
#include "display/draw_routines.h"
#include "display/hatch.h"
#include "display/layout.h"
#include "display/math_text.h"
#include "display/notebook_fonts.h"
#include "display/pix_hash.h"
#include "display/row_kinds.h"
#include "display/size_routines.h"
#include "display/theory_layout.h"
#include "display/worded_rows.h"
#include "framework/colour.h"
#include "framework/graph_port.h"
#include "gen/rids.h"
#include "math/statement.h"
#include "math/steps.h"
#include "math/store.h"
#include "math/theory.h"
#include "math/type_chars.h"
#include "notebook/comment_rows.h"
#include "notebook/outline.h"
#include "notebook/settings.h"

namespace qv {
namespace {

// The icon families of rows, one picture per cell size.
constexpr RowIcon ASSUME_ICON{rid_AssumeStmt8OEImage, rid_AssumeStmt16OEImage,
                              rid_AssumeStmt32OEImage, 'A'};
constexpr RowIcon CONCLUDE_ICON{rid_ConcludeStmt8OEImage, rid_ConcludeStmt16OEImage,
                                rid_ConcludeStmt32OEImage, 'C'};
constexpr RowIcon TABLE_PROP_ICON{rid_TableProp8OEImage, rid_TableProp16OEImage,
                                  rid_TableProp32OEImage, 'a'};
constexpr RowIcon TABLE_STMT_ICON{rid_TableStmt8OEImage, rid_TableStmt16OEImage,
                                  rid_TableStmt32OEImage, 'c'};
constexpr RowIcon PAGE_BREAK_ICON{rid_PageBreak8OEImage, rid_PageBreak16OEImage,
                                  rid_PageBreak32OEImage, 'B'};
constexpr RowIcon THEORY_ICON{rid_Theory8OEImage, rid_Theory16OEImage, rid_Theory32OEImage, 'T'};
constexpr RowIcon COMMENT_ICON{rid_Comment8OEImage, rid_Comment16OEImage, rid_Comment32OEImage,
                               'Q'};

// The colours of a conclusion that could not be computed again: one set for an error of
// its own, one for an error that came from a row it depends on.
constexpr oColor ERROR_FORE{160, 0, 0, 255};
constexpr oColor ERROR_BACK{255, 236, 236, 255};
constexpr oColor CASCADE_FORE{150, 90, 0, 255};
constexpr oColor CASCADE_BACK{255, 246, 224, 255};

// The message of a failed conclusion keeps at most this many bytes.
constexpr size_t MAX_ERROR_TEXT = 356;
// Frames of sub-theories end here, within what X drawing calls take.
constexpr int32_t MAX_FRAME_RIGHT = 32000;
// Dots beyond the hidden rows of a collapsed group.
constexpr int32_t EXTRA_RULE_DOTS = 3;

int32_t HalfPen() {
    return M[M_HALF_PEN];
}

oZone RowBox() {
    return oZone{M[M_ABS_LEFT],   M[M_ABS_TOP],      M[M_ABS_RIGHT],
                 M[M_ABS_BOTTOM], M[M_ABS_BASELINE], M[M_ABS_SECOND]};
}

void Line(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    _curPort->moveTo(x0, y0);
    _curPort->lineTo(x1, y1);
}

int32_t HiddenRows(MathObj row) {
    const MathObj parent = ParentOf(row);
    if (parent == nullptr) {
        return 0;
    }
    const int32_t index = IndexInParent(row);
    return std::max(0, RowGroupEnd(parent, index) - index - 1);
}

void DeluxeRule(int32_t x0, int32_t x1, int32_t y) {
    _curPort->startDeluxeLine(HalfPen(), &_curPort->foreColor, LineStyle::DASH_SOLID,
                              TransferMode::TM_COPY);
    Line(x0, y, x1, y);
    _curPort->endLine();
}

// The mark under a row: a short line under a locked collapsed group, one dot per hidden
// row (and three more) under a collapsed group, with `full` a line along the row.
void DrawRowRule(MathObj row, bool full) {
    const oZone box = RowBox();
    const int32_t y = box.bottom - HalfPen();
    const int32_t x0 = box.left + M[M_CELL] + QuarterFontPx(0);
    const uint8_t flags = Blk(row).flags;
    const bool collapsed = (flags & OBJ_COLLAPSED) != 0;
    if (collapsed && (flags & OBJ_LOCKED_ROW) != 0 && _modeFramed) {
        _curPort->startLine(HalfPen());
        Line(x0, y, x0 + FontPx(0), y);
        _curPort->endLine();
        return;
    }
    if (!collapsed || !_modeFramed) {
        if (full) {
            DeluxeRule(box.left, box.right - HalfPen(), y);
        }
        return;
    }
    if (full) {
        DeluxeRule(box.left, box.right - HalfPen(), y);
    }
    const int32_t q = std::max(1, FontPx(0) / 4);
    const int32_t dots = HiddenRows(row) + EXTRA_RULE_DOTS;
    _curPort->startLine(2 * HalfPen());
    for (int32_t k = 0; k < dots && x0 + k * q < box.right; ++k) {
        _curPort->dotAt(x0 + k * q, y);
    }
    _curPort->endLine();
}

void DrawStatementRow(MathObj row, int32_t column) {
    PixHashDraw(row, RowBox(), [row, column] {
        const MathObj expr = Child(row, 0);
        if (expr != nullptr) {
            DrawObj(expr);
        }
        const bool working = (StatementFields(row).flags & STATEMENT_WORKING) != 0;
        const RowIcon& icon = working ? (column == 0 ? TABLE_PROP_ICON : TABLE_STMT_ICON)
                                      : (column == 0 ? ASSUME_ICON : CONCLUDE_ICON);
        const oZone box = RowBox();
        DrawRowIcon(icon, SetCellRect(oZone{box.left + Pen(),
                                            box.top + box.baseline - M[M_HALF_CELL], 0, 0, 0, 0}));
        DrawRowRule(row, false);
    });
}

std::string ConclusionErrorText(int32_t code) {
    std::string text = xGetResString(rid_CannotReManipulateString);
    if (!text.empty() && text.back() != ' ') {
        text += ' ';
    }
    text += xErrorMessageText(code);
    if (text.size() > MAX_ERROR_TEXT) {
        text.resize(MAX_ERROR_TEXT);
    }
    return text;
}

void DrawTheoryFrame(const oZone& box) {
    const int32_t pen = Pen();
    const int32_t left = box.left + pen;
    const int32_t top = box.top + pen;
    const int32_t right = std::min(box.right - pen, MAX_FRAME_RIGHT);
    const int32_t bottom = box.bottom - pen;
    const bool notch = _modeFramed || _modeIcons;
    const int32_t notchSize = notch ? M[M_CELL] + 2 * pen : 0;
    oGraphPort& p = *_curPort;
    p.startLine(HalfPen());
    Line(left, bottom, right, bottom);
    Line(left, bottom, left, top + notchSize);
    Line(left + notchSize, top, right, top);
    Line(right, top, right, bottom);
    p.endLine();
    if (!notch) {
        return;
    }
    const oZone cell = SetCellRect(oZone{left, top, 0, 0, 0, 0});
    if (_modeFramed) {
        DrawRowIcon(THEORY_ICON, cell);
    } else {
        ScaledPortCall(THEORY_ICON, cell);
    }
}

} // namespace

void DrawStatementRowType(MathObj row) {
    DrawStatementRow(row, 0);
}

void DrawConclusionRow(MathObj row) {
    const int32_t error = StatementFields(row).error;
    const oZone box = RowBox();
    if (error != 0) {
        const oColor fore = _curPort->foreColor;
        const oColor back = _curPort->backColor;
        const bool cascading = error == CascadingErrorError;
        _curPort->setColors(cascading ? &CASCADE_FORE : &ERROR_FORE,
                            cascading ? &CASCADE_BACK : &ERROR_BACK);
        DrawStatementRow(row, 1);
        const oZone textZone{
            box.right - ERROR_TEXT_FONTS * FontPx(1), box.top, box.right, box.bottom, 0, 0};
        _curPort->drawWrappedText(ConclusionErrorText(error), _varFonts[1], textZone);
        _curPort->setColors(&fore, &back);
    } else {
        DrawStatementRow(row, 1);
        if (_curSettingsRec != nullptr && _curSettingsRec->showSteps != 0) {
            // The summary is words of the interface texts, not math: an apostrophe or an
            // accented letter must not turn into a prime or a symbol-font glyph.
            const std::string summary = StepsSummary(row);
            const int32_t w = PlainTextWidth(summary, _varFonts[2]);
            _curPort->drawString(summary, _varFonts[2], box.right - Pen() - w,
                                 box.top + box.baseline + QuarterFontPx(2));
        }
    }
    const MathObj expr = Child(row, 0);
    if ((StatementFields(row).flags & STATEMENT_OUT_OF_DATE) != 0 && expr != nullptr) {
        const ObjBlock& b = Blk(expr);
        HatchRect(oZone{box.left + b.box[BOX_LEFT], box.top + b.box[BOX_TOP],
                        box.left + b.box[BOX_RIGHT], box.top + b.box[BOX_BOTTOM], 0, 0});
    }
}

void DrawPageBreakRow(MathObj row) {
    const oZone box = RowBox();
    DrawRowIcon(PAGE_BREAK_ICON, SetCellRect(oZone{box.left + Pen(), box.top + Pen(), 0, 0, 0, 0}));
    DrawRowRule(row, false);
    _curPort->frameZone(box, Pen(), nullptr, LineStyle::DASH_SOLID, TransferMode::TM_COPY);
}

// A graph keeps its own picture of the plot: the row is drawn directly around it.
void DrawGraphRow(MathObj row) {
    seam<GraphRowKind>().draw(row);
    DrawRowRule(row, false);
}

// Drawn directly: the value lines are drawn only where the update area needs them, and the
// cell editor changes without the row being laid out again.
void DrawTableRow(MathObj row) {
    seam<TableRowKind>().draw(row);
}

void DrawRootTheory(MathObj row) {
    DrawTheoryRows(row);
}

void DrawSubTheory(MathObj row) {
    DrawTheoryRows(row);
    DrawTheoryFrame(RowBox());
    DrawRowRule(row, false);
}

void DrawCommentRow(MathObj row) {
    const oZone box = RowBox();
    DrawCommentContent(row, box);
    DrawRowRule(row, true);
    if (CommentFields(row).kind == ORDINARY_COMMENT) {
        const int32_t pen = Pen();
        DrawRowIcon(COMMENT_ICON, SetCellRect(oZone{box.left + pen, box.top + pen, 0, 0, 0, 0}));
    }
}

void DrawWordedRow(MathObj row) {
    const WordedRowSpec* spec = WordedRowSpecOf(ObjType(row));
    if (spec == nullptr) {
        UnSize(row);
        return;
    }
    PixHashDraw(row, RowBox(), [row, spec] {
        std::vector<WordyArg> args = WordedArgs(row);
        std::vector<WordyLine> lines(static_cast<size_t>(spec->lines));
        DrawWordyArgs(Pen(), xGetResString(spec->text), RowWrapWidth(row), lines, args);
        DrawRowRule(row, false);
    });
}

} // namespace qv
