#pragma once

// A notebook with the default settings, current for the scope of a test that needs one (a
// dialog that reads the notebook's settings); no notebook is current after it, also when the
// test ends early.

#include "notebook/notebook.h"

namespace qv::test {

class CurrentDefaultNotebook {
public:
    CurrentDefaultNotebook() {
        notebook.settings.setDefaults();
        notebook.makeCurrent();
    }
    ~CurrentDefaultNotebook() { ClearCurrentNotebook(); }
    CurrentDefaultNotebook(const CurrentDefaultNotebook&) = delete;
    CurrentDefaultNotebook& operator=(const CurrentDefaultNotebook&) = delete;
    CurrentDefaultNotebook(CurrentDefaultNotebook&&) = delete;
    CurrentDefaultNotebook& operator=(CurrentDefaultNotebook&&) = delete;

    Notebook notebook;
};

} // namespace qv::test
