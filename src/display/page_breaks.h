#pragma once

// Cutting a notebook into printed pages: the print metrics of the chosen paper, the page
// records of the normal mode (rows, comments split between lines, framed graphs sliced) and
// of the wide mode (bands printed on several sheets across), and the page legend.
//
// Breaks are computed on the laid-out boxes alone. Where a page must end above a sub-theory
// that opens its theory, the spacer row the break needs is virtual: its height shifts the
// following pages, and the tree, the changed mark and the undo record are never touched.

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "framework/zone.h"
#include "math/forward.h"

namespace qv {

class Notebook;
class oMeasurePort;

// Program-wide print metrics, from the chosen paper and margins.
struct PrintMetrics {
    // Device units per 16 points of the printed page: (2u + 4) / 9 of the dots per inch u.
    int32_t base = 16;
    // The printable width W and its width on screen Ws.
    int32_t pageWidth = 0;
    int32_t screenPageWidth = 0;
    // The content height P of a page: the printable height less one legend strip.
    int32_t pageHeight = 0;
    // The printable height, legend strips included.
    int32_t paperHeight = 0;
    oZone margins{};
};
extern PrintMetrics _printMetrics;

// Sets the metrics from the current paper format and margins.
void InitPrintMetrics();

// One printed page (normal mode) or one slice of a band (wide mode).
struct PageBreak {
    int32_t firstRow = 0;
    // Page number from 0; in the wide mode that of the slice's first sheet.
    int32_t page = 0;
    // The page's top in the notebook's coordinates from the root's top, spacers included.
    int32_t top = 0;
    // The height the page shows from its top.
    int32_t height = 0;
    // The height of the virtual spacers above this page: the page shows the notebook from
    // top - shift.
    int32_t shift = 0;
    // The spacer that ended this page, 0 for none.
    int32_t spacerHeight = 0;
    // When the page was ended before a piece that did not fit: the height used; 0 otherwise.
    int32_t usedHeight = 0;
    MathObj breakObject = nullptr;
    // The line of a comment break object at which the next page starts.
    int32_t breakLine = 0;
    // The offset of the break from the top of a graph break object.
    int32_t breakOffset = 0;
    // Wide mode: the sheets across this slice prints on.
    int32_t sheets = 1;
};

struct PageBreakState {
    std::vector<PageBreak> pages;
    bool wide = false;
    // Sheets across the whole notebook (wide mode).
    int32_t sheetsAcross = 1;
    int32_t pageCount = 0;
    // The marks of the file views: breaks computed, and out of date since.
    bool computed = false;
    bool stale = true;
};
extern PageBreakState _pageBreaks;

// The normal mode's breaks of the notebook laid out for `port` (a port at the print
// resolution). Leaves the notebook laid out for that port.
void ComputePageBreaksFor(Notebook& notebook, oMeasurePort& port);
// The same for the current notebook at the print resolution; nothing without one. The
// notebook is laid out for the screen again afterwards.
void ComputePageBreaks();
// Lists the PostScript fonts of the notebook for the printed documents: its math fonts at
// the three sizes and every font of its comments, as laid out for printing.
void PreparePrintFonts(MathObj root);
// The wide mode's bands and sheets. A page-break row that continues a line throws 66336
// after it has been shown and selected.
void ComputeWideBreaksFor(Notebook& notebook, oMeasurePort& port);

// The record of printed page `page` (from 0), and the sheet across it is (0 in the normal
// mode); null when there is no such page.
const PageBreak* FindPrintedPage(int32_t page, int32_t* sheet);

// The letters of sheet n across: a..z, aa..zz, ... up to n = 129, then "-<n + 1>".
[[nodiscard]] std::string SheetLetters(int32_t n);
// The page legend with its escapes: ?? ?a ?d ?t ?n ?p. `sheet` is -1 in the normal mode.
[[nodiscard]] std::string ExpandPageLegend(std::string_view legend, int32_t page, int32_t sheet,
                                           std::string_view title, const std::tm& now);

// The tops of a comment row's lines, from the row's top, in layout order; empty for a row
// without laid-out lines.
[[nodiscard]] std::vector<int32_t> CommentLineTops(MathObj row);

} // namespace qv
