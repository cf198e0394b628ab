/*
 * Prints the front notebook in two passes. PrintNotebook runs the set-up dialog, takes the metrics
 * of the chosen paper and computes the page breaks from them; xPrintPages is then given PrintPage,
 * which looks up each numbered page in those breaks and draws its part of the notebook. PrintPage
 * receives only a port and a number, so the notebook and its title travel through two file-level
 * variables set for the run. Scope objects undo the print state and bring back the screen's layout
 * on every way out.
 */
#include "commands/print_notebook.h"

#include <cstdio>
#include <ctime>
#include <memory>
#include <string>

#include "commands/print_dialogs.h"
#include "display/comment_rows.h"
#include "display/draw.h"
#include "display/file_view.h"
#include "display/highlight.h"
#include "display/invalidate.h"
#include "display/layout_notebook.h"
#include "display/notebook_fonts.h"
#include "display/notebook_view.h"
#include "display/page_breaks.h"
#include "display/port_scope.h"
#include "framework/graph_port.h"
#include "framework/measure_port.h"
#include "framework/postscript_port.h"
#include "framework/scoped_value.h"
#include "gen/rids.h"
#include "notebook/notebook.h"
#include "x11/dialog.h"
#include "x11/printing.h"

namespace qv {
namespace {

constexpr int32_t LEGEND_BASELINE_EXTRA = 4;
constexpr size_t COUNT_TEXT_SIZE = 256;

// The notebook being printed and its window title, for the page drawer.
Notebook* _printedNotebook = nullptr;
std::string _printedTitle;

// The display's row mode and layout go back to the screen's, and the views are redrawn.
void BackToScreen(Notebook& notebook) {
    const DisplayMode mode = DisplayModeFor(notebook.settings.showIcons);
    _modeFramed = mode.framed;
    _modeIcons = mode.icons;
    RefreshCommentsIn(notebook.root);
    InvalNotebook(&notebook);
    for (NotebookView* view : notebook.views) {
        if (view != nullptr) {
            view->layoutAndReveal(notebook, nullptr, 0, nullptr);
        }
    }
    notebook.invalAll();
}

// On every way out of the command: the screen's layout, and the selection shown again. A
// failure there leaves the views to their next full redraw.
class ScreenAgain {
public:
    explicit ScreenAgain(Notebook& notebook)
        : notebook(notebook) {}
    ~ScreenAgain() {
        // An exception leaving a destructor would end the program, so a failed layout is caught
        // here.
        try {
            BackToScreen(notebook);
            ShowSelection(true);
        } catch (...) {
            notebook.invalViews();
        }
    }
    ScreenAgain(const ScreenAgain&) = delete;
    ScreenAgain& operator=(const ScreenAgain&) = delete;
    ScreenAgain(ScreenAgain&&) = delete;
    ScreenAgain& operator=(ScreenAgain&&) = delete;

private:
    Notebook& notebook;
};

// Sets the printed notebook for the run and clears it on every way out.
class PrintedNotebook {
public:
    // The destructor clears the two variables rather than restoring earlier values, so two of
    // these objects must not overlap.
    PrintedNotebook(Notebook& notebook, std::string title) {
        _printedNotebook = &notebook;
        _printedTitle = std::move(title);
    }
    ~PrintedNotebook() {
        _printedNotebook = nullptr;
        _printedTitle.clear();
    }
    PrintedNotebook(const PrintedNotebook&) = delete;
    PrintedNotebook& operator=(const PrintedNotebook&) = delete;
    PrintedNotebook(PrintedNotebook&&) = delete;
    PrintedNotebook& operator=(PrintedNotebook&&) = delete;
};

} // namespace

void PrintNotebookPage(Notebook& notebook, const char* title, oGraphPort& port, int32_t number) {
    int32_t sheet = 0;
    // Pages count from 1 for callers but from 0 in the breaks; sheet receives the position across
    // a wide page.
    const PageBreak* record = FindPrintedPage(number - 1, &sheet);
    if (record == nullptr || notebook.root == nullptr) {
        return;
    }
    const PrintMetrics& m = _printMetrics;
    LayoutNotebook(port, notebook);
    const DrawPortScope drawing(port);
    const int32_t top = m.base;
    const oZone content{0, top, m.pageWidth, top + record->height, 0, 0};
    try {
        port.clipToZone(&content);
        _updateBox = content;
        // Shifts the notebook so that this page's part falls inside the content zone. With
        // pageWidth 500, sheet 2, base 72, top 1400 and shift 0, the root goes to (-1000, -1328),
        // and a row at height 1400 lands at 72. A shift of 20 would put that row at 92.
        const int32_t actualTop = record->top - record->shift;
        PlaceObj(notebook.root, oPoint{-sheet * m.pageWidth, top - actualTop});
        port.clipToZone(nullptr);
    } catch (...) {
        // The clip comes off before the exception goes on, so the port is not left clipped.
        port.clipToZone(nullptr);
        throw;
    }
    // The legend strips above and below the content.
    port.eraseZone(oZone{0, 0, m.pageWidth, top, 0, 0});
    port.eraseZone(oZone{0, top + m.pageHeight, m.pageWidth, m.paperHeight, 0, 0});
    // A partly used page is blanked below its last used line: with pageHeight 700 and usedHeight
    // 650, the bottom 50 units are erased.
    if (record->usedHeight >= 1 && record->usedHeight < m.pageHeight) {
        port.eraseZone(oZone{0, top + record->usedHeight, m.pageWidth, top + m.pageHeight, 0, 0});
    }
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    (void)localtime_r(&now, &local);
    const std::string legend =
        ExpandPageLegend(notebook.settings.pageLegend.data(), number - 1,
                         _pageBreaks.wide ? sheet : -1, title != nullptr ? title : "", local);
    if (!legend.empty()) {
        // With a base of 72 the legend starts at x 18 with its baseline at y 40, inside the strip
        // just erased; drawn earlier, it would be wiped out.
        port.drawString(legend, _textFonts[1], m.base / 4, m.base / 2 + LEGEND_BASELINE_EXTRA);
    }
}

void PrintPage(oGraphPort& port, int32_t number) {
    if (_printedNotebook == nullptr) {
        return;
    }
    PrintNotebookPage(*_printedNotebook, _printedTitle.c_str(), port, number);
}

void PrintNotebook() {
    FileView* view = _frontFileView;
    if (view == nullptr || view->notebook == nullptr) {
        return;
    }
    Notebook& notebook = *view->notebook;
    notebook.makeCurrent();
    const bool wide = notebook.settings.printOption == 1;
    ShowSelection(false);
    std::string title;
    view->getTitle(title);
    // Declared ahead of the print-mode scopes, so it is destroyed after them and the screen layout
    // is rebuilt with print mode off again. It also covers the return on Cancel.
    const ScreenAgain restore(notebook);
    if (!xPrinterSetup()) {
        return;
    }
    // Must follow the dialog, which may change the paper, and precede the breaks, which are cut to
    // these metrics.
    InitPrintMetrics();
    {
        const std::unique_ptr<oMeasurePort> port = oNewMeasurePort(_printMetrics.base, true);
        const ScopedValue<bool> printing(_printMode, true);
        // The pages are cut on the printer's line heights.
        const ScopedValue<bool> printerMetrics(_printing, true);
        if (wide) {
            ComputeWideBreaksFor(notebook, *port);
        } else {
            ComputePageBreaksFor(notebook, *port);
        }
        PreparePrintFonts(notebook.root);
    }
    if (wide && _pageBreaks.sheetsAcross > 1) {
        const ScopedValue<bool> printing(_printMode, true);
        if (RunPrintWideDialog(nullptr) == 0) {
            return;
        }
    }
    const DisplayMode mode = DisplayModeFor(notebook.settings.showIcons);
    _modeFramed = mode.framed;
    _modeIcons = mode.icons;
    InvalNotebook(&notebook);
    // Has to be in place before xPrintPages, since PrintPage draws nothing while no notebook is
    // set.
    const PrintedNotebook printed(notebook, title);
    const ScopedValue<bool> printing(_printMode, true);
    xPrintPages(0, nullptr, _pageBreaks.pageCount, &PrintPage);
}

void PrintPageCountText() {
    const std::string format = xGetItemText(rid_PrintWideWidthString);
    // The label's own text is the format: one %d and nothing else that printf reads.
    std::string text;
    // With 3 sheets across, "Needs %d sheets" becomes "Needs 3 sheets". The result replaces the
    // format in the label, so a second call finds no %d and leaves the text as it is.
    const size_t at = format.find("%d");
    if (at == std::string::npos) {
        text = format;
    } else {
        text =
            format.substr(0, at) + std::to_string(_pageBreaks.sheetsAcross) + format.substr(at + 2);
    }
    if (text.size() >= COUNT_TEXT_SIZE) {
        text.resize(COUNT_TEXT_SIZE - 1);
    }
    (void)xSetItemText(rid_PrintWideWidthString, text.c_str());
}

void PageSetupCommand() {
    xPageSetup();
    // Runs after Cancel too, because xPageSetup does not report the answer.
    InitPrintMetrics();
    _pageBreaks.stale = true;
}

} // namespace qv
