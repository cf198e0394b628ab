#pragma once

// What an embedded notebook view reads: the downloaded file from its start record on, or,
// when the download is not a notebook, the built-in notebook that says so; and how the
// notebook's stored panorama is scaled to the browser's window.

#include <cstdint>
#include <optional>
#include <string_view>

namespace qv {

// Where the start record "~v" begins; nothing when the data is empty, an HTML page ('<'),
// a comma-separated file (',') or has no start record at all.
[[nodiscard]] std::optional<size_t> xnNotebookStart(std::string_view data);

// The panorama size for a view `viewSize` wide (or high), from the stored window size and
// panorama: scaled in proportion, never below the view. A stored window without size gives
// the view's size.
[[nodiscard]] int32_t xnScalePanorama(int32_t viewSize, int32_t storedWindowSize,
                                      int32_t storedPanorama);

} // namespace qv
