/*
 * Turns a notebook laid out with the printer's metrics into a list of page records, and answers
 * which record a printed page belongs to. The paper metrics have to be set first, because the
 * print port and every page limit derive from them. In the normal mode Breaker walks the rows
 * recursively, filling one open page and closing it when the next piece does not fit; the wide
 * mode groups rows into bands and slices those. Both modes replace the same shared state in
 * _pageBreaks, so a lookup answers for whichever ran last. Printing borrows the notebook's own
 * layout, which is why the screen's has to be restored afterwards.
 */
#include "display/page_breaks.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>

#include "base/error_codes.h"
#include "base/error_stack.h"
#include "display/comment_rows.h"
#include "display/disp_metrics.h"
#include "display/invalidate.h"
#include "display/layout.h"
#include "display/layout_notebook.h"
#include "display/notebook_fonts.h"
#include "display/notebook_view.h"
#include "display/row_kinds.h"
#include "editor/paragraph.h"
#include "framework/measure_port.h"
#include "framework/postscript_port.h"
#include "framework/scoped_value.h"
#include "math/store.h"
#include "math/theory.h"
#include "math/type_chars.h"
#include "notebook/comment_rows.h"
#include "notebook/graph_objects.h"
#include "notebook/notebook.h"
#include "notebook/outline.h"
#include "x11/graphics.h"
#include "x11/printing.h"

namespace qv {

PrintMetrics _printMetrics;
PageBreakState _pageBreaks;

namespace {

constexpr int32_t BASE_DIVISOR = 9;
constexpr int32_t FALLBACK_BASE = 16;
// The last sheet with five letters: 5 * 26 - 1.
constexpr int32_t LAST_LETTERED_SHEET = 129;
constexpr int32_t LETTERS = 26;
constexpr size_t LEGEND_MAX = 255;
constexpr size_t DATE_TEXT_SIZE = 64;

// A row's box from the root's top, in the notebook's coordinates.
struct RowSpan {
    int32_t top = 0;
    int32_t bottom = 0;
};

// The state of one break computation.
class Breaker {
public:
    Breaker(MathObj root, int32_t pageHeight)
        : root(root)
        , pageHeight(pageHeight) {
        // The metrics are copied into members here because each later GetObjBox call fills the
        // same table with another object's box.
        GetObjBox(root);
        rootTop = M[M_ABS_TOP];
        quarterScale = M[M_QUARTER_SCALE];
        unit = M[M_UNIT];
        doubleUnit = M[M_DOUBLE_UNIT];
        cell = M[M_CELL];
    }

    void run() {
        (void)breakObject(root);
        // Closes the page still being filled. The last condition gives even a notebook in which
        // nothing was placed one page.
        if (fill > 0 || current.breakObject != nullptr || pages.empty()) {
            addPageBreak();
        }
    }

    std::vector<PageBreak> pages;

private:
    // Adding the spacers puts a row where the pages see it: with 24 units of spacers, a row laid
    // out at 900 stands at 924. A span taken before spacers grows is out of date afterwards.
    [[nodiscard]] RowSpan span(MathObj obj) const {
        GetObjBox(obj);
        return RowSpan{M[M_ABS_TOP] - rootTop + spacers, M[M_ABS_BOTTOM] - rootTop + spacers};
    }
    // Nothing is placed on the open page yet. Ending such a page would only produce an empty one,
    // so callers test this before they move a piece on.
    [[nodiscard]] bool freshPage() const { return fill == 0 && current.breakObject == nullptr; }

    void addPageBreak() {
        // A page never shows more than its height: what lies below goes to the next page.
        fill = std::min(fill, pageHeight);
        PageBreak record = current;
        record.page = static_cast<int32_t>(pages.size());
        record.top = pageTop;
        record.height = std::min(fill, pageHeight);
        record.shift = pageShift;
        pages.push_back(record);
        // The next page starts where this one's content ended, not a full page height further, so
        // the space left over at the bottom is not skipped in the notebook. The fields of current
        // have to be set before the call, since it clears them.
        pageTop += fill;
        // Taken over only after the record is stored: a spacer added for this break lies above the
        // next page, not above the one just closed.
        pageShift = spacers;
        fill = 0;
        current = PageBreak{};
    }
    void endPageAtFill() {
        current.usedHeight = fill;
        addPageBreak();
    }

