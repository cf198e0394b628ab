#include "dispatch/file_commands.h"

#include <string>

#include "base/string_resources.h"
#include "display/file_view.h"
#include "gen/rids.h"
#include "notebook/notebook.h"
#include "notebook/open_notebook.h"
#include "x11/app_context.h"
#include "x11/file_dialog.h"
#include "x11/save_question.h"
#include "x11/window.h"

namespace qv {
namespace {

// New windows open a little below and right of the front one.
constexpr oZone NEW_WINDOW_BOUNDS{40, 60, 640, 560, 0, 0};

FileView* FrontView() {
    return _frontFileView;
}

void NewCommand() {
    FileView* view = NewFileNotebook(nullptr, &NEW_WINDOW_BOUNDS, true);
    FinishNotebookOpen(view);
}

void CloseCommand() {
    FileView* view = FrontView();
    if (view == nullptr) {
        return;
    }
    if (auto* window = dynamic_cast<oWindow*>(view->parent)) {
        (void)window->close();
    }
}

void SaveAsCommand() {
    FileView* view = FrontView();
    if (view == nullptr) {
        return;
    }
    // The window's own name is proposed: its file, or the untitled name in the folder the dialog
    // starts in.
    std::string path = view->fileRef;
    StartFileDialogsAtFrontNotebook();
    if (!xAskSaveFile(xGetResString(rid_Save2FileString), path)) {
        return;
    }
    (void)view->saveAs(path);
}

// Reads the file again into a new window in place of the front one. Unsaved changes go only
// when the user says yes to discarding them; the window then closes without asking again.
void RevertCommand() {
    FileView* view = FrontView();
    if (view == nullptr || view->untitled) {
        return;
    }
    if (view->notebook->changed && !xAskRevert()) {
        return;
    }
    const std::string path = view->fileRef;
    auto* window = dynamic_cast<oWindow*>(view->parent);
    if (window == nullptr) {
        return;
    }
    oZone where;
    window->getBounds(&where);
    view->notebook->changed = false;
    (void)window->close();
    (void)OpenNotebookFile(path, false);
}

} // namespace

bool RunFileCommand(CommandCode code) {
    switch (code) {
    case CMD_FILE_NEW:
        NewCommand();
        return true;
    case CMD_FILE_OPEN:
        AskOpenNotebook();
        return true;
    case CMD_FILE_CLOSE:
        CloseCommand();
        return true;
    case CMD_FILE_SAVE:
        if (FileView* view = FrontView()) {
            (void)view->saveAsking();
        }
        return true;
    case CMD_FILE_SAVE_AS:
        SaveAsCommand();
        return true;
    case CMD_FILE_REVERT:
        RevertCommand();
        return true;
    case CMD_QUIT:
        QuitCommand();
        return true;
    default:
        return false;
    }
}

void QuitCommand() {
    if (CloseAllWindows()) {
        xRunQuit();
    }
}

} // namespace qv
