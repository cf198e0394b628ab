#include "plugin/embedded_notebook.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string_view>

#include "base/error_codes.h"
#include "base/error_stack.h"
#include "display/comment_rows.h"
#include "display/file_view.h"
#include "framework/file_access.h"
#include "framework/memory_stream.h"
#include "framework/owned.h"
#include "framework/scoped_value.h"
#include "gen/rids.h"
#include "math/theory.h"
#include "notebook/comment_rows.h"
#include "notebook/file_reader.h"
#include "notebook/file_writer.h"
#include "notebook/notebook.h"
#include "notebook/open_notebook.h"
#include "plugin/embedded_notebook_source.h"
#include "plugin/header_bar.h"
#include "plugin/pipe_protocol.h"
#include "x11/adopted_window.h"
#include "x11/embedded_window.h"
#include "x11/scroll_pane.h"
#include "x11/window.h"
#include "x11/window_port.h"

namespace qv {

const char* const EMBEDDED_ERROR_MESSAGE =
    "The Quorvane plug-in could not read in the Quorvane file correctly for this particular "
    "file. The most common reason is that the file name of the file and the file name listed "
    "in the HTML code of this page do not match. Please contact the author of this website to "
    "report this error.";

namespace {

oWindow* windowOf(FileView* view) {
    return view != nullptr ? dynamic_cast<oWindow*>(view->parent) : nullptr;
}

// A download that cannot be read is shown like one that is not a notebook.
std::string readDownload(const std::string& path) {
    try {
        const ErrorFrame frame;
        return oReadWholeFile(path);
    } catch (const QvError&) {
        return {};
    }
}

FileView* readNotebook(std::string_view text, const oZone& bounds, const std::string& path,
                       std::optional<WindowFields>& stored) {
    const std::unique_ptr<oIMemoryStream> in = oNewIMemoryStream(text.data(), text.size());
    const ScopedValue<oIStream*> reading(_textInStream, in.get());
    // The browser gives the window; the file's window record gives the scrolled extent and
    // position the author left, which are scaled to that window.
    const FileHead head = ReadNotebookHead(*in);
    stored = head.window;
    FileView* view = NewFileNotebook(path.c_str(), &bounds, false);
    return ReadOpenedNotebook(*view->notebook, head) ? view : nullptr;
}

FileView* errorNotebook(const oZone& bounds) {
    FileView* view = NewFileNotebook(nullptr, &bounds, true);
    view->notebook->makeCurrent();
    // The message wraps inside the browser's window: comment widths are in points, and the
    // screen has 96 pixels to 72 points; a margin is kept for the row mark and scroll bar.
    constexpr int32_t MARGIN_PIXELS = 56;
    constexpr int32_t MIN_WIDTH = 100;
    const int32_t width = std::max(MIN_WIDTH, (bounds.width() - MARGIN_PIXELS) * 3 / 4);
    AppendRow(NewTextComment(EMBEDDED_ERROR_MESSAGE, width, ORDINARY_COMMENT),
              view->notebook->root);
    view->notebook->changed = false;
    return view;
}

// The view's content starts `rows` pixels lower: its origin and zone shrink at the top.
void lowerTop(oPane& pane, int32_t rows) {
    pane.originY += rows;
    pane.height -= rows;
    pane.bounds.bottom -= rows;
    pane.clip.bottom -= rows;
    pane.location.top += rows;
}

void addHeaderBar(FileView* view) {
    oWindow* window = windowOf(view);
    if (window == nullptr) {
        return;
    }
    lowerTop(*view, HEADER_BAR_HEIGHT);
    Owned<HeaderBar> bar = oMake<HeaderBar>();
    bar->attachTo(window, view,
                  {window->bounds.left, window->bounds.top, window->bounds.right,
                   window->bounds.top + HEADER_BAR_HEIGHT, 0, 0});
    // The window's pane tree owns the bar from here.
    (void)bar.release();
}

// The stored extent scaled from the stored window to the view, never below the view nor
// below what the notebook's rows need.
int32_t scaledExtent(int32_t view, int32_t storedWindow, int32_t storedRange, int32_t laidOut) {
    // The reader gives a range of 0 as 1: either way nothing was scrolled past the window.
    const int64_t storedPanorama = int64_t{storedWindow} + (storedRange > 1 ? storedRange : 0);
    const int64_t scaled = (int64_t{view} * storedPanorama + std::max(1, storedWindow) / 2) /
                           std::max(1, storedWindow);
    constexpr int64_t LARGEST = 1 << 24;
    return static_cast<int32_t>(std::clamp<int64_t>(std::max<int64_t>(scaled, laidOut), view,
                                                    std::max<int64_t>(view, LARGEST)));
}

// The panorama of the stored window record scaled to this window, and its scroll position.
void applyStoredWindow(FileView* view, const WindowFields& stored) {
    oWindow* window = windowOf(view);
    auto* port =
        window != nullptr ? dynamic_cast<InternalScrollWindowPort*>(window->nativePort) : nullptr;
    if (port == nullptr) {
        return;
    }
    const int32_t width =
        scaledExtent(view->width, stored.width, stored.hRange, view->panoramaWidth);
    const int32_t height =
        scaledExtent(view->height, stored.height, stored.vRange, view->panoramaHeight);
    // Kept as the view's least extent, so laying the notebook out again keeps it.
    view->minPanoramaWidth = width;
    view->minPanoramaHeight = height;
    oScrollPane::setPanorama(view, width, height, nullptr);
    (void)port->scrollToX(stored.hScroll, /*drawNow=*/false, /*setBar=*/true);
    (void)port->scrollToY(stored.vScroll, /*drawNow=*/false, /*setBar=*/true);
    view->invalidate(nullptr);
}

void hideScrollBars(FileView* view) {
    oWindow* window = windowOf(view);
    if (auto* port = window != nullptr ? dynamic_cast<InternalScrollWindowPort*>(window->nativePort)
                                       : nullptr) {
        port->hideScrollBars();
    }
}

} // namespace

oWindow* NewEmbeddedView(const xnWindowInfo& window, const std::string& path, bool headerBar,
                         bool scrollBars) {
    if (!xWindowAlive(static_cast<unsigned long>(static_cast<uint32_t>(window.hndWindow)))) {
        xThrowError(xOutOfServerMemoryError);
    }
    const std::string text = readDownload(path);
    const std::optional<size_t> start = xnNotebookStart(text);
    const oZone bounds{0, 0, std::max(window.width, 1), std::max(window.height, 1), 0, 0};
    FileView* view = nullptr;
    std::optional<WindowFields> stored;
    if (start) {
        const AdoptedWindowScope into(static_cast<uint32_t>(window.hndWindow));
        try {
            const ErrorFrame frame;
            view = readNotebook(std::string_view(text).substr(*start), bounds, path, stored);
        } catch (const QvError&) {
            // A start record with no notebook behind it: the error notebook instead.
            view = nullptr;
        }
        if (view == nullptr) {
            ClearCurrentNotebook();
            stored.reset();
        }
    }
    if (view == nullptr) {
        const AdoptedWindowScope into(static_cast<uint32_t>(window.hndWindow));
        view = errorNotebook(bounds);
    }
    if (headerBar) {
        addHeaderBar(view);
    }
    if (auto* made = dynamic_cast<oEmbeddedWindow*>(windowOf(view))) {
        made->contextMenu = rid_QuorvaneCtxMenu;
    }
    FinishNotebookOpen(view);
    if (!scrollBars) {
        // Taken off once the window is up, so the bars keep their server side.
        hideScrollBars(view);
    } else if (stored) {
        applyStoredWindow(view, *stored);
    }
    return windowOf(view);
}

} // namespace qv
