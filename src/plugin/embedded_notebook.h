#pragma once

// The notebook view of an embed tag: the downloaded notebook, shown in a file view whose
// window goes into the browser's window.

#include <string>

#include "framework/forward.h"
#include "plugin/forward.h"

namespace qv {

// The message of the notebook shown when the download is not a notebook.
extern const char* const EMBEDDED_ERROR_MESSAGE;

// The view's window, or null when the notebook could not be shown (its error shown). A
// browser window that no longer exists throws 66121 and makes nothing. With `headerBar` the
// view gives its top HEADER_BAR_HEIGHT pixels to the header bar. With `scrollBars` the view
// takes the panorama and scroll position stored in the notebook, the panorama scaled to the
// browser's window; without, it shows no scroll bars. Right clicks the notebook does not take
// show the embedded notebook's context menu.
[[nodiscard]] oWindow* NewEmbeddedView(const xnWindowInfo& window, const std::string& path,
                                       bool headerBar = true, bool scrollBars = true);

} // namespace qv
