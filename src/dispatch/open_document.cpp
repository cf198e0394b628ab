#include "dispatch/open_document.h"

#include <cerrno>
#include <string>
#include <sys/stat.h>

#include "base/error_stack.h"
#include "base/string_resources.h"
#include "display/file_view.h"
#include "notebook/open_notebook.h"
#include "x11/file_dialog.h"
#include "x11/file_names.h"
#include "x11/new_window_keys.h"

namespace qv {
namespace {

// The open dialog offers notebooks.
constexpr const char* NOTEBOOK_KINDS = "n";

void askAndOpen() {
    std::string chosen;
    if (!xAskOpenFile(xGetResString(ChooseNotebookToOpenString), chosen, NOTEBOOK_KINDS)) {
        return;
    }
    // Keys typed on after the choice are the new notebook's, or go back where none comes.
    const KeysHeldFromFileChoice held;
    (void)OpenDocumentArg(chosen.c_str(), xGetFileType(chosen));
}

} // namespace

bool OpenDocumentArg(const char* path, char kind) {
    if (path == nullptr) {
        StartFileDialogsAtFrontNotebook();
        askAndOpen();
        return true;
    }
    switch (kind) {
    case file_kind::MISSING: {
        // Not there, or not reachable: a link loop, a path too long or a folder that may not
        // be searched says so.
        struct stat info {};
        const int error = ::stat(path, &info) != 0 ? errno : 0;
        xThrowFileError(path, error == 0 || error == ENOENT ? oFileNotFoundError : error);
    }
    case file_kind::CATALOG:
        return true;
    case file_kind::FOLDER: {
        std::string folder = path;
        if (folder.empty() || folder.back() != '/') {
            folder += '/';
        }
        xSetFileDialogFolder(folder);
        askAndOpen();
        return true;
    }
    default:
        // Notebooks, starters and every other file open as notebooks; a file that is not one
        // is refused by the reader.
        return OpenNotebookFile(path, false) != nullptr;
    }
}

} // namespace qv
