/*
 * Opens the X display and, for benchmarks that need real windows, starts the toolkit on top of it.
 * Both stages remember success in process-wide state, so later calls return at once, and a failure
 * marks the benchmark skipped. A LaidOutNotebook is then a current notebook filled with rows and
 * laid out for an off-screen page.
 */
#include "bench_display.h"

#include <array>

#include <X11/Intrinsic.h>
#include <X11/Xlib.h>

#include "app/start_up.h"
#include "base/program_folder.h"
#include "bench_notebook.h"
#include "dispatch/modules.h"
#include "display/layout_notebook.h"
#include "framework/pixel_format.h"
#include "framework/zone.h"
#include "math/statement.h"
#include "math/store.h"
#include "math/theory.h"
#include "x11/colour_manager.h"
#include "x11/cursor.h"
#include "x11/graphics.h"
#include "x11/key_table.h"
#include "x11/pane.h"
#include "x11/pixmap.h"
#include "x11/resources.h"
#include "x11/window_port.h"

namespace qv::bench {
namespace {

bool OpenDisplay() {
    if (xgGraph.xoDisplay != nullptr) {
        return true;
    }
    Display* d = XOpenDisplay(nullptr);
    if (d == nullptr) {
        return false;
    }
    // The global handle doubles as the mark that the display is open. It is set before the colour
    // and graphics set-up, which is passed no display.
    xgGraph.xoDisplay = d;
    xColourInit();
    xInitGraphics();
    return true;
}

// The start-up steps of the program that need no command line, once.
bool StartToolkit() {
    static bool started = false;
    if (started) {
        return true;
    }
    if (!OpenDisplay()) {
        return false;
    }
    // The program's data (the interface file) lie in the build folder, above the benchmarks.
    xSetProgramFolder(xProgramFolder() + "../");
    // The array ends in a null pointer that argc does not count, as in main.
    std::array<char*, 2> argv{const_cast<char*>("quorvane-bench"), nullptr};
    int argc = 1;
    Widget shell = xInitToolkit(argc, argv.data());
    if (shell == nullptr) {
        return false;
    }
    xTopShell = shell;
    xFetchAppResources(shell);
    (void)xInitKeyTable();
    oInitRootPane();
    xInitCursors();
    xResMgrOpenUID(xgGraph.xoDisplay);
    InitNotebookModules();
    // Reached only after the last step, so a start that failed part way is not taken for done.
    started = true;
    return true;
}

} // namespace

bool AppDisplayOpened(benchmark::State& state) {
    if (StartToolkit()) {
        return true;
    }
    state.SkipWithError("no X display, or the toolkit would not start");
    return false;
}

bool DisplayOpened(benchmark::State& state) {
    if (OpenDisplay()) {
        return true;
    }
    state.SkipWithError("no X display");
    return false;
}

LaidOutNotebook::LaidOutNotebook(MathObj (*row)(int32_t))
    : notebook(std::make_unique<Notebook>())
    , page(xNewPixMap(oZone{0, 0, PAGE_WIDTH, PAGE_HEIGHT, 0, 0}, _screenResolution,
                      OCC_DISPLAY | OCC_COLOR)) {
    notebook->settings.setDefaults();
    notebook->makeCurrent();
    for (int32_t i = 0; i < TYPICAL_ROWS; ++i) {
        AppendRow(row(i), notebook->root);
    }
    LayoutNotebook(*page, *notebook);
}

// Defined here, where x11/pixmap.h is included, because unique_ptr needs the complete type to
// delete the page.
LaidOutNotebook::~LaidOutNotebook() = default;

MathObj TypicalStatement(int32_t i) {
    return NewStatementObj(TypicalExpression(i));
}

} // namespace qv::bench