    // Places the row when its bottom fits on the page.
    bool breakRow(MathObj row) {
        const int32_t c = span(row).bottom - pageTop;
        const bool pageBreakRow = ObjType(row) == OBJ_PAGE_BREAK;
        // The comparison is strict: with pageTop 1000 and pageHeight 500, a row ending at 1499
        // fits and one ending at 1500 does not.
        if (c < pageHeight) {
            fill = std::max(fill, c);
            current.breakObject = row;
            if (pageBreakRow) {
                current.usedHeight = fill;
                addPageBreak();
            }
            return true;
        }
        // A page-break row that does not fit has still done its work by ending the page, so it
        // counts as placed and does not open the next page.
        if (pageBreakRow) {
            addPageBreak();
            return true;
        }
        return false;
    }

    // A piece that cannot be split and is taller than a page of its own is cut where the
    // pages end, so that nothing of it is lost.
    void sliceFrom(MathObj obj, int32_t top, int32_t bottom) {
        // Each pass moves pageTop down by pageHeight. With a page height of 500, pageTop 0 and a
        // piece from 100 to 1200, the cuts lie 400 and 900 below the piece's top, and the last 200
        // units stay on the open page.
        while (bottom - pageTop >= pageHeight) {
            fill = pageHeight;
            current.breakObject = obj;
            current.breakOffset = pageTop + pageHeight - top;
            addPageBreak();
        }
        fill = std::max(fill, bottom - pageTop);
        current.breakObject = obj;
    }

    // Places a row that did not fit on the page that is now fresh: it is placed, split or
    // cut there, never sent on to a further empty page.
    void placeOnNewPage(MathObj row) {
        if (breakRow(row) || breakObject(row)) {
            return;
        }
        const RowSpan s = span(row);
        sliceFrom(row, s.top, s.bottom);
    }

    // Splits a comment between its lines. False means that nothing was changed, because the row is
    // no comment or has no laid-out lines, and the caller has to place it another way.
    bool breakLines(MathObj row) {
        if (ObjType(row) != OBJ_COMMENT) {
            return false;
        }
        const std::vector<int32_t> tops = CommentLineTops(row);
        if (tops.empty()) {
            return false;
        }
        const RowSpan s = span(row);
        for (size_t i = 0; i < tops.size(); ++i) {
            const int32_t lineTop = s.top + tops[i];
            // A line reaches down to the top of the next one, and the last line to the row's
            // bottom, so the gaps between lines are counted too.
            const int32_t lineBottom = i + 1 < tops.size() ? s.top + tops[i + 1] : s.bottom;
            if (lineBottom - pageTop < pageHeight) {
                fill = std::max(fill, lineBottom - pageTop);
                current.breakObject = row;
                continue;
            }
            // The page can end above this line only if the line starts below the page's top. With
            // a page height of 500 and a line from 480 to 520, the page is closed at 480 and the
            // line then takes the first 40 units of the next.
            if (lineTop - pageTop > 0 && !(freshPage() && lineTop <= pageTop)) {
                // The page ends above this line, and the next page starts with it.
                fill = lineTop - pageTop;
                current.breakObject = row;
                current.breakLine = static_cast<int32_t>(i);
                addPageBreak();
            }
            if (lineBottom - pageTop >= pageHeight) {
                // A line taller than a page: cut where the page ends.
                sliceFrom(row, lineTop, lineBottom);
            } else {
                fill = lineBottom - pageTop;
                current.breakObject = row;
            }
        }
        fill = std::max(fill, s.bottom - pageTop);
        return true;
    }

    // Leaves a quarter-scale gap below the last row of a theory or graph. If the gap does not fit,
    // the page ends instead and the gap is dropped.
    void finishPage() {
        if (fill + quarterScale < pageHeight) {
            fill += quarterScale;
        } else {
            endPageAtFill();
        }
    }

