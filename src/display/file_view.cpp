#include "display/file_view.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>

#include "base/assert_log.h"
#include "base/error_codes.h"
#include "base/string_resources.h"
#include "display/disp_metrics.h"
#include "display/draw.h"
#include "display/invalidate.h"
#include "display/layout_notebook.h"
#include "display/notebook_fonts.h"
#include "display/palette_window.h"
#include "display/prefs_menus.h"
#include "display/right_click.h"
#include "display/selection_hilite.h"
#include "editor/highlight.h"
#include "framework/file_lock.h"
#include "framework/owned.h"
#include "framework/undo_on_throw.h"
#include "gen/rids.h"
#include "math/row_horizon.h"
#include "math/store.h"
#include "math/type_chars.h"
#include "notebook/file_reader.h"
#include "notebook/file_writer.h"
#include "notebook/notebook.h"
#include "notebook/open_notebook.h"
#include "notebook/open_timing.h"
#include "x11/adopted_window.h"
#include "x11/alert.h"
#include "x11/app_context.h"
#include "x11/embedded_window.h"
#include "x11/file_dialog.h"
#include "x11/file_names.h"
#include "x11/menus.h"
#include "x11/new_window_keys.h"
#include "x11/save_question.h"
#include "x11/window.h"
#include "x11/window_port.h"

