#pragma once

// Rows of a notebook in a window test: a notebook file of statement rows opened in a window
// as the user opens a file, and a row selected whole as a click leaves it.

#include <cstdint>
#include <initializer_list>
#include <string>

#include "display/file_view.h"
#include "math/forward.h"
#include "support/temp_folder.h"

namespace qv::test {

// The text of a notebook file of a statement row for each of `texts`, whose window stands at
// (5, 143) and is `height` high and `width` wide.
[[nodiscard]] std::string RowsFileText(std::initializer_list<const char*> texts, int32_t height,
                                       int32_t width);

// A notebook file of one comment row, "Hello", whose window stands at (5, 143), 500 high and
// 720 wide.
inline constexpr const char* COMMENT_ONLY_FILE_TEXT =
    "~v356 200\n~w143 5 500 720 0 0 0 0 ~Q\n"
    "]|Expr|[#b @`b___})!# b$L\" Times^: ;,& Hello}  WW}]|[~p0\n"
    "0 ~e\n";

// Writes `text` to `name` in `folder` and opens it as the user opens a file; the front view,
// made current, or null when no window opened.
FileView* OpenNotebookText(const TempFolder& folder, const std::string& name,
                           const std::string& text);

// `obj` selected whole in the view, the selection shown and drawn.
void SelectWhole(FileView* view, MathObj obj);

} // namespace qv::test
