#include "plugin/save_embedded.h"

#include <string>

#include "base/string_resources.h"
#include "gen/rids.h"
#include "notebook/file_writer.h"
#include "notebook/notebook.h"
#include "x11/file_dialog.h"

namespace qv {

void SaveEmbeddedAs() {
    Notebook* notebook = CurrentNotebook();
    if (notebook == nullptr) {
        return;
    }
    // The save dialog, not the open one: it asks before replacing a file.
    std::string path;
    if (!xAskSaveFile(xGetResString(rid_EnterNotebookNameString), path)) {
        return;
    }
    (void)SaveNotebook(*notebook, path.c_str(), nullptr);
}

} // namespace qv
