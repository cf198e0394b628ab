/*
 * Swaps the current notebook for the length of a scope: the constructor saves the display state
 * before it switches, and the destructor switches back and then restores that state.
 */
#include "graph/notebook_switch.h"

#include "display/draw.h"
#include "display/notebook_fonts.h"
#include "notebook/notebook.h"

namespace qv {

NotebookSwitch::NotebookSwitch(Notebook& notebook)
    : previous_(CurrentNotebook())
    , port_(_curPort)
    , update_(_updateBox)
    , metrics_(_dispMetrics) {
    if (CurrentNotebook() != &notebook) {
        notebook.makeCurrent();
    }
    SetNotebookFonts(&notebook.settings);
}

NotebookSwitch::~NotebookSwitch() {
    if (previous_ != CurrentNotebook()) {
        if (previous_ != nullptr) {
            previous_->makeCurrent();
        } else {
            ClearCurrentNotebook();
        }
    }
    if (CurrentNotebook() != nullptr) {
        SetNotebookFonts(&CurrentNotebook()->settings);
    }
    // Written back last, so that nothing makeCurrent or SetNotebookFonts does to these globals
    // outlives the scope.
    _curPort = port_;
    _updateBox = update_;
    _dispMetrics = metrics_;
}

} // namespace qv
