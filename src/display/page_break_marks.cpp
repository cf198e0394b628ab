// The page-break marks a file view draws over its notebook.

#include <algorithm>
#include <string>
#include <vector>

#include "display/disp_metrics.h"
#include "display/draw.h"
#include "display/layout.h"
#include "display/layout_notebook.h"
#include "display/notebook_fonts.h"
#include "display/notebook_view.h"
#include "display/page_breaks.h"
#include "framework/graph_port.h"
#include "math/store.h"
#include "math/type_chars.h"
#include "notebook/notebook.h"
#include "x11/key_codes.h"

namespace qv {
namespace {

// Screen page widths outside this range count as unusable, among them the 0 that PrintMetrics
// starts with; drawPageBreaks then works the metrics out again and, if that does not help, takes
// the fallback width.
constexpr int32_t SCREEN_WIDTH_MIN = 100;
constexpr int32_t SCREEN_WIDTH_MAX = 25000;
constexpr int32_t SCREEN_WIDTH_FALLBACK = 600;
constexpr int32_t LABEL_OFFSET_RESOLUTIONS = 6;

void StrokeLine(oGraphPort& port, int32_t width, const oColor& colour, LineStyle style, oPoint from,
                oPoint to) {
    port.startDeluxeLine(width, &colour, style, TransferMode::TM_COPY);
    port.moveTo(from.x, from.y);
    port.lineTo(to.x, to.y);
    port.endLine();
}

// Where the page of `record` ends on the screen, before the unit's lift.
int32_t BreakPosition(const PageBreak& record, int32_t screenBase, int32_t printBase) {
    MathObj obj = record.breakObject;
    GetObjBox(obj);
    const auto& m = _dispMetrics;
    const int32_t top = m[M_ABS_TOP];
    const int32_t bottom = m[M_ABS_BOTTOM];
    // breakLine is the line that opens the next page, so the mark goes at that line's top. The
    // index was found with the printer's line breaks; on screen the comment may have fewer lines,
    // and then the mark falls back to the row's bottom.
    if (ObjType(obj) == OBJ_COMMENT && record.breakLine > 0) {
        const std::vector<int32_t> tops = CommentLineTops(obj);
        const auto line = static_cast<size_t>(record.breakLine);
        return line < tops.size() ? top + tops[line] : bottom;
    }
    // breakOffset is in print units and has to be scaled to the screen: with screenBase 72 and
    // printBase 133 an offset of 266 becomes 144.
    if ((ObjType(obj) == OBJ_GRAPH_2D || ObjType(obj) == OBJ_GRAPH_3D) && record.breakOffset > 0) {
        return top + record.breakOffset * screenBase / std::max(1, printBase);
    }
    return bottom;
}

} // namespace

void NotebookView::drawPageBreaks(Notebook& notebook, bool on) {
    const uint8_t state = on ? 1 : 0;
    if (state == pageBreakState) {
        return;
    }
    pageBreakState = state;
    if (!on) {
        invalidate(nullptr);
        return;
    }
    PrintMetrics& pm = _printMetrics;
    const auto outside = [&pm] {
        return pm.screenPageWidth < SCREEN_WIDTH_MIN || pm.screenPageWidth > SCREEN_WIDTH_MAX;
    };
    // The tick loop below steps by screenPageWidth, so a width of 0 could keep it from ending.
    if (outside()) {
        InitPrintMetrics();
        if (outside()) {
            pm.screenPageWidth = SCREEN_WIDTH_FALLBACK;
            pm.pageWidth = SCREEN_WIDTH_FALLBACK;
        }
    }
    if (notebook.root == nullptr) {
        return;
    }
    // Without both keys, or before breaks were computed, only the margin ticks are drawn. Stale
    // breaks are recomputed just for the current notebook, the one ComputePageBreaks works on.
    const bool lines = _pageBreaks.computed && _controlKeyDown != 0 && _optionKeyDown != 0;
    if (lines && _pageBreaks.stale && &notebook == CurrentNotebook()) {
        ComputePageBreaks();
    }
    // ComputePageBreaks leaves the boxes invalidated, so this layout has to come after it and
    // before the first GetObjBox.
    LayoutNotebook(*this, notebook);
    oGraphPort* const previous = _curPort;
    SetCurPort(this);
    const auto& m = _dispMetrics;
    const int32_t r = resolution;
    const oZone visible = bounds;
    GetObjBox(notebook.root);
    const int32_t rootLeft = m[M_ABS_LEFT];
    const int32_t tick = m[M_QUARTER_SCALE];
    const int32_t pen = std::max(1, m[M_MARK_PEN]);
    const oColor black{0, 0, 0, 255};
    const oColor red{255, 0, 0, 255};
    for (int32_t x = rootLeft + pm.screenPageWidth; x < visible.right; x += pm.screenPageWidth) {
        StrokeLine(*this, pen, black, LineStyle::DASH_SOLID, {x, visible.top},
                   {x, visible.top + tick});
        StrokeLine(*this, pen, black, LineStyle::DASH_SOLID, {x, visible.bottom},
                   {x, visible.bottom - tick});
    }
    if (lines) {
        const std::vector<PageBreak> pages = _pageBreaks.pages;
        const int32_t unit = m[M_UNIT];
        const int32_t printBase = std::max(1, pm.base);
        // Starting one page height above the view makes the full-page mark of the first page fall
        // on y itself.
        int32_t previousY = visible.top - pm.pageHeight * r / printBase;
        for (size_t k = 0; k < pages.size(); ++k) {
            if (k + 1 < pages.size() && pages[k].breakObject != nullptr) {
                const int32_t y = BreakPosition(pages[k], r, printBase) - unit;
                if (y >= visible.top && y < visible.bottom) {
                    StrokeLine(*this, unit, black, LineStyle::DASH_SOLID, {visible.left, y},
                               {visible.right, y});
                    const int32_t labelX = visible.right - LABEL_OFFSET_RESOLUTIONS * r;
                    const int32_t font = _textFonts[1];
                    drawString("Page " + std::to_string(k + 1), font, labelX, y - r / 4);
                    drawString("Page " + std::to_string(k + 2), font, labelX, y + 2 * r / 3);
                    // The red dotted line shows where a full page would have ended, so its gap to
                    // the black line is the height left unused. With previousY 100, a page height
                    // of 1330, r 72 and printBase 133 it lies at 820; max keeps it from rising
                    // above y.
                    const int32_t full = std::max(y, previousY + pm.pageHeight * r / printBase);
                    StrokeLine(*this, unit, red, LineStyle::DASH_DOTTED, {visible.left, full},
                               {visible.right, full});
                }
                // Updated for breaks outside the visible zone too, as the next page's full height
                // is measured from here.
                previousY = y;
            }
            const int32_t edge = rootLeft + pm.screenPageWidth;
            StrokeLine(*this, unit, black, LineStyle::DASH_DASHED, {edge, visible.top},
                       {edge, visible.bottom});
        }
    }
    SetCurPort(previous);
}

} // namespace qv
