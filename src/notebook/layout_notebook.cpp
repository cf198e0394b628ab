/*
 * Sets fonts and metrics even for a notebook without a root, then sizes the tree and shifts it by
 * half the port's resolution: 96 gives 48.
 */
#include "notebook/layout_notebook.h"

#include "display/disp_metrics.h"
#include "display/layout.h"
#include "display/notebook_fonts.h"
#include "framework/measure_port.h"
#include "notebook/notebook.h"

namespace qv {

void LayoutNotebook(oMeasurePort& port, Notebook& notebook) {
    SetNotebookFonts(&notebook.settings);
    SetDispMetrics(port);
    if (notebook.root == nullptr) {
        return;
    }
    ResizeObj(notebook.root, 0);
    const int32_t margin = port.resolution / 2;
    OffsetObj(notebook.root, margin, margin);
}

} // namespace qv