    // Each row is tried whole first, then split, and only then moved to a new page. Sub-theories
    // come back here through breakObject, all filling the same open page.
    void breakTheory(MathObj theory) {
        const int32_t first = FirstProp(theory);
        for (int32_t i = first; i < SubObjCount(theory); i = RowVisibleEnd(theory, i)) {
            MathObj r = GetSubObj(theory, i);
            if (r == nullptr) {
                continue;
            }
            if (breakRow(r)) {
                continue;
            }
            // A sub-theory that opens its theory and does not fit whole needs some room above its
            // first row. It is split on this page if that room is left, otherwise the page ends
            // above it.
            if (ObjType(r) == OBJ_SUB_THEORY && i == first) {
                const int32_t extra = quarterScale + cell;
                if (fill + extra < pageHeight) {
                    fill += extra;
                    if (!breakObject(r)) {
                        addPageBreak();
                        placeOnNewPage(r);
                    }
                    continue;
                }
                // The page ends right above the sub-theory: a spacer row's worth.
                const int32_t spacer = cell + 2 * unit;
                // The old spacers are taken off before the new one is added, so that fill counts
                // them once. With row top 900, pageTop 600, unit 2, cell 20 and no earlier
                // spacers, the spacer is 24, fill 322 and usedHeight 298; the next page starts at
                // 922 and the sub-theory at 924.
                const int32_t rowTop = span(r).top - spacers;
                spacers += spacer;
                fill = std::max(0, rowTop - unit - pageTop + spacers);
                current.usedHeight = std::max(0, fill - spacer);
                current.spacerHeight = spacer;
                current.breakObject = r;
                addPageBreak();
                placeOnNewPage(r);
                continue;
            }
            if (!breakObject(r)) {
                // On a page that is still empty a further break would gain nothing, so the piece
                // is cut right here.
                if (freshPage()) {
                    const RowSpan s = span(r);
                    sliceFrom(r, s.top, s.bottom);
                    continue;
                }
                addPageBreak();
                placeOnNewPage(r);
            }
        }
        finishPage();
    }

    void sliceGraph(MathObj graph, int32_t frameHeight) {
        const int32_t graphTop = span(graph).top;
        // room is the part of the graph shown so far, and thus the offset of the next cut. With a
        // page height of 500, a graph starting 200 below the page's top and a height of 1200, the
        // cuts lie at 300 and 800, and the last 400 units stay on an open page that later rows can
        // fill.
        int32_t room = pageHeight - std::max(0, graphTop - pageTop);
        int32_t rest = frameHeight - room;
        fill = pageHeight;
        current.breakObject = graph;
        current.breakOffset = room;
        addPageBreak();
        while (rest > 0) {
            if (rest <= pageHeight) {
                fill = rest;
                current.breakObject = graph;
                return;
            }
            fill = pageHeight;
            current.breakObject = graph;
            current.breakOffset = room + pageHeight;
            room += pageHeight;
            addPageBreak();
            rest -= pageHeight;
        }
    }

    void breakGraphElements(MathObj graph) {
        for (int32_t i = FirstProp(graph); i < SubObjCount(graph); i = RowVisibleEnd(graph, i)) {
            MathObj element = GetSubObj(graph, i);
            if (element == nullptr) {
                continue;
            }
            if (!breakRow(element) && !breakLines(element)) {
                if (freshPage()) {
                    const RowSpan s = span(element);
                    sliceFrom(element, s.top, s.bottom);
                } else {
                    addPageBreak();
                    placeOnNewPage(element);
                }
            }
            // placeFrame leaves the frame's offset in current. Once an element has been placed the
            // break belongs to that element, and the graph's offset must not go with it.
            current.breakOffset = 0;
            current.usedHeight = 0;
        }
        finishPage();
    }

