#pragma once

// The view of a notebook that belongs to a file (or an untitled document) in a window of its
// own: it passes the pane events to its notebook, keeps the Windows menus of all file
// windows listing each other, and knows the path the notebook is saved to.

#include <cstdint>
#include <string>

#include "display/notebook_view.h"
#include "framework/file_lock.h"
#include "framework/zone.h"

namespace qv {

class Notebook;

class FileView : public NotebookView {
public:
    // Registers the view with the notebook (66335 beyond four views) and makes its window.
    FileView(Notebook* shown, const char* title, const oZone* bounds);
    ~FileView() override;
    FileView(const FileView&) = delete;
    FileView& operator=(const FileView&) = delete;
    FileView(FileView&&) = delete;
    FileView& operator=(FileView&&) = delete;

    bool keyDown(int32_t keyCode) override;
    bool textInput(uint16_t character) override;
    CursorAnswer adjustCursor(oPoint point) override;
    void click(oPoint point) override;
    void rightClick(oPoint point) override;
    // Asks about unsaved changes: Save (a failed save keeps the window), Don't Save, Cancel.
    bool closeQuery() override;
    void parentResized(oPoint delta) override;
    void activate() override;
    void deactivate() override;
    void blinkCaret() override;
    bool idle() override;
    void drawView(const oZone& zone) override;
    // The page-break marks of the notebook, drawn with the view.
    void showPageBreaks(bool show) override;

    // Saves the notebook to `path`; on success the view takes the path (title, Windows
    // menus, no longer untitled) and keeps the new file open and locked. A file that another
    // handle holds locked (another copy of the program, another window) is never saved over:
    // 66326. Failures are shown and leave the notebook changed. Answers success.
    bool saveAs(const std::string& path);
    bool save();
    // Save, or Save As through the file dialog for an untitled notebook; false when the
    // user cancelled or the save failed.
    bool saveAsking();

    // The window as the file gave it and where it opened: while it stays there, saving keeps
    // the file's values, even those moved to fit this screen.
    struct FileFrame {
        oZone fromFile;
        oZone opened;
        bool known = false;
    };
    FileFrame fileFrame;

    FileView* nextFileView = nullptr;
    Notebook* notebook = nullptr;
    std::string fileRef;
    // The notebook's file, held open and locked while the view shows it (none for an
    // untitled notebook): another copy of the program opening it gets 66326.
    oFileLock appendHandle;
    bool untitled = false;
};

extern FileView* _fileViewList;
extern FileView* _frontFileView;

// A new notebook in a new window: titled after `path`, or after the next untitled name.
FileView* NewFileNotebook(const char* path, const oZone* bounds, bool untitled);
// "Untitled n" with the next n, as a path in the working folder.
[[nodiscard]] std::string NextUntitledName();
// The next open or save dialog starts in the folder of the front notebook, when it has a file;
// otherwise where the last dialog ended.
void StartFileDialogsAtFrontNotebook();
// Asks for a notebook file and opens it.
void AskOpenNotebook();
// Builds the knowledge of the view's new notebook and shows it (ShowNotebook).
void FinishNotebookOpen(FileView* view);
// Lays the view's notebook (current, its knowledge built) out before its window is mapped, then
// maps and activates the window. With `fromFile`, the place the notebook's file gave the window:
// saving keeps it while the window stays where it opened.
void ShowNotebook(FileView* view, const oZone* fromFile);
// The file view showing `notebook`; null when none does.
FileView* FileViewOf(const Notebook* notebook);
// The view of the notebook open from the file at `path` (an untitled copy does not count), its
// window brought to the front; null when none is.
FileView* BroughtToFront(const std::string& path);
// Takes down the view's window, and with it the view and, its last view gone, its notebook.
void CloseFileWindow(FileView* view);
// Closes every window, each asked first; false when one of them stayed.
bool CloseAllWindows();

} // namespace qv
