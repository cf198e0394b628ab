#pragma once

// The expression view of an embed tag: one expression from the tag's "exprcode" text, drawn
// on the tag's background colour inside the browser's window.

#include <memory>

#include "framework/forward.h"
#include "plugin/forward.h"

namespace qv {

// The view's window, or null when the options hold no expression code (no marker). An
// expression that cannot be read shows its error message instead. A browser window that no
// longer exists throws 66121 and makes nothing.
[[nodiscard]] oWindow* NewEqView(const xnWindowInfo& window,
                                 std::unique_ptr<xnEmbedOptions>& options);

} // namespace qv