    bool breakGraph(MathObj graph) {
        if (breakRow(graph)) {
            return true;
        }
        const RowSpan s = span(graph);
        const GraphFields* fields = GraphFieldsOf(graph);
        const bool framed = fields != nullptr && (fields->flags & GRAPH_DETAILS_SHOWN) != 0;
        // Without its details shown a graph is one piece: taller than a page it is sliced from
        // where it stands, otherwise it moves to a page of its own.
        if (!framed) {
            if (s.bottom - s.top > pageHeight) {
                sliceGraph(graph, s.bottom - s.top);
            } else if (freshPage()) {
                // This case ends the recursion: placeOnNewPage calls back into breakGraph when the
                // graph does not fit on the fresh page either, for instance when it is exactly one
                // page high.
                sliceFrom(graph, s.top, s.bottom);
            } else {
                endPageAtFill();
                placeOnNewPage(graph);
            }
            return true;
        }
        const int32_t frameHeight = seam<GraphRowKind>().frameHeight(graph);
        if (frameHeight >= pageHeight) {
            sliceGraph(graph, frameHeight);
        } else {
            if (s.top - pageTop + doubleUnit + frameHeight >= pageHeight && !freshPage()) {
                endPageAtFill();
                // The graph has started a page of its own: it stays there.
                if (breakRow(graph)) {
                    return true;
                }
            }
            // The span s still holds after a page break above, because endPageAtFill moves pageTop
            // but not spacers.
            placeFrame(graph, s, frameHeight, *fields);
        }
        breakGraphElements(graph);
        return true;
    }

    // The frame, the animation controls and the title area stay on this page.
    void placeFrame(MathObj graph, const RowSpan& s, int32_t frameHeight,
                    const GraphFields& fields) {
        current.breakObject = graph;
        // offset counts from the graph's top while fill counts from the page's top; the first term
        // covers a graph that began above this page.
        int32_t offset = std::max(0, pageTop - s.top);
        offset += doubleUnit + frameHeight;
        fill = std::max(fill, s.top - pageTop + doubleUnit + frameHeight);
        if ((fields.flags & GRAPH_ANIMATABLE) != 0) {
            const int32_t a = seam<GraphRowKind>().animationHeight(graph);
            if (fill + a < pageHeight) {
                offset += a;
            } else {
                endPageAtFill();
            }
            fill += a;
        }
        int32_t t = 0;
        if (FirstProp(graph) < SubObjCount(graph) && GetSubObj(graph, FirstProp(graph))) {
            // The title area is what lies between the frame and the first element: with the graph
            // at 100, a double unit of 4, a frame of 300 and the element at 430 it is 26 high.
            // Without a first element it stays 0 and no room is taken.
            t = span(GetSubObj(graph, FirstProp(graph))).top - s.top - frameHeight - doubleUnit;
        }
        if (t > 0) {
            if (fill + t < pageHeight) {
                offset += t;
            } else {
                endPageAtFill();
            }
            fill += t;
        }
        fill = std::min(fill, pageHeight);
        current.breakOffset = offset;
    }

    // Answers whether the object was placed, whole or in pieces. After false the caller has to
    // open a new page or slice it.
    bool breakObject(MathObj obj) {
        switch (ObjType(obj)) {
        case OBJ_PAGE_BREAK:
            (void)breakRow(obj);
            return true;
        case OBJ_NOTEBOOK_ROOT:
        case OBJ_SUB_THEORY:
            breakTheory(obj);
            return true;
        case OBJ_GRAPH_2D:
        case OBJ_GRAPH_3D:
            return breakGraph(obj);
        case OBJ_VALUE_TABLE:
            // A value table has no inner places to break at. The callers have already tried it
            // whole, so they move it on or slice it.
            return false;
        case OBJ_COMMENT:
            return breakRow(obj) || breakLines(obj);
        default:
            return breakRow(obj);
        }
    }