namespace qv {

FileView* _fileViewList = nullptr;
FileView* _frontFileView = nullptr;

namespace {

// Window flags of a file view's window: with the menu bar.
constexpr uint8_t FILE_WINDOW_FLAGS = 7;
constexpr size_t UNTITLED_NAME_SIZE = 256;
// A window not sized yet still has a screen of rows laid out before its first drawing.
constexpr int32_t MIN_FIRST_LAYOUT_DEPTH = 1000;
int32_t _untitledCounter = 1;

oWindow* WindowOf(FileView* view) {
    return view->parent != nullptr && view->parent != view ? dynamic_cast<oWindow*>(view->parent)
                                                           : nullptr;
}

std::string TitleOf(const std::string& path) {
    return xBaseName(path);
}

// The Windows-menu action: brings the view's window to the front.
void BringToFront(void* object) {
    auto* view = static_cast<FileView*>(object);
    for (FileView* v = _fileViewList; v != nullptr; v = v->nextFileView) {
        if (v == view) {
            if (oWindow* window = WindowOf(view)) {
                window->focus();
                window->activate();
            }
            return;
        }
    }
}

// Runs `change` with `window`'s menus as the front menus, the front ones back afterwards.
template <class Change>
void WithMenusOf(oWindow* window, Change&& change) {
    if (window == nullptr || window->menuBar == nullptr) {
        return;
    }
    WindowMenus* const front = xFrontWindowMenus();
    xSetFrontWindowMenus(static_cast<WindowMenus*>(window->menuBar));
    change();
    xSetFrontWindowMenus(front);
}

void ListInEveryWindow(FileView* view) {
    const std::string title = TitleOf(view->fileRef.empty() ? std::string("?") : view->fileRef);
    for (FileView* other = _fileViewList; other != nullptr; other = other->nextFileView) {
        WithMenusOf(WindowOf(other), [&] {
            (void)xAppendWindowMenuItem(rid_WindowsMenu_pd, title.c_str(), &BringToFront, view);
        });
        if (other != view) {
            const std::string otherTitle = TitleOf(other->fileRef);
            WithMenusOf(WindowOf(view), [&] {
                (void)xAppendWindowMenuItem(rid_WindowsMenu_pd, otherTitle.c_str(), &BringToFront,
                                            other);
            });
        }
    }
}

void UnlistEverywhere(FileView* view) {
    for (FileView* other = _fileViewList; other != nullptr; other = other->nextFileView) {
        WithMenusOf(WindowOf(other),
                    [&] { (void)xRemoveWindowMenuItem(rid_WindowsMenu_pd, view); });
    }
}

WindowFields FieldsOf(FileView& view) {
    WindowFields fields;
    oZone where;
    if (oWindow* window = WindowOf(&view)) {
        window->getBounds(&where);
        // A window not moved since it opened keeps the place its file gave, which another
        // screen may show.
        if (view.fileFrame.known && where == view.fileFrame.opened) {
            where = view.fileFrame.fromFile;
        }
        fields.top = where.top;
        fields.left = where.left;
        fields.height = std::max(1, where.bottom - where.top);
        fields.width = std::max(1, where.right - where.left);
    }
    fields.vScroll = view.bounds.top;
    fields.hScroll = view.bounds.left;
    fields.vRange = std::max(0, view.panoramaHeight - view.height);
    fields.hRange = std::max(0, view.panoramaWidth - view.width);
    return fields;
}

// Makes the view the front one and its notebook current for a file command.
void MakeFront(FileView& view) {
    if (CurrentNotebook() != view.notebook) {
        view.notebook->makeCurrent();
    }
}

} // namespace

FileView::FileView(Notebook* shown, const char* title, const oZone* bounds) {
    shown->addView(this);
    notebook = shown;
    {
        // A view whose window cannot be made is no view of the notebook's.
        const UndoOnThrow unlist([this] {
            notebook->views[static_cast<size_t>(--notebook->viewCount)] = nullptr;
            notebook = nullptr;
        });
        // A view that goes into a browser's window gets an embedded window.
        const uint8_t flags =
            xAdoptionPending() ? FILE_WINDOW_FLAGS | oEmbeddedWin : FILE_WINDOW_FLAGS;
        oScrollPane::newScrollingWindow(this, title, bounds, flags);
    }
    pageBreakState = 0;
    nextFileView = _fileViewList;
    _fileViewList = this;
}

FileView::~FileView() {
    if (_frontFileView == this) {
        _frontFileView = nullptr;
    }
    // Drawing left pointing here would go to freed memory: a selection shown later with no
    // window current, or the next edit of a comment.
    if (_curPort == this) {
        _curPort = nullptr;
    }
    if (_editorPane == this) {
        _editorPane = nullptr;
    }
    UnlistEverywhere(this);
    for (FileView** link = &_fileViewList; *link != nullptr; link = &(*link)->nextFileView) {
        if (*link == this) {
            *link = nextFileView;
            break;
        }
    }
    appendHandle.release();
    if (notebook != nullptr) {
        if (_notebookPort == this) {
            _notebookPort = nullptr;
        }
        Notebook* const shown = notebook;
        notebook = nullptr;
        shown->removeView(this);
    }
}

bool FileView::keyDown(int32_t keyCode) {
    notebook->keyDown(keyCode);
    return true;
}

bool FileView::textInput(uint16_t character) {
    notebook->textInput(character);
    return true;
}

CursorAnswer FileView::adjustCursor(oPoint point) {
    SetDispMetrics(*this);
    CursorAnswer answer;
    notebook->cursorAt(point, &answer.kind, &answer.helpId, &answer.zone,
                       std::max(width, panoramaWidth), std::max(height, panoramaHeight));
    return answer;
}

void FileView::click(oPoint point) {
    if (CurrentNotebook() != notebook) {
        notebook->activate(this);
    }
    _frontFileView = this;
    notebook->click(point);
}

void FileView::rightClick(oPoint point) {
    // The menu's commands act on the view clicked, as a left click would make it.
    if (CurrentNotebook() != notebook) {
        notebook->activate(this);
    }
    _frontFileView = this;
    if (notebook->rightClick(point)) {
        return;
    }
    // Inside a browser's page the window has a menu of its own for the rest of the view.
    const auto* embedded = dynamic_cast<const oEmbeddedWindow*>(parent);
    if (embedded != nullptr && embedded->contextMenu != 0) {
        (void)seam<ContextMenuUi>().showMenu(embedded->contextMenu, point);
    }
}

bool FileView::closeQuery() {
    if (notebook->changed) {
        const std::string title = TitleOf(fileRef);
        switch (xAskSaveChanges(title.c_str())) {
        case SaveAnswer::CANCEL:
            return false;
        case SaveAnswer::SAVE:
            if (!saveAsking()) {
                return false;
            }
            break;
        case SaveAnswer::DONT_SAVE:
            break;
        }
    }
    if (notebook->viewCount == 1) {
        appendHandle.release();
    }
    return true;
}

void FileView::parentResized(oPoint delta) {
    oScrollPane::parentResized(delta);
    // Until idle time lays out the rows an open left for later, a window that shows none of
    // them keeps them waiting: the window manager sizes a new window before it is drawn.
    if (notebook->root != nullptr && HasDeferredRows(notebook->root) &&
        bounds.bottom <= DeferredRowsTop(notebook->root)) {
        const RowLayoutHorizon keepWaiting(DeferredRowsTop(notebook->root));
        layoutAndReveal(*notebook, nullptr, SEL_WHOLE, nullptr);
        return;
    }
    layoutAndReveal(*notebook, nullptr, SEL_WHOLE, nullptr);
}

void FileView::activate() {
    _frontFileView = this;
    notebook->activate(this);
    if (!xPluginMode()) {
        EnableNotebookMenus(true, &BringToFront, this);
    }
    // The variables palette shows this notebook's declarations.
    RebuildPalettes();
}

void FileView::deactivate() {
    if (!xPluginMode()) {
        EnableNotebookMenus(false, &BringToFront, this);
    }
    if (_frontFileView == this) {
        _frontFileView = nullptr;
    }
    notebook->deactivate(this);
}

void FileView::blinkCaret() {
    if (CurrentNotebook() == notebook) {
        notebook->blinkCaret();
    }
}

bool FileView::idle() {
    // The rows an open left below the window come first once the window shows the others,
    // in the front window or not: until they are laid out the scroll bar only estimates the
    // notebook's extent.
    if (notebook->root != nullptr && HasDeferredRows(notebook->root) &&
        (Blk(notebook->root).flags & OBJ_DRAWN) != 0) {
        LayOutWaitingRows(*notebook);
        return true;
    }
    if (CurrentNotebook() != notebook) {
        return false;
    }
    return notebook->idle();
}

void FileView::drawView(const oZone& zone) {
    if (_printMode) {
        return;
    }
    notebook->drawView(zone, this);
    if (pageBreakState != 0) {
        // The marks go with every redraw of the view.
        pageBreakState = 0;
        drawPageBreaks(*notebook, true);
    }
}

void FileView::showPageBreaks(bool show) {
    if (notebook != nullptr) {
        drawPageBreaks(*notebook, show);
    }
}

bool FileView::saveAs(const std::string& path) {
    MakeFront(*this);
    // Any file but the one this view holds is locked for the save: a file another handle
    // holds is refused, and no one can take it while the new one is written. The file this
    // view holds stays locked throughout, and the new file is locked before it takes the name.
    oFileLock target;
    if (!appendHandle.holds(path) && target.take(path) == oFileLock::Outcome::LOCKED_ELSEWHERE) {
        (void)xErrorAlert(FileLockedError);
        return false;
    }
    const WindowFields fields = FieldsOf(*this);
    oFileLock saved;
    if (!SaveNotebook(*notebook, path.c_str(), &fields, &saved)) {
        // The old file stays the notebook's file, still held.
        return false;
    }
    target.release();
    if (path != fileRef || untitled) {
        UnlistEverywhere(this);
        fileRef = path;
        untitled = false;
        if (oWindow* window = WindowOf(this)) {
            window->setTitle(TitleOf(path).c_str());
        }
        const std::string title = TitleOf(path);
        for (FileView* other = _fileViewList; other != nullptr; other = other->nextFileView) {
            WithMenusOf(WindowOf(other), [&] {
                (void)xAppendWindowMenuItem(rid_WindowsMenu_pd, title.c_str(), &BringToFront, this);
            });
        }
    }
    // A device or pipe, written in place, leaves no file to hold.
    appendHandle = std::move(saved);
    return true;
}

bool FileView::save() {
    return saveAs(fileRef);
}

bool FileView::saveAsking() {
    if (!untitled) {
        return save();
    }
    std::string path = fileRef;
    StartFileDialogsAtFrontNotebook();
    if (!xAskSaveFile(xGetResString(rid_Save2FileString), path)) {
        return false;
    }
    return saveAs(path);
}

std::string NextUntitledName() {
    std::array<char, UNTITLED_NAME_SIZE> name{};
    std::snprintf(name.data(), name.size(), xGetResString(rid_UntitledString), _untitledCounter);
    ++_untitledCounter;
    return name.data();
}

FileView* NewFileNotebook(const char* path, const oZone* bounds, bool untitled) {
    const std::string ref = untitled || path == nullptr ? NextUntitledName() : std::string(path);
    const std::string title = TitleOf(ref);
    auto* notebook = oMake<Notebook>().release();
    FileView* view = nullptr;
    try {
        view = oMake<FileView>(notebook, title.c_str(), bounds).release();
    } catch (...) {
        oDestroy(notebook);
        throw;
    }
    view->fileRef = ref;
    view->untitled = untitled || path == nullptr;
    notebook->changed = false;
    view->appendHandle.release();
    ListInEveryWindow(view);
    return view;
}

void ShowNotebook(FileView* view, const oZone* fromFile) {
    Notebook& notebook = *view->notebook;
    SetNotebookFonts(&notebook.settings);
    SetCurPort(view);
    _openingNotebook = true;
    InvalObj(notebook.root);
    {
        // Only the rows the window shows, and a screen more, are laid out before the first
        // drawing; the rest are laid out at the first idle turn or by the first command.
        // Summed wide: a window's bounds may come from a file or a host near the int limits.
        const int64_t shown = int64_t{view->bounds.bottom} - view->bounds.top;
        const int64_t depth =
            int64_t{view->bounds.bottom} + std::max<int64_t>(shown, MIN_FIRST_LAYOUT_DEPTH);
        const RowLayoutHorizon firstScreens(
            static_cast<int32_t>(std::clamp<int64_t>(depth, INT32_MIN, INT32_MAX)));
        view->layoutAndReveal(notebook, nullptr, SEL_WHOLE, nullptr);
        NoteOpenPhase("layout");
    }
    ClearCurrentNotebook();
    oWindow* window = WindowOf(view);
    if (window != nullptr) {
        kMakeRoomForHeldPalette(*window, notebook.settings.paletteKind);
        // Keys typed on since the command that opened it are this notebook's, wherever the
        // server sends them before it is on the screen with the focus.
        xHoldKeysForNewWindow(window->port());
        window->windowReady();
        window->focus();
        // The window brought to the front activates its view, the window's content.
        window->activate();
    }
    _openingNotebook = false;
    if (window != nullptr && fromFile != nullptr) {
        view->fileFrame.fromFile = *fromFile;
        window->getBounds(&view->fileFrame.opened);
        view->fileFrame.known = true;
    }
}

void FinishNotebookOpen(FileView* view) {
    PrepareOpenedNotebook(*view->notebook);
    ShowNotebook(view, nullptr);
}

FileView* FileViewOf(const Notebook* notebook) {
    FileView* view = notebook != nullptr ? _fileViewList : nullptr;
    while (view != nullptr && view->notebook != notebook) {
        view = view->nextFileView;
    }
    return view;
}

FileView* BroughtToFront(const std::string& path) {
    for (FileView* view = _fileViewList; view != nullptr; view = view->nextFileView) {
        if (!view->untitled && view->fileRef == path) {
            BringToFront(view);
            return view;
        }
    }
    return nullptr;
}

void CloseFileWindow(FileView* view) {
    if (oWindow* window = view != nullptr ? WindowOf(view) : nullptr) {
        oDestroy(window);
    }
    SetNotebookFonts(nullptr);
}

void StartFileDialogsAtFrontNotebook() {
    const FileView* front = _frontFileView;
    if (front == nullptr || front->untitled || front->fileRef.empty()) {
        return;
    }
    // A notebook named without a folder is one of the working folder, which the dialog shows
    // when given no folder (never the root, which "/" would name).
    const std::string& path = front->fileRef;
    const size_t slash = path.rfind('/');
    xSetFileDialogFolder(slash == std::string::npos ? std::string() : path.substr(0, slash + 1));
}

void AskOpenNotebook() {
    StartFileDialogsAtFrontNotebook();
    std::string chosen;
    if (!xAskOpenFile(xGetResString(rid_ChooseNotebookToOpenString), chosen, "")) {
        return;
    }
    // Keys typed on after the choice are the new notebook's, or go back where none comes.
    const KeysHeldFromFileChoice held;
    (void)OpenNotebookFile(chosen, false);
}

bool CloseAllWindows() {
    while (_fileViewList != nullptr) {
        oWindow* window = WindowOf(_fileViewList);
        if (window == nullptr) {
            return false;
        }
        if (window->close() != 1) {
            return false;
        }
    }
    return true;
}

} // namespace qv
