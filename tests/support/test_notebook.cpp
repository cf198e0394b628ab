// The notebook of a test that links the whole program: a notebook of the document.

#include <memory>

#include "math/theory.h"
#include "notebook/notebook.h"
#include "support/notebook_fixture.h"

namespace qv::test {

void ClosesNotebook::operator()(Notebook* notebook) const {
    std::default_delete<Notebook>()(notebook);
}

TestNotebookPtr OpenTestNotebook() {
    // A new notebook copies the settings of the current one: none is current here.
    ForgetCurrentNotebook();
    TestNotebookPtr notebook = std::make_unique<Notebook>();
    notebook->makeCurrent();
    return notebook;
}

MathObj TestNotebookRoot(const Notebook& notebook) {
    return notebook.root;
}

void ForgetCurrentNotebook() {
    ClearCurrentNotebook();
}

} // namespace qv::test