    MathObj root;
    int32_t pageHeight;
    int32_t rootTop = 0;
    int32_t quarterScale = 0;
    int32_t unit = 0;
    int32_t doubleUnit = 0;
    int32_t cell = 0;
    int32_t pageTop = 0;
    int32_t fill = 0;
    int32_t spacers = 0;
    int32_t pageShift = 0;
    PageBreak current;
};

// Lays the notebook out for printing: its fonts, the row display mode of its settings, the
// display metrics of the port.
void LayoutForPrint(Notebook& notebook, oMeasurePort& port) {
    const DisplayMode mode = DisplayModeFor(notebook.settings.showIcons);
    _modeFramed = mode.framed;
    _modeIcons = mode.icons;
    // Comment paragraphs break their lines anew with the printer's metrics.
    RefreshCommentsIn(notebook.root);
    InvalNotebook(&notebook);
    LayoutNotebook(port, notebook);
}

} // namespace

void PreparePrintFonts(MathObj root) {
    // The list is emptied first so that it holds the fonts of this notebook alone.
    oPSFreeFontList();
    for (const LevelFonts* fonts : {&_textFonts, &_varFonts, &_patternFonts, &_symbolFonts}) {
        for (const int32_t font : *fonts) {
            oPSDownloadFonts(font);
        }
    }
    ForEachObj(root, [](MathObj obj) {
        if (ObjType(obj) == OBJ_COMMENT) {
            CollectCommentFonts(obj);
        }
    });
}

namespace {

void AddLines(const eExpr& item, int32_t top, std::vector<int32_t>& out) {
    // Box tops are relative to the enclosing item and add up on the way down: an item at 10 within
    // its parent at 5, with a line at 12, gives 27.
    const int32_t here = top + item.boxTop;
    if (item.isDxString()) {
        const auto& paragraph = static_cast<const eDxString&>(item);
        if (paragraph.lineTable != nullptr) {
            const std::vector<eDxStringInfo::Line>& lines = paragraph.lineTable->lines;
            // The last entry of the line table is left out, so a table with a single entry adds no
            // line.
            for (size_t i = 0; i + 1 < lines.size(); ++i) {
                out.push_back(here + lines[i].top);
            }
        }
        return;
    }
    for (int32_t i = 0; i < item.slotCount(); ++i) {
        if (const eExpr* child = item.getSlot(i)) {
            AddLines(*child, here, out);
        }
    }
}

} // namespace

void InitPrintMetrics() {
    oSize size;
    oZone margins;
    int32_t dpi = 0;
    xGetPageGeometry(0, &size, &dpi, &margins, nullptr, nullptr, nullptr);
    PrintMetrics& m = _printMetrics;
    // 600 dots per inch give 1204 / 9 = 133, close to the exact 133.3 units in 16 points. A
    // resolution of 2 or less comes out as 0, and the fallback keeps the division below from
    // failing.
    m.base = (2 * dpi + 4) / BASE_DIVISOR;
    if (m.base == 0) {
        m.base = FALLBACK_BASE;
    }
    m.pageWidth = size.width;
    m.paperHeight = size.height;
    m.pageHeight = size.height - m.base;
    const int32_t screen = _screenResolution > 0 ? _screenResolution : RESOLUTION_POINTS;
    m.screenPageWidth = m.pageWidth * screen / m.base;
    m.margins = margins;
}

std::vector<int32_t> CommentLineTops(MathObj row) {
    std::vector<int32_t> tops;
    if (row == nullptr || ObjType(row) != OBJ_COMMENT) {
        return tops;
    }
    const eExpr* root = CommentFields(row).root.get();
    if (root == nullptr) {
        return tops;
    }
    AddLines(*root, 0, tops);
    // The items are visited in slot order, which need not run downwards, while breakLines takes
    // each next entry as the bottom of the line before it.
    std::sort(tops.begin(), tops.end());
    return tops;
}

void ComputePageBreaksFor(Notebook& notebook, oMeasurePort& port) {
    // The old results go before the root is tested, so a notebook without a root ends up with no
    // pages rather than with those of an earlier run.
    _pageBreaks.pages.clear();
    _pageBreaks.wide = false;
    _pageBreaks.sheetsAcross = 1;
    _pageBreaks.pageCount = 0;
    if (notebook.root == nullptr) {
        return;
    }
    LayoutForPrint(notebook, port);
    // A page height of at least 1 is needed for the slicing loops to advance.
    Breaker breaker(notebook.root, std::max(1, _printMetrics.pageHeight));
    breaker.run();
    _pageBreaks.pages = std::move(breaker.pages);
    _pageBreaks.pageCount = static_cast<int32_t>(_pageBreaks.pages.size());
    _pageBreaks.computed = true;
    _pageBreaks.stale = false;
}

void ComputePageBreaks() {
    if (CurrentNotebook() == nullptr) {
        return;
    }
    // The metrics come first because the port is created at their base resolution.
    InitPrintMetrics();
    Notebook& notebook = *CurrentNotebook();
    const std::unique_ptr<oMeasurePort> port = oNewMeasurePort(_printMetrics.base, true);
    const ScopedValue<bool> printing(_printing, true);
    try {
        ComputePageBreaksFor(notebook, *port);
        // The comment fonts have to be collected now, before the comments are refreshed for the
        // screen.
        PreparePrintFonts(notebook.root);
    } catch (...) {
        // A failure may come after the notebook was already laid out for the printer, so the
        // screen layout is asked for here as well before the error goes on.
        RefreshCommentsIn(notebook.root);
        InvalNotebook(&notebook);
        notebook.invalAll();
        throw;
    }
    // Back to the screen's layout.
    RefreshCommentsIn(notebook.root);
    InvalNotebook(&notebook);
    notebook.invalAll();
}

void ComputeWideBreaksFor(Notebook& notebook, oMeasurePort& port) {
    _pageBreaks.pages.clear();
    _pageBreaks.wide = true;
    _pageBreaks.pageCount = 0;
    _pageBreaks.sheetsAcross = 1;
    MathObj root = notebook.root;
    if (root == nullptr) {
        return;
    }
    LayoutForPrint(notebook, port);
    const int32_t pageHeight = std::max(1, _printMetrics.pageHeight);
    const int32_t pageWidth = std::max(1, _printMetrics.pageWidth);
    GetObjBox(root);
    const int32_t rootTop = M[M_ABS_TOP];
    const int32_t rootLeft = M[M_ABS_LEFT];
    const int32_t rootBottom = M[M_ABS_BOTTOM];
    const int32_t rootWidth = M[M_ABS_RIGHT] - rootLeft;
    // Rounded up: a width of 1300 on pages 600 wide takes 3 sheets.
    _pageBreaks.sheetsAcross = std::max(1, (rootWidth + pageWidth - 1) / pageWidth);
    const int32_t count = SubObjCount(root);
    int32_t page = 0;
    int32_t i = FirstProp(root);
    // Each pass gathers one band of rows, starting at first, and then cuts it into slices of a
    // page height. The next band starts at the row that was left out.
    while (i < count) {
        const int32_t first = i;
        GetObjBox(GetSubObj(root, first));
        const int32_t bandTop = M[M_ABS_TOP] - rootTop;
        int32_t bandBottom = bandTop;
        int32_t bandRight = 0;
        int32_t end = first;
        while (end < count) {
            MathObj row = GetSubObj(root, end);
            const int32_t next = RowVisibleEnd(root, end);
            int32_t nextTop = rootBottom - rootTop;
            if (next < count) {
                GetObjBox(GetSubObj(root, next));
                nextTop = M[M_ABS_TOP] - rootTop;
            }
            // A row joins the band only if the row after it would start within a page height of
            // the band's top. The first row is taken whatever its height, since otherwise the loop
            // would stand still.
            if (end > first && nextTop - bandTop >= pageHeight) {
                break;
            }
            // Every object up to the next visible row is measured, as a later one may reach lower
            // or further right than the first.
            for (int32_t k = end; k < next; ++k) {
                MathObj part = GetSubObj(root, k);
                if (ObjType(part) == OBJ_PAGE_BREAK && Blk(part).indent == ROW_CONTINUES) {
                    ExposeAndSelect(part);
                    xThrowError(PageBreakInlineError);
                }
                GetObjBox(part);
                bandBottom = std::max(bandBottom, M[M_ABS_BOTTOM] - rootTop);
                bandRight = std::max(bandRight, M[M_ABS_RIGHT] - rootLeft);
            }
            end = next;
            // The page-break row belongs to the band it closes, so the next band starts below it.
            if (ObjType(row) == OBJ_PAGE_BREAK) {
                break;
            }
        }
        const int32_t sheets = std::max(1, (bandRight + pageWidth - 1) / pageWidth);
        // The second condition gives a band of no height one record. With a page height of 500, a
        // band from 0 to 1200 yields slices of 500, 500 and 200; on 3 sheets across, starting at
        // page 0, they get page numbers 0, 3 and 6, and the next band starts at 9.
        for (int32_t top = bandTop; top < bandBottom || top == bandTop; top += pageHeight) {
            PageBreak record;
            record.firstRow = first;
            record.page = page;
            record.top = top;
            record.height = std::min(pageHeight, bandBottom - top);
            record.sheets = sheets;
            _pageBreaks.pages.push_back(record);
            page += sheets;
        }
        i = end;
    }
    // Counts printed sheets, so it can be larger than the number of records, unlike in the normal
    // mode.
    _pageBreaks.pageCount = page;
}

// The pointer returned leads into _pageBreaks.pages and holds only until breaks are computed
// again.
const PageBreak* FindPrintedPage(int32_t page, int32_t* sheet) {
    const std::vector<PageBreak>& pages = _pageBreaks.pages;
    if (sheet != nullptr) {
        *sheet = 0;
    }
    if (page < 0 || page >= _pageBreaks.pageCount || pages.empty()) {
        return nullptr;
    }
    // The last record whose first page is not after `page`.
    const auto it = std::upper_bound(pages.begin(), pages.end(), page,
                                     [](int32_t n, const PageBreak& b) { return n < b.page; });
    if (it == pages.begin()) {
        return nullptr;
    }
    // With wide records at pages 0, 3 and 6, page 4 finds the one at 3 and sheet 1.
    const PageBreak& record = *(it - 1);
    if (sheet != nullptr && _pageBreaks.wide) {
        *sheet = page - record.page;
    }
    return &record;
}

std::string SheetLetters(int32_t n) {
    // The -1 of the normal mode gives no letters, so the sheet escape vanishes from the legend
    // there.
    if (n < 0) {
        return {};
    }
    if (n > LAST_LETTERED_SHEET) {
        return "-" + std::to_string(n + 1);
    }
    // The letter is repeated once more for every full alphabet: 0 gives a, 25 gives z, 26 gives aa
    // and 27 gives bb.
    return std::string(static_cast<size_t>(n / LETTERS + 1), static_cast<char>('a' + n % LETTERS));
}

std::string ExpandPageLegend(std::string_view legend, int32_t page, int32_t sheet,
                             std::string_view title, const std::tm& now) {
    std::string out;
    // Only the first 255 characters of the legend are expanded; the rest is dropped.
    const std::string_view text = legend.substr(0, std::min(legend.size(), LEGEND_MAX));
    for (size_t i = 0; i < text.size(); ++i) {
        // The legend new notebooks get, "Page %d", names the page number the printf way.
        if (text.compare(i, 2, "%d") == 0) {
            out += std::to_string(page + 1);
            ++i;
            continue;
        }
        // A question mark at the very end has no escape letter after it and stands for itself.
        if (text[i] != '?' || i + 1 >= text.size()) {
            out += text[i];
            continue;
        }
        const char escape = text[i + 1];
        std::array<char, DATE_TEXT_SIZE> buffer{};
        switch (escape) {
        case '?':
            out += '?';
            break;
        case 'a':
            out += SheetLetters(sheet);
            break;
        case 'd':
            (void)std::strftime(buffer.data(), buffer.size(), "%x", &now);
            out += buffer.data();
            break;
        case 't':
            (void)std::strftime(buffer.data(), buffer.size(), "%X", &now);
            out += buffer.data();
            break;
        case 'n':
            out += title;
            break;
        case 'p':
            out += std::to_string(page + 1);
            break;
        default:
            // An unknown escape is copied as it was typed, question mark included.
            out += text[i];
            out += escape;
            break;
        }
        // Steps over the escape letter, so that it is not copied as ordinary text.
        ++i;
    }
    return out;
}

} // namespace qv
