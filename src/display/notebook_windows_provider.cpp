// The file windows a notebook opens into, as the document opening it asks for them.

#include <cerrno>
#include <string>
#include <utility>

#include "base/error_codes.h"
#include "base/error_stack.h"
#include "display/file_view.h"
#include "display/window_placement.h"
#include "framework/scoped_value.h"
#include "notebook/notebook_windows.h"
#include "x11/alert.h"
#include "x11/window.h"
#include "x11/window_port.h"

namespace qv {
namespace {

class FileWindows final : public NotebookWindows {
public:
    Notebook* broughtToFront(const std::string& path) override {
        FileView* view = BroughtToFront(path);
        return view != nullptr ? view->notebook : nullptr;
    }

    Notebook& newWindow(const std::string& path, const oZone& fromFile, bool untitled) override {
        const oZone bounds = PlaceWindowOnScreen(fromFile, xScreenWidth(), xScreenHeight());
        // The window is shown once its rows are laid out: it is mapped and drawn once.
        const ScopedValue<bool> hidden(_showWindowsWhenReady, true);
        return *NewFileNotebook(path.c_str(), &bounds, untitled)->notebook;
    }

    void closeWindow(Notebook& notebook) override { CloseFileWindow(FileViewOf(&notebook)); }

    void keepFile(Notebook& notebook, oFileLock guard, oFileLock::Outcome outcome) override {
        FileView* view = FileViewOf(&notebook);
        if (view == nullptr || view->untitled) {
            return;
        }
        if (outcome == oFileLock::Outcome::HELD && !guard.holds(view->fileRef)) {
            outcome = oFileLock::Outcome::LOCKED_ELSEWHERE;
        }
        if (outcome == oFileLock::Outcome::HELD) {
            view->appendHandle = std::move(guard);
            return;
        }
        // A file on a disk that can only be read is not locked: the user must save elsewhere.
        const bool readOnlyDisk =
            outcome == oFileLock::Outcome::CANNOT_OPEN && guard.error() == EROFS;
        view->untitled = true;
        if (readOnlyDisk) {
            xSetErrorParam(view->fileRef.c_str());
        }
        (void)xErrorAlert(readOnlyDisk ? SysReadOnlyError : FileLockedError);
    }

    void show(Notebook& notebook, const oZone& fromFile) override {
        if (FileView* view = FileViewOf(&notebook)) {
            ShowNotebook(view, &fromFile);
        }
    }
};

} // namespace

NotebookWindows& SeamDefault<NotebookWindows>::instance() {
    static FileWindows windows;
    return windows;
}

} // namespace qv
